"""Starting `horizel preview` for a test and talking to it: the scene it previews, the
address it prints, requests under its token, waiting for the final pass."""
import http.client
import json
import os
import signal
import subprocess
import time
import urllib.parse

# Small, and without blur: each pixel depends only on the scene, whichever thread traces it,
# so that the preview's last pass and `horizel render` of the saved scene agree bit for bit.
SCENE = {
    "render": {"width": 160, "height": 90, "samples": 4, "ray_depth": 4},
    "camera": {"position": [0, 1.7, -7.5], "target": [0, 0.7, 0], "fov": 55},
    "backdrop": {"color": [0.62, 0.72, 0.86]},
    "lights": [{"name": "Sun", "type": "distant", "rotation": [35, 42, 0],
                "shadow": "raytrace"}],
    "objects": [{"name": "Ball", "shape": "sphere", "position": [0, 0.8, 0], "radius": 0.8,
                 "surface": {"color": [0.8, 0.12, 0.1]}}],
    "volumetrics": [{"server": "Vethra_Horizel",
                     "settings": {"color": [0.78, 0.78, 0.78], "Kr": 0.3}}],
}
THREADS = "2"


def write_scene(folder, scene=None, name="scene.json"):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        json.dump(scene or SCENE, f, indent=1)
    return path


class Preview:
    """A running `horizel preview`; stop() ends it with SIGTERM and returns its status."""

    def __init__(self, horizel, scene, *extra, ignored_signals=()):
        def ignore():
            for s in ignored_signals:
                signal.signal(s, signal.SIG_IGN)
        self.process = subprocess.Popen(
            [horizel, "preview", scene, "--threads", THREADS, *extra],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, preexec_fn=ignore)
        self.address = self.process.stdout.readline().strip()
        if not self.address:
            self.process.wait(10)
            raise RuntimeError("horizel preview printed no address: " + self.process.stderr.read())
        parts = urllib.parse.urlsplit(self.address)
        self.port = parts.port
        self.token = urllib.parse.parse_qs(parts.query)["token"][0]

    def request(self, method, path, body=None, token=True, host=None, address="127.0.0.1"):
        """(status, headers, body bytes) of one request; `body` is sent as JSON, or as it is
        when it is bytes."""
        connection = http.client.HTTPConnection(address, self.port, timeout=30)
        if token:
            path += ("&" if "?" in path else "?") + "token=" + self.token
        headers = {"Host": host or "127.0.0.1:%d" % self.port}
        data = body if body is None or isinstance(body, bytes) else json.dumps(body).encode()
        if method == "POST":
            data = data or b""
            headers["Content-Type"] = "application/json"
        connection.request(method, path, body=data, headers=headers)
        response = connection.getresponse()
        result = response.status, dict(response.getheaders()), response.read()
        connection.close()
        return result

    def json(self, method, path, body=None):
        status, _, data = self.request(method, path, body)
        return status, json.loads(data)

    def wait_finished(self, version, timeout=120):
        """Waits for the last pass of settings `version` and returns its PNG bytes."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            _, status = self.json("GET", "/status")
            if status.get("failure"):
                raise AssertionError("the preview failed: " + status["failure"])
            if status["version"] == version and status["finished"]:
                code, headers, png = self.request("GET", "/preview.png")
                if code == 200 and headers["X-Preview-Version"] == str(version):
                    return png
            time.sleep(0.05)
        raise AssertionError("no final pass of version %d within %d s" % (version, timeout))

    def stop(self, signal_number=15):
        self.process.send_signal(signal_number)
        try:
            return self.process.wait(30)
        finally:
            self.process.stdout.close()
            self.process.stderr.close()


def render(horizel, scene, output):
    """`horizel render` of `scene` on the preview's threads; returns the PNG's bytes."""
    subprocess.run([horizel, "render", scene, "-o", output, "--threads", THREADS, "-q"],
                   check=True, capture_output=True, text=True)
    with open(output, "rb") as f:
        return f.read()
