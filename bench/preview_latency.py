#!/usr/bin/env python3
"""How quickly `horizel preview` answers a change: after a plane channel is changed (the
reflection amount, alternately two values), the time until the first refreshed picture is
announced on /events, seen from the client (the POST sent to the event read) and by the
server (the change applied to the pass's picture encoded); and how long a change takes to
stop a render in flight: the POST's round trip sent while a pass is being traced, against
the same POST while the render is idle (what it costs with nothing to stop). The goals:
the first refreshed preview within 150 ms at 640x360 on 8 threads, a render in flight
stopped within 20 ms.

usage: bench/preview_latency.py [RUNS] [SCENE.json]
       (after ./scripts/build.sh, from the repository's root; default: 15 runs of
       examples/default.json at 640x360, on 8 threads or every core when fewer)
"""
import http.client
import json
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import time

PROGRAM = "build/bin/horizel"


class Preview:
    def __init__(self, scene, threads):
        self.process = subprocess.Popen([PROGRAM, "preview", scene, "--threads", str(threads)],
                                        stdout=subprocess.PIPE, text=True)
        address = self.process.stdout.readline().strip()
        self.port = int(address.split(":")[2].split("/")[0])
        self.token = address.split("token=")[1]
        self.events = socket.create_connection(("127.0.0.1", self.port), timeout=60)
        self.events.sendall(("GET /events?token=%s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n"
                             % (self.token, self.port)).encode())
        self.stream = self.events.makefile("r", encoding="utf-8", newline="\n")
        self.connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)

    def post(self, settings):
        body = json.dumps(settings).encode()
        self.connection.request("POST", "/settings?token=" + self.token, body=body,
                                headers={"Host": "127.0.0.1:%d" % self.port,
                                         "Content-Type": "application/json"})
        response = self.connection.getresponse()
        response.read()
        assert response.status == 200, response.status

    def status(self):
        self.connection.request("GET", "/status?token=" + self.token,
                                headers={"Host": "127.0.0.1:%d" % self.port})
        return json.loads(self.connection.getresponse().read())

    def next_event(self, version=None):
        """The next refinement event (of `version` when given)."""
        for line in self.stream:
            if line.startswith("data: "):
                event = json.loads(line[6:])
                if os.environ.get("DEBUG"):
                    print("event", event, file=sys.stderr)
                if version is None or event["version"] == version:
                    return event
        raise RuntimeError("the event stream ended")

    def wait_finished(self):
        while True:
            event = self.next_event()
            status = self.status()
            if event["version"] == status["version"] and event["pass"] == event["passes"]:
                return

    def stop(self):
        self.events.close()
        self.connection.close()
        self.process.terminate()
        self.process.wait(30)


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 15
    source = sys.argv[2] if len(sys.argv) > 2 else "examples/default.json"
    threads = min(8, os.cpu_count() or 1)
    with open(source) as f:
        scene = json.load(f)
    scene["render"].update(width=640, height=360)
    folder = tempfile.TemporaryDirectory()
    path = os.path.join(folder.name, "scene.json")
    # Files the scene names are taken from beside the original.
    scene_dir = os.path.dirname(os.path.abspath(source))
    for name in os.listdir(scene_dir):
        if not name.endswith(".json"):
            os.symlink(os.path.join(scene_dir, name), os.path.join(folder.name, name))
    with open(path, "w") as f:
        json.dump(scene, f)

    preview = Preview(path, threads)
    try:
        preview.wait_finished()
        client, server, passes = [], [], []
        stop_busy, stop_idle = [], []
        for run in range(runs):
            # 1. A change with the render idle: the first refreshed picture.
            start = time.perf_counter()
            preview.post({"Kr": 0.3 if run % 2 else 0.6})
            posted = time.perf_counter()
            stop_idle.append(posted - start)
            event = preview.next_event(preview.status()["version"])
            client.append(time.perf_counter() - start)
            server.append(event["elapsed"])
            passes.append(event["seconds"])
            # 2. A change while a pass is being traced: the first pass is announced, the
            # second (more samples) is under way.
            time.sleep(min(0.2, event["seconds"] / 2))
            start = time.perf_counter()
            preview.post({"Kr": 0.4 if run % 2 else 0.7})
            stop_busy.append(time.perf_counter() - start)
            preview.wait_finished()
        status = preview.status()
    finally:
        preview.stop()

    ms = lambda values: "median %.1f ms, max %.1f ms" % (1e3 * statistics.median(values),
                                                         1e3 * max(values))
    print("%s at 640x360, %d samples in the last pass, %d passes, %d threads of %d cores, %d runs"
          % (source, status["sceneSamples"], status["passes"], threads, os.cpu_count(), runs))
    print("first refreshed preview, client: %s" % ms(client))
    print("first refreshed preview, server: %s (its pass traced in %s)" % (ms(server), ms(passes)))
    print("change during a pass (stops it): %s" % ms(stop_busy))
    print("change with the render idle:     %s" % ms(stop_idle))


if __name__ == "__main__":
    main()
