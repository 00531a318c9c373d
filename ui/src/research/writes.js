// Writing to a research record, and showing what went wrong.

import { $ } from "../core/dom.js";
import { render } from "../core/redraw.js";
import { invoke, STOPPED } from "../core/shell.js";
import { state } from "../core/state.js";
import { loadTracked } from "../projects/tracked.js";
import { pendingOf, postField, removePending, sendDrafts } from "./drafts.js";

// The reply is drawn at once; the reload, slow in a large project, follows behind.
export async function write(key, command, args) {
  const research = await invoke(command, args);
  if (!research) return;
  state.research.set(key, research);
  render();
  loadTracked();
}

// Posts what waits in a topic's post box, and resolves with what that was.
export function sendPost(key, thread) {
  const files = pendingOf(key, thread);
  return sendDrafts(key, [postField(thread)], async (body) => {
    await write(key, "add_post", { key, body, thread, paths: files.map((file) => file.path) });
    removePending(key, thread, files);
    return { body, files };
  });
}

// Shown in the page, not in an alert: a native dialog can leave the web view without keyboard focus.
export function showError(key, message) {
  if (String(message) === STOPPED) return;
  state.researchError = { key, message: String(message) };
  render(() => $(".research-error")?.scrollIntoView({ block: "nearest" }));
}

export async function showingErrors(key, work) {
  state.researchError = null;
  try {
    await work();
  } catch (error) {
    showError(key, error);
  }
  render();
}
