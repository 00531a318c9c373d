// The dialog that walks the user through a source's set-up, with the log of the step that runs.

import { $, closeOnBackdrop, on, onClick, setStatus, setText, show } from "../core/dom.js";
import { draw } from "../core/draw.js";
import { invoke, listen } from "../core/shell.js";
import { sourceName, state } from "../core/state.js";
import { attribute, html } from "../text/html.js";
import { renderWelcome } from "./welcome.js";

const LOG_LINES_KEPT = 400;

// A command source's reply is whatever its program printed.
const listOf = (value) => (Array.isArray(value) ? value.filter(Boolean) : []);

function setupButton({ id, label, input }) {
  const { busy } = state.setupDialog;
  return html`<button type="button" class="btn" data-run="${id}" ${attribute("data-input", input)}
    ${busy !== null && "disabled"}>${busy === id ? "Working…" : label}</button>`;
}

function setupStep({ label, detail, done, action }) {
  return html`<li class="${done ? "done" : ""}">
    <span class="step-mark">${done ? "✓" : "○"}</span>
    <div class="entry">${label}${detail && html`<small class="muted">${detail}</small>`}</div>
    ${action && setupButton(action)}
  </li>`;
}

function renderSetup() {
  if (!state.setupDialog) return;
  const { id, busy, log, message, error } = state.setupDialog;
  const status = state.setup.get(id);
  setText("#setup-title", `Set up ${sourceName(id)}`);
  setText("#setup-summary", status?.summary ?? "Checking…");
  draw("#setup-steps", html`${listOf(status?.steps).map(setupStep)}`);
  draw("#setup-actions", html`${listOf(status?.actions).map(setupButton)}`);
  setStatus("#setup-message", message ?? "", { error });
  $("#setup-message").classList.toggle("ok", !error);
  $("#setup-close").disabled = busy !== null;
  show("#setup-log", log.length > 0);
  setText("#setup-log", log.join("\n"));
  $("#setup-log").scrollTop = $("#setup-log").scrollHeight;
}

function storeStatus(id, status) {
  state.setup.set(id, status);
  renderSetup();
  renderWelcome();
}

export async function loadSetup(id) {
  const failed = (error) => ({ ready: false, summary: `Could not check setup: ${error}` });
  storeStatus(id, await invoke("source_setup", { sourceId: id }).catch(failed));
}

export function openSetup(id) {
  state.setupDialog = { id, busy: null, log: [], message: null, error: false };
  renderSetup();
  $("#setup").showModal();
  loadSetup(id);
}

// What the program itself said, when it said anything. Its exit status can hold ": " too.
export function withoutExitStatus(error) {
  return error.replace(/^`[^`]*` exited with (?:exit status|signal): [^:]+: (?=\S)/, "");
}

async function runSetup(run, input = null) {
  const dialog = state.setupDialog;
  if (dialog?.busy !== null) return;
  Object.assign(dialog, { busy: run, log: [], message: null, error: false });
  renderSetup();
  try {
    const status = await invoke("source_setup", { sourceId: dialog.id, run, input });
    dialog.message = status.message;
    storeStatus(dialog.id, status);
  } catch (error) {
    Object.assign(dialog, { message: withoutExitStatus(error), error: true });
    await loadSetup(dialog.id);
  }
  dialog.busy = null;
  renderSetup();
}

function pressAction({ dataset: { run, input } }) {
  if (input !== "file") return runSetup(run);
  const picker = $("#setup-file");
  picker.dataset.run = run;
  // Picking the same file again is a change only after this.
  picker.value = "";
  picker.click();
}

async function sendPickedFile({ target: { files, dataset } }) {
  if (files.length > 0) await runSetup(dataset.run, await files[0].text());
}

function logProgress({ source_id, line }) {
  const dialog = state.setupDialog;
  if (dialog?.id !== source_id) return;
  dialog.log = [...dialog.log, line].slice(-LOG_LINES_KEPT);
  renderSetup();
}

export function startSetupDialog() {
  const isIdle = () => !state.setupDialog?.busy;
  onClick("#setup", { "button[data-run]": pressAction, "#setup-close": () => $("#setup").close() });
  on("#setup-file", "change", sendPickedFile);
  on("#setup", "cancel", (event) => isIdle() || event.preventDefault());
  on("#setup", "close", () => Object.assign(state, { setupDialog: null }));
  closeOnBackdrop($("#setup"), isIdle);
  listen({ "setup-progress": logProgress });
}
