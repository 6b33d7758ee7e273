#!/usr/bin/env python3
"""`horizel preview` as a real server process, without a browser: who it refuses (no token,
a wrong one, a foreign Host header), that it listens on loopback only, settings refused
with the scene file's message and warned about with its warning, a change that changes the
preview, saving (the saved scene renders the final pass bit for bit, and nothing is
written without --save), open pages beyond the limit refused while the others are still
answered, and its end on SIGINT and SIGTERM.

Usage: preview_server_test.py HORIZEL
"""
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

from preview_support import SCENE, Preview, render, write_scene

HORIZEL = None


class PreviewServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.scene = write_scene(cls.folder.name)
        cls.saved = os.path.join(cls.folder.name, "saved.json")
        cls.preview = Preview(HORIZEL, cls.scene, "--save", cls.saved)

    @classmethod
    def tearDownClass(cls):
        cls.preview.stop()
        cls.folder.cleanup()

    def test_refuses_requests_without_the_token_or_from_a_foreign_host(self):
        p = self.preview
        wrong = "0" * 32 if p.token != "0" * 32 else "1" * 32
        # (case, query, Host header, admitted)
        cases = [
            ("no token", "", None, False),
            ("wrong token", "?token=" + wrong, None, False),
            ("token cut short", "?token=" + p.token[:-1], None, False),
            ("foreign Host", None, "evil.example:%d" % p.port, False),
            ("rebound name", None, "127.0.0.1.evil.example:%d" % p.port, False),
            ("other port", None, "127.0.0.1:%d" % (p.port + 1), False),
            ("localhost", None, "localhost:%d" % p.port, True),
            ("loopback address", None, None, True),
        ]
        for name, query, host, admitted in cases:
            for path in ("/", "/panel", "/status", "/preview.png", "/page.js", "/events"):
                if path == "/events" and admitted:
                    continue  # a stream that stays open; the events test reads it
                with self.subTest(case=name, path=path):
                    status, _, body = p.request("GET", path + (query or ""),
                                                token=query is None, host=host)
                    if admitted:
                        self.assertNotEqual(status, 403, body[:200])
                    else:
                        self.assertEqual(status, 403, body[:200])
        # Refused requests change nothing: a setting sent without the token is not applied.
        status, _, _ = p.request("POST", "/settings", {"Kr": 0.9}, token=False)
        self.assertEqual(status, 403)
        status, _, _ = p.request("POST", "/save", token=False)
        self.assertEqual(status, 403)
        self.assertEqual(self.control("Kr")["value"], 0.3)

    def test_listens_on_loopback_only(self):
        port_hex = "%04X" % self.preview.port
        listening = []
        for table in ("/proc/net/tcp", "/proc/net/tcp6"):
            if not os.path.exists(table):
                continue
            with open(table) as f:
                for line in f.readlines()[1:]:
                    local, state = line.split()[1], line.split()[3]
                    if state == "0A" and local.endswith(":" + port_hex):
                        listening.append(local)
        self.assertEqual(listening, ["0100007F:" + port_hex])
        # Any other address of this machine is refused at connect.
        others = subprocess.run(["hostname", "-I"], capture_output=True, text=True).stdout.split()
        for address in [a for a in others if ":" not in a and not a.startswith("127.")]:
            with self.subTest(address=address):
                with self.assertRaises(OSError):
                    socket.create_connection((address, self.preview.port), timeout=2).close()

    def control(self, name):
        _, panel = self.preview.json("GET", "/panel")
        for block in panel["outside"] + [g for t in panel["tabs"] for g in t["groups"]]:
            for c in block["controls"]:
                if c["name"] == name:
                    return c
        raise AssertionError("no control " + name)

    def scene_file_message(self, settings, warning=False):
        """What `horizel render` says of a scene whose plane has `settings`: the line's text
        after the file's name, line and column."""
        scene = dict(SCENE, volumetrics=[dict(SCENE["volumetrics"][0], settings=settings)])
        path = write_scene(self.folder.name, scene, "faulty.json")
        run = subprocess.run([HORIZEL, "render", path, "-o",
                              os.path.join(self.folder.name, "faulty.png"), "-q",
                              "--width", "8", "--height", "8"],
                             capture_output=True, text=True)
        lines = [l for l in run.stderr.splitlines() if ("warning:" in l) == warning]
        self.assertTrue(lines, run.stderr)
        # "horizel: FILE:LINE:COLUMN: KEY: MESSAGE"
        return lines[0].split(": ", 2)[2] if lines[0].count(": ") >= 2 else lines[0]

    def test_a_bad_value_is_refused_with_the_scene_files_message_and_changes_nothing(self):
        cases = [{"Kr": "much"}, {"Kr": [1, 2]}, {"cast_shadow": 2}, {"no_such_setting": 1},
                 {"color": [1, 1]}, {"Kd": 0.5, "Kr": "much"}]
        before = self.control("Kr")["value"], self.control("Kd")["value"]
        for settings in cases:
            with self.subTest(settings=settings):
                status, body = self.preview.json("POST", "/settings", settings)
                self.assertEqual(status, 400, body)
                expected = self.scene_file_message(settings)
                self.assertEqual(body["error"], expected)
                self.assertEqual((self.control("Kr")["value"], self.control("Kd")["value"]),
                                 before)
        status, body = self.preview.json("POST", "/settings", ["not", "an object"])
        self.assertEqual(status, 400)
        self.assertIn("volumetrics[0].settings", body["error"])
        # Not JSON, down to bytes that are not even text: refused as such, with a message.
        for raw in (b"{", b"", b"\xff\xfe", b'{"Kr": 0.5\xff}'):
            with self.subTest(body=raw):
                status, _, data = self.preview.request("POST", "/settings", raw)
                self.assertEqual(status, 400, data)
                self.assertTrue(json.loads(data)["error"].startswith("the body is not JSON"))
        # A body far larger than any panel's settings is refused unread.
        status, _, _ = self.preview.request("POST", "/settings", b'{"Kr": ' + b" " * (2 << 20) + b"0.5}")
        self.assertEqual(status, 413)
        self.assertEqual((self.control("Kr")["value"], self.control("Kd")["value"]), before)

    def test_values_beyond_the_panels_limits_come_back_with_the_scene_files_warning(self):
        status, body = self.preview.json("POST", "/settings", {"Kr": 5})
        try:
            self.assertEqual(status, 200, body)
            expected = self.scene_file_message({"Kr": 5}, warning=True)
            self.assertIn(expected, [w["text"] for w in body["warnings"]])
            self.assertEqual(self.control("Kr")["value"], 5)
        finally:
            self.preview.json("POST", "/settings", {"Kr": 0.3})

    def test_a_change_changes_the_preview_and_the_saved_scene_renders_the_final_pass(self):
        p = self.preview
        _, status = p.json("GET", "/status")
        first = p.wait_finished(status["version"])
        for settings in ({"Kr": 0.9}, {"color": [0.2, 0.5, 0.2], "cast_shadow": False}):
            with self.subTest(settings=settings):
                code, _ = p.json("POST", "/settings", settings)
                self.assertEqual(code, 200)
                _, status = p.json("GET", "/status")
                final = p.wait_finished(status["version"])
                self.assertNotEqual(final, first, "the change left the preview as it was")
                first = final
                code, body = p.json("POST", "/save")
                self.assertEqual((code, body["saved"]), (200, self.saved))
                rendered = render(HORIZEL, self.saved, os.path.join(self.folder.name, "r.png"))
                self.assertEqual(rendered, final,
                                 "the saved scene renders otherwise than the final pass")
        p.json("POST", "/settings", {"Kr": 0.3, "color": [0.78, 0.78, 0.78], "cast_shadow": True})

    def test_events_announce_each_pass_of_a_change(self):
        p = self.preview
        connection = socket.create_connection(("127.0.0.1", p.port), timeout=30)
        connection.sendall(("GET /events?token=%s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n"
                            % (p.token, p.port)).encode())
        p.json("POST", "/settings", {"Kd": 0.7})
        _, status = p.json("GET", "/status")
        version, passes = status["version"], status["passes"]
        seen = []
        stream = connection.makefile("r", encoding="utf-8", newline="\n")
        for line in stream:
            if line.startswith("data: "):
                event = json.loads(line[6:])
                if event["version"] == version:
                    seen.append((event["pass"], event["samples"]))
                    if event["pass"] == passes:
                        break
        connection.close()
        self.assertEqual(seen[-1], (passes, SCENE["render"]["samples"]))
        self.assertEqual([s for _, s in seen], sorted(s for _, s in seen))
        p.json("POST", "/settings", {"Kd": 1})


class PreviewProcessTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.scene = write_scene(self.folder.name)

    def test_pages_beyond_the_limit_are_refused_and_the_others_still_answered(self):
        # A preview of its own: no stream of another test is still being counted off.
        p = Preview(HORIZEL, self.scene)
        self.addCleanup(p.stop)

        def open_stream():
            """A page's event stream: its connection and the status line of the answer."""
            connection = socket.create_connection(("127.0.0.1", p.port), timeout=30)
            connection.sendall(("GET /events?token=%s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n"
                                % (p.token, p.port)).encode())
            return connection, connection.makefile("rb").readline()

        limit = 24
        streams = []
        try:
            for _ in range(limit):
                connection, line = open_stream()
                streams.append(connection)
                self.assertIn(b" 200 ", line)
            # Each open stream holds one of the server's threads: the rest still answer.
            status, _ = p.json("GET", "/status")
            self.assertEqual(status, 200)
            connection, line = open_stream()
            connection.close()
            self.assertIn(b" 503 ", line, "a page beyond the limit")
            # A page that goes is counted off once its stream notices (within a second or so).
            streams.pop().close()
            deadline = time.monotonic() + 15
            while True:
                connection, line = open_stream()
                connection.close()
                if b" 200 " in line:
                    break
                self.assertLess(time.monotonic(), deadline, "a closed page was not counted off")
                time.sleep(0.2)
        finally:
            for connection in streams:
                connection.close()

    def test_without_save_nothing_is_written(self):
        preview = Preview(HORIZEL, self.scene)
        try:
            before = sorted(os.listdir(self.folder.name))
            status, body = preview.json("POST", "/save")
            self.assertEqual(status, 409, body)
            self.assertEqual(sorted(os.listdir(self.folder.name)), before)
            with open(self.scene) as f:
                self.assertEqual(json.load(f), SCENE)
        finally:
            preview.stop()

    def test_save_without_a_file_writes_the_scene_file_itself(self):
        preview = Preview(HORIZEL, self.scene, "--save")
        try:
            self.assertEqual(preview.json("POST", "/settings", {"Kr": 0.6})[0], 200)
            status, body = preview.json("POST", "/save")
            self.assertEqual((status, body["saved"]), (200, self.scene))
            with open(self.scene) as f:
                saved = f.read()
            self.assertIn('"data"', saved)
            self.assertNotIn('"settings"', saved)
        finally:
            preview.stop()

    def test_a_setting_the_plane_reads_as_a_render_begins_reaches_the_preview(self):
        # The catcher takes the environment's light into its shadows only when it is on as
        # the render begins: switched on in the preview, the final pass must still show it.
        sky = os.path.join(self.folder.name, "sky.hdr")
        with open(sky, "wb") as f:
            f.write(b"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 8 +X 16\n")
            for y in range(8):
                for x in range(16):  # brighter above, warmer to one side
                    f.write(bytes([96 + 8 * x, 96, 160 - 12 * y, 129]))
        scene = dict(SCENE, environment={"file": sky},
                     radiosity={"mode": "backdrop", "rays": 16, "volumetrics": True},
                     volumetrics=[{"server": "Vethra_Horizel",
                                   "settings": {"shadow_catcher": False}}])
        path = write_scene(self.folder.name, scene)
        saved = os.path.join(self.folder.name, "saved.json")
        preview = Preview(HORIZEL, path, "--save", saved)
        try:
            preview.wait_finished(0)
            self.assertEqual(preview.json("POST", "/settings", {"shadow_catcher": True})[0], 200)
            final = preview.wait_finished(1)
            self.assertEqual(preview.json("POST", "/save")[0], 200)
            rendered = render(HORIZEL, saved, os.path.join(self.folder.name, "r.png"))
            self.assertEqual(rendered, final,
                             "the saved scene renders otherwise than the final pass")
        finally:
            preview.stop()

    def test_signals_stop_it_and_it_ends_by_the_same_signal(self):
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig):
                preview = Preview(HORIZEL, self.scene)
                preview.wait_finished(0)
                # With a render in flight: a change starts one.
                preview.json("POST", "/settings", {"Kr": 0.5})
                # A negative status: ended by that signal, as a shell loop needs to stop.
                self.assertEqual(preview.stop(sig), -sig)

    def test_a_signal_it_was_started_with_ignored_stays_ignored(self):
        # Under nohup: the terminal's hang-up must not end it; another signal still does.
        preview = Preview(HORIZEL, self.scene, ignored_signals=(signal.SIGHUP,))
        self.addCleanup(lambda: preview.process.poll() is None and preview.process.kill())
        preview.wait_finished(0)
        preview.process.send_signal(signal.SIGHUP)
        time.sleep(0.5)
        self.assertEqual(preview.json("GET", "/status")[0], 200)
        self.assertEqual(preview.stop(signal.SIGTERM), -signal.SIGTERM)

    def test_a_stop_ends_it_even_while_a_pixel_takes_for_ever(self):
        # Blur samples the scene file allows make one pixel's work last for hours: the render
        # cannot stop within it, yet a signal must still end the program, by that signal.
        preview = Preview(HORIZEL, self.scene)
        self.addCleanup(lambda: preview.process.poll() is None and preview.process.kill())
        status, body = preview.json("POST", "/settings",
                                    {"refl_blur": 0.5, "refl_blur_sample": 99999999})
        self.assertEqual(status, 200, body)
        time.sleep(0.5)  # the render threads are well into pixels of the plane
        started = time.monotonic()
        self.assertEqual(preview.stop(signal.SIGTERM), -signal.SIGTERM)
        # Not stopped cleanly (the pixel goes on): ended after the wait for a clean stop.
        self.assertTrue(2.5 < time.monotonic() - started < 20, time.monotonic() - started)

    def test_a_stop_while_the_scene_is_read_ends_it_at_once(self):
        # The program copied beside an image reader that hangs: the scene's panorama is
        # still being read when the signal comes.
        folder = self.folder.name
        program = os.path.dirname(os.path.abspath(HORIZEL))
        for name in ("horizel", "horizel.p", "horizel_oiio.so"):
            shutil.copy(os.path.join(program, name), folder)
        started = os.path.join(folder, "reader-started")
        reader = os.path.join(folder, "horizel-image-reader")
        with open(reader, "w") as f:
            f.write("#!/bin/sh\ntouch '%s'\nwhile kill -0 $PPID; do sleep 0.1; done\n" % started)
        os.chmod(reader, 0o755)
        with open(os.path.join(folder, "sky.tga"), "wb") as f:  # 2 x 1, uncompressed
            f.write(bytes([0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0]) + bytes(6))
        scene = write_scene(folder, dict(SCENE, environment={"file": "sky.tga"}), "sky.json")
        process = subprocess.Popen([os.path.join(folder, "horizel"), "preview", scene],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        deadline = time.monotonic() + 30
        while not os.path.exists(started) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertTrue(os.path.exists(started), "the image reader was never started")
        process.send_signal(signal.SIGINT)
        self.assertEqual(process.wait(20), -signal.SIGINT)


if __name__ == "__main__":
    HORIZEL = sys.argv.pop(1)
    unittest.main()
