// The preview page in a real browser (Debian's chromium through playwright-core): it shows
// the panel with real controls, greys the disabled ones, changes the reflection amount, sees
// the preview change, saves; the saved scene renders to the preview's final pass, bit for
// bit. Usable in a narrow window. Exits 77 (skipped) when chromium or playwright-core is
// missing.
//
// Usage: node preview_page_test.mjs HORIZEL
import { test, after, before } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, writeFileSync, rmSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { CHROMIUM, missingPrerequisite, startPreview, finalPass, render } from "./preview_process.mjs";

const missing = await missingPrerequisite();
if (missing) {
  console.log("skipped: " + missing);
  process.exit(77);
}
const { chromium } = await import("playwright-core");
const horizel = process.argv[2];
const THREADS = "2";
// Without blur, so that the picture does not depend on which thread traces what.
const SCENE = {
  render: { width: 320, height: 180, samples: 4, ray_depth: 4 },
  camera: { position: [0, 1.7, -7.5], target: [0, 0.7, 0], fov: 55 },
  backdrop: { color: [0.62, 0.72, 0.86] },
  lights: [{ name: "Sun", type: "distant", rotation: [35, 42, 0], shadow: "raytrace" }],
  objects: [{ name: "Ball", shape: "sphere", position: [0, 0.8, 0], radius: 0.8,
              surface: { color: [0.8, 0.12, 0.1] } }],
  volumetrics: [{ server: "Vethra_Horizel", settings: { color: [0.78, 0.78, 0.78], Kr: 0.1 } }],
};

let folder, preview, browser, page;
before(async () => {
  folder = mkdtempSync(join(tmpdir(), "horizel-page-"));
  writeFileSync(join(folder, "scene.json"), JSON.stringify(SCENE));
  preview = await startPreview(horizel, join(folder, "scene.json"),
                               ["--threads", THREADS, "--save", join(folder, "saved.json")]);
  browser = await chromium.launch({ executablePath: CHROMIUM, args: ["--no-sandbox"] });
  page = await browser.newPage({ viewport: { width: 1280, height: 720 } });
});
after(async () => {
  await browser?.close();
  const status = await preview?.stop();
  assert.equal(status, "SIGTERM", "the preview did not end by the SIGTERM that stopped it");
  rmSync(folder, { recursive: true, force: true });
});

// Waits for the page to show the final pass of a number above `after`.
async function finalShown(after) {
  await page.waitForFunction(
    (n) => document.body.dataset.finished === "true" && Number(document.body.dataset.pass) > n &&
      document.getElementById("preview").complete && document.getElementById("preview").naturalWidth > 0,
    after, { timeout: 120000 });
  return Number(await page.evaluate(() => document.body.dataset.pass));
}

test("the page shows the panel, changes the reflection, sees the preview change and saves", async () => {
  await page.goto(preview.address);
  // 1. Real controls, the tabs of the panel, disabled ones greyed.
  await page.waitForSelector("#control-Kr");
  assert.deepEqual(await page.locator("#tabs button").allTextContents(), ["Basic", "Advanced"]);
  assert.equal(await page.locator("#control-color").getAttribute("type"), "color");
  assert.equal(await page.locator("#control-cast_shadow").getAttribute("type"), "checkbox");
  const kr = page.locator("#control-Kr");
  assert.equal(await kr.inputValue(), "10");  // shown in percent, as the panel shows it
  assert.equal(await kr.getAttribute("max"), "100");
  await page.locator("#tabs button", { hasText: "Advanced" }).click();
  assert.equal(await page.locator("#control-projection_height").isDisabled(), true);
  const greyed = await page.locator('.control[data-name="projection_height"]').evaluate(
    (e) => e.classList.contains("disabled") && Number(getComputedStyle(e).opacity) < 1);
  assert.equal(greyed, true, "a disabled control is not greyed");
  await page.locator("#tabs button", { hasText: "Basic" }).click();

  // 2. The first final pass, then the reflection amount changed on the page.
  const firstPass = await finalShown(0);
  const before = await page.locator("#preview").screenshot();
  const beforePng = await finalPass(preview);
  await kr.fill("80");
  await kr.press("Tab");
  const changedPass = await finalShown(firstPass);
  const afterShot = await page.locator("#preview").screenshot();
  assert.notDeepEqual(afterShot, before, "the preview on the page did not change");
  const final = await finalPass(preview);
  assert.notDeepEqual(final, beforePng);
  assert.match(await page.locator("#progress").textContent(), /4 of 4 samples a pixel/);
  assert.ok(changedPass > firstPass);

  // 3. Saved: the scene renders the final pass exactly.
  await page.locator("#save").click();
  await page.waitForFunction(() => document.getElementById("saved").textContent.startsWith("saved to"));
  const saved = JSON.parse(readFileSync(join(folder, "saved.json"), "utf8"));
  assert.ok(saved.volumetrics[0].data, "the saved scene holds no plane data");
  const rendered = render(horizel, join(folder, "saved.json"), join(folder, "rendered.png"), THREADS);
  assert.ok(rendered.equals(final), "the saved scene renders otherwise than the final pass");

  // 4. A value beyond the panel's limits: kept, with the scene file's warning on the page.
  await kr.fill("500");
  await kr.press("Tab");
  const warning = await page.locator("#messages .warning").first().textContent();
  assert.match(warning, /^volumetrics\[0\]\.settings\.Kr: warning: .*maximum/);
});

test("the page is usable in a narrow window", async () => {
  await page.setViewportSize({ width: 420, height: 800 });
  const fits = await page.evaluate(() => document.scrollingElement.scrollWidth <= window.innerWidth);
  assert.equal(fits, true, "the page scrolls sideways at 420 pixels");
  const [view, panel] = await Promise.all(["#view", "#panel"].map((s) => page.locator(s).boundingBox()));
  assert.ok(view.y + view.height <= panel.y + 1, "the preview is not above the panel");
  assert.ok(panel.width > 300, "the panel is squeezed");
});
