// The "Tools for agents" section of Settings: Blender and the playbooks.

import { serviceAddress } from "../core/dom.js";
import { invoke } from "../core/shell.js";
import { html } from "../text/html.js";
import { settingsButton, settingsRow } from "./row.js";
import { renderWelcome } from "./welcome.js";

let toolsStatus = null;

function blenderRow(path) {
  const found = html`Found at <code>${path}</code>. Agents use it to model floor plans in 3D and draw layout options
    (in a Design topic).`;
  const missing = html`Not found. Install it from ${serviceAddress("blender-site")} to let agents model floor plans in
    3D. If it's installed somewhere Vesk doesn't look, set <code>VESK_BLENDER</code> to it.`;
  return path ? settingsRow("ok", "Blender", found) : settingsRow("bad", "Blender", missing);
}

function playbooksRow({ playbooks, playbooks_dir }) {
  const names = playbooks.map((playbook) => playbook.name).join(", ") || "none";
  const detail = html`How agents work each kind of topic, as Markdown files you (or an agent) can edit: ${names}.
    In <code>${playbooks_dir}</code>.`;
  return settingsRow("none", "Playbooks", detail, settingsButton("open-playbooks", "Open folder"));
}

export function toolsSection() {
  const rows = toolsStatus
    ? [blenderRow(toolsStatus.blender), playbooksRow(toolsStatus)]
    : settingsRow("waiting", "Checking…");
  return html`<h3>Tools for agents</h3>${rows}`;
}

export async function loadTools() {
  try {
    toolsStatus = await invoke("tools_status");
    renderWelcome();
  } catch (error) {
    console.error(error);
  }
}

export const TOOL_ACTIONS = {
  "open-playbooks": () => invoke("open_playbooks").catch((error) => alert(error)),
};
