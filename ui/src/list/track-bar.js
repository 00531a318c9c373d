// The bar above the project's homes: checking them for changes, and the line that tells what happened.

import { $, on, setText } from "../core/dom.js";
import { draw } from "../core/draw.js";
import { invoke, listen } from "../core/shell.js";
import { state } from "../core/state.js";
import { loadTracked } from "../projects/tracked.js";
import { counted, joinPresent, money, titleCase } from "../text/format.js";
import { html } from "../text/html.js";
import { statusMoved } from "./badges.js";

function changeText(change) {
  const { title, status_from, status_to, price_from, price_to } = change;
  const parts = [
    statusMoved(change) && `${titleCase(status_from ?? "unknown")} → ${titleCase(status_to)}`,
    price_to != null && price_to !== price_from && `${money(price_from)} → ${money(price_to)}`,
  ];
  return `${title}: ${joinPresent(parts, ", ")}`;
}

function recheckReport({ checked, changes, no_link, errors }) {
  const changed = html`<b>${changes.length} changed:</b> ${changes.map(changeText).join(" · ")}`;
  const unlinked = html` <span class="muted">${counted(no_link, "has", "have")} no link a source can read.</span>`;
  const unread = html`<details>
    <summary>${errors.length} couldn't be read</summary>
    <ul>${errors.map((error) => html`<li>${error}</li>`)}</ul>
  </details>`;
  return html`Checked ${counted(checked, "home")}. ${changes.length > 0 ? changed : "No changes."}${no_link > 0 && unlinked}${errors.length > 0 && unread}`;
}

export function trackStatus({ error, added, result, auto }) {
  if (error) return html`<span class="bad">${error}</span>`;
  if (added) return html`${added}`;
  if (!result || (auto && result.changes.length + result.errors.length === 0)) return html``;
  return recheckReport(result);
}

export function renderTrackbar() {
  const { busy, done, total, adding } = state.recheck;
  const progress = total ? `Checking ${done} of ${total}…` : "Checking…";
  $("#recheck").disabled = Boolean(busy);
  setText("#recheck", busy ? progress : "Check for changes");
  $("#add-link button").disabled = Boolean(adding);
  setText("#add-link button", adding ? "Adding…" : "Add home");
  draw("#track-status", trackStatus(state.recheck));
}

// The check at start is `auto`: it skips homes read lately, and keeps quiet unless it finds something.
export async function recheckTracked({ auto }) {
  const { recheck } = state;
  if (recheck.busy) return;
  Object.assign(recheck, { busy: true, auto, done: 0, total: 0, result: null, error: null, added: null });
  renderTrackbar();
  try {
    recheck.result = await invoke("recheck_tracked", { all: !auto });
    for (const change of recheck.result.changes) state.rechanged.set(change.key, change);
  } catch (error) {
    if (!auto) recheck.error = error;
  }
  recheck.busy = false;
  renderTrackbar();
  await loadTracked();
}

function showProgress({ done, total }) {
  if (!state.recheck.busy) return;
  Object.assign(state.recheck, { done, total });
  renderTrackbar();
}

export function startTrackbar() {
  on("#recheck", "click", () => recheckTracked({ auto: false }));
  listen({ "recheck-progress": showProgress });
}
