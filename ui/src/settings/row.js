// A row of Settings: a mark, a title over a line of detail, and buttons at the right.

import { attribute, html } from "../text/html.js";

const MARKS = { waiting: "…", ok: "✓", bad: "!", none: "" };

export function settingsRow(mark, title, detail, buttons) {
  return html`<div class="w-item">
    <span class="w-mark ${mark}">${MARKS[mark]}</span>
    <div class="w-what"><b>${title}</b><p class="muted">${detail}</p></div>
    <div class="w-buttons">${buttons}</div>
  </div>`;
}

// `action` is a name in the table of the dialog's actions, which gets `id` and `method`.
export function settingsButton(action, label, { look = "btn", id, method, disabled = false } = {}) {
  return html`<button type="button" class="${look}" data-act="${action}" ${attribute("data-id", id)}
    ${attribute("data-method", method)} ${disabled && "disabled"}>${label}</button>`;
}
