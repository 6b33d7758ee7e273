// The preview page: builds the panel from GET /panel, sends each change to POST /settings,
// and shows each finished pass that GET /events announces.
"use strict";

const token = new URLSearchParams(location.search).get("token") || "";
const withToken = (path, extra = "") =>
  path + "?token=" + encodeURIComponent(token) + (extra ? "&" + extra : "");
let currentTab = 0;

function element(tag, props = {}, children = []) {
  const e = document.createElement(tag);
  Object.assign(e, props);
  for (const c of children) e.append(c);
  return e;
}

// Colour channels as the picker shows them: each channel 0..1 as 00..ff.
const toHex = (rgb) =>
  "#" + rgb.map((v) => Math.round(Math.min(Math.max(v, 0), 1) * 255).toString(16).padStart(2, "0")).join("");
const fromHex = (hex) => [1, 3, 5].map((i) => parseInt(hex.substr(i, 2), 16) / 255);
// Numbers shown in the panel's units (percent, degrees) without float noise.
const shown = (v, scale) => Number((v * scale).toPrecision(10));

function controlRow(c) {
  const id = "control-" + c.name;
  const row = element("div", { className: "control" + (c.enabled ? "" : " disabled") });
  row.dataset.name = c.name;
  const label = element("label", { htmlFor: id, textContent: c.label.replace(/[:\s]+$/, "") });
  const field = element("div", { className: "field" });
  let input;
  if (c.kind === "checkbox") {
    input = element("input", { type: "checkbox", id, checked: !!c.value });
    input.addEventListener("change", () => send({ [c.name]: input.checked }, row));
  } else if (c.kind === "color") {
    input = element("input", { type: "color", id, value: toHex(c.value || [0, 0, 0]) });
    input.addEventListener("change", () => send({ [c.name]: fromHex(input.value) }, row));
  } else if (c.kind === "number" || c.kind === "integer") {
    input = element("input", { type: "number", id, step: c.kind === "integer" ? "1" : "any" });
    if (c.value !== null) input.value = shown(c.value, c.scale);
    if (c.min !== undefined) input.min = shown(c.min, c.scale);
    if (c.max !== undefined) input.max = shown(c.max, c.scale);
    input.addEventListener("change", () => {
      if (input.value === "") return;
      const v = Number(input.value) / c.scale;
      send({ [c.name]: c.kind === "integer" ? Math.round(v) : v }, row);
    });
  } else {
    input = element("span", { id, textContent: c.text });
  }
  input.disabled = !c.enabled;
  field.append(input);
  if (c.unit && c.kind !== "checkbox") field.append(element("span", { className: "unit", textContent: c.unit.trim() }));
  row.append(label, field);
  const notes = [];
  if (c.enveloped) notes.push("enveloped: a value here replaces the envelope");
  if (c.textured) notes.push("textured: a value here replaces the texture");
  if (!c.enabled && c.enabledBy) notes.push("off while " + c.enabledBy + " is off");
  if (notes.length) row.append(element("div", { className: "note", textContent: notes.join("; ") }));
  return row;
}

function block(b) {
  const rows = b.controls.map(controlRow);
  return b.grouped ? element("fieldset", {}, rows) : element("div", { className: "loose" }, rows);
}

function showPanel(panel) {
  document.getElementById("title").textContent = panel.title || "Horizel preview";
  document.getElementById("outside").replaceChildren(...panel.outside.map(block));
  const tabs = document.getElementById("tabs");
  const pages = document.getElementById("pages");
  tabs.replaceChildren();
  pages.replaceChildren();
  currentTab = Math.min(currentTab, Math.max(panel.tabs.length - 1, 0));
  panel.tabs.forEach((tab, i) => {
    const button = element("button", { type: "button", textContent: tab.label });
    button.setAttribute("role", "tab");
    button.setAttribute("aria-selected", String(i === currentTab));
    const page = element("div", { className: "page", hidden: i !== currentTab }, tab.groups.map(block));
    page.setAttribute("role", "tabpanel");
    button.addEventListener("click", () => {
      currentTab = i;
      for (const [k, b] of [...tabs.children].entries()) b.setAttribute("aria-selected", String(k === i));
      for (const [k, p] of [...pages.children].entries()) p.hidden = k !== i;
    });
    tabs.append(button);
    pages.append(page);
  });
}

function say(lines) {
  document.getElementById("messages").replaceChildren(
    ...lines.map(([kind, text]) => element("p", { className: kind, textContent: text })));
}

async function send(settings, row) {
  const res = await fetch(withToken("settings"), {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(settings),
  });
  const body = await res.json();
  if (!res.ok) {
    // Refused: nothing changed; the panel shows the values held.
    say([["error", body.error]]);
    showPanel(await (await fetch(withToken("panel"))).json());
    const again = document.querySelector(`.control[data-name="${row.dataset.name}"]`);
    if (again) again.classList.add("refused");
    return;
  }
  say(body.warnings.map((w) => ["warning", w.text]));
  showPanel(body.panel);
}

function showPass(e) {
  const r = JSON.parse(e.data);
  const img = document.getElementById("preview");
  img.src = withToken("preview.png", "pass=" + r.number);
  const text = `pass ${r.pass} of ${r.passes}: ${r.samples} of ${r.sceneSamples} sample${r.sceneSamples === 1 ? "" : "s"} a pixel, ` +
    `${r.seconds.toFixed(2)} s (${r.elapsed.toFixed(2)} s since the change)`;
  document.getElementById("progress").textContent = text;
  document.getElementById("caption").textContent = r.pass === r.passes ? "final pass" : "refining";
  document.body.dataset.pass = r.number;
  document.body.dataset.finished = String(r.pass === r.passes);
}

document.getElementById("save").addEventListener("click", async () => {
  const res = await fetch(withToken("save"), { method: "POST" });
  const body = await res.json();
  document.getElementById("saved").textContent = res.ok ? "saved to " + body.saved : body.error;
});

(async () => {
  showPanel(await (await fetch(withToken("panel"))).json());
  const events = new EventSource(withToken("events"));
  events.addEventListener("refinement", showPass);
  // Refused (too many pages open on this preview): the browser does not try again.
  events.addEventListener("error", () => {
    if (events.readyState === EventSource.CLOSED)
      document.getElementById("progress").textContent =
        "no more passes will show: too many pages are open on this preview; close one, then reload";
  });
})();
