// Starting `horizel preview` for the browser test and the screenshot script, and what they
// need besides: whether chromium is there, the page's own requests from Node.
import { spawn, execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { createInterface } from "node:readline";

export const CHROMIUM = process.env.HORIZEL_CHROMIUM || "/usr/bin/chromium";

// Why the browser test cannot run here, or null.
export async function missingPrerequisite() {
  if (!existsSync(CHROMIUM)) return `no chromium at ${CHROMIUM} (scripts/install-browser-deps.sh installs it)`;
  try {
    await import("playwright-core");
  } catch {
    return "no playwright-core in tests/browser/node_modules (scripts/install-browser-deps.sh installs it)";
  }
  return null;
}

// A running preview: {address, port, token, get(path), stop(signal) -> exit status}.
export async function startPreview(horizel, scene, args = []) {
  const child = spawn(horizel, ["preview", scene, ...args], { stdio: ["ignore", "pipe", "pipe"] });
  let stderr = "";
  child.stderr.on("data", (d) => (stderr += d));
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve(code ?? signal)));
  const lines = createInterface({ input: child.stdout });
  const address = await new Promise((resolve, reject) => {
    lines.once("line", resolve);
    child.once("exit", () => reject(new Error("horizel preview ended: " + stderr)));
  });
  const url = new URL(address);
  const token = url.searchParams.get("token");
  const get = async (path) => {
    const res = await fetch(`http://127.0.0.1:${url.port}${path}${path.includes("?") ? "&" : "?"}token=${token}`);
    return { status: res.status, headers: res.headers, bytes: Buffer.from(await res.arrayBuffer()) };
  };
  return {
    address, port: Number(url.port), token, get,
    stop: async (signal = "SIGTERM") => {
      child.kill(signal);
      return exited;
    },
  };
}

// The final pass of the current settings, as PNG bytes.
export async function finalPass(preview, timeoutMs = 120000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const status = JSON.parse((await preview.get("/status")).bytes);
    if (status.failure) throw new Error("the preview failed: " + status.failure);
    if (status.finished) {
      const png = await preview.get("/preview.png");
      if (png.status === 200 && png.headers.get("x-preview-version") === String(status.version)) return png.bytes;
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error("no final pass in time");
}

// `horizel render` of a scene; the picture's bytes.
export function render(horizel, scene, output, threads) {
  execFileSync(horizel, ["render", scene, "-o", output, "--threads", threads, "-q"]);
  return execFileSync("cat", [output]);
}
