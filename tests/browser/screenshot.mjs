// The README's picture of the preview page: examples/default.json at 640x360 in chromium
// at 1280x720, once its final pass is shown.
//
// Usage: node tests/browser/screenshot.mjs HORIZEL OUTPUT.png [NARROW.png]
import { mkdtempSync, readFileSync, writeFileSync, symlinkSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { CHROMIUM, startPreview } from "./preview_process.mjs";

const [horizel, output, narrow] = process.argv.slice(2);
const examples = resolve(dirname(fileURLToPath(import.meta.url)), "../../examples");
const folder = mkdtempSync(join(tmpdir(), "horizel-shot-"));
for (const name of readdirSync(examples)) if (!name.endsWith(".json")) symlinkSync(join(examples, name), join(folder, name));
const scene = JSON.parse(readFileSync(join(examples, "default.json"), "utf8"));
Object.assign(scene.render, { width: 640, height: 360 });
writeFileSync(join(folder, "default.json"), JSON.stringify(scene));
const preview = await startPreview(horizel, join(folder, "default.json"), ["--save", join(folder, "saved.json")]);
const browser = await chromium.launch({ executablePath: CHROMIUM, args: ["--no-sandbox"] });
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 720 } });
  await page.goto(preview.address);
  await page.waitForSelector("#control-Kr");
  await page.locator("#control-Kr").fill("45");
  await page.locator("#control-Kr").press("Tab");
  await page.waitForFunction(() => document.body.dataset.finished === "true" && Number(document.body.dataset.pass) > 2 &&
    document.getElementById("preview").complete, null, { timeout: 120000 });
  await page.screenshot({ path: output });
  if (narrow) {
    await page.setViewportSize({ width: 420, height: 900 });
    await page.screenshot({ path: narrow });
  }
} finally {
  await browser.close();
  await preview.stop();
  rmSync(folder, { recursive: true, force: true });
}
