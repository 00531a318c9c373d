// The "Updates" section of Settings, and the quiet check behind the app bar's update button.

import { $, on, setStatus, setText, show } from "../core/dom.js";
import { draw } from "../core/draw.js";
import { appVersion, invoke, listen } from "../core/shell.js";
import { millions } from "../text/format.js";
import { markdownLite } from "../text/markdown.js";

const CHECK_EVERY_MS = 6 * 60 * 60 * 1000;

let update = null;
let installing = false;

// The section is the last in Settings, so whatever it gains lies below the edge.
const reveal = () => $("#updates").scrollIntoView({ block: "nearest" });

function updateStatus(text, options) {
  setStatus("#update-status", text, options);
  reveal();
}

function renderUpdate() {
  show("#update-available", update);
  show("#install-update", update);
  show("#update-notes", update?.notes);
  $("#check-update").disabled = installing;
  $("#install-update").disabled = installing;
  if (!update) return;
  setText("#update-available", `Update to ${update.version}`);
  setText("#install-update", `Install ${update.version} and restart`);
  draw("#update-notes", markdownLite(update.notes));
}

async function checkUpdate({ quiet }) {
  if (installing) return;
  const tell = quiet ? () => {} : updateStatus;
  $("#check-update").disabled = true;
  tell("Checking…");
  try {
    update = await invoke("check_update");
    tell(update ? "" : "This is the latest version.");
  } catch (error) {
    tell(error, { error: true });
  }
  renderUpdate();
  if (!quiet) reveal();
}

export function downloadingText(version, [done, total] = []) {
  const amount = done === undefined ? "" : ` ${millions(done)}${total ? ` of ${millions(total)}` : ""} MB.`;
  return `Downloading ${version}…${amount} Vesk restarts when it's in place.`;
}

function showProgress(progress) {
  if (installing) setStatus("#update-status", downloadingText(update.version, progress));
}

// Success brings no reply: the application restarts.
async function installUpdate() {
  installing = true;
  renderUpdate();
  updateStatus(downloadingText(update.version));
  try {
    await invoke("install_update");
  } catch (error) {
    installing = false;
    updateStatus(error, { error: true });
    renderUpdate();
  }
}

export async function startUpdates() {
  on("#check-update", "click", () => checkUpdate({ quiet: false }));
  on("#install-update", "click", installUpdate);
  listen({ "update-progress": showProgress });
  checkUpdate({ quiet: true });
  setInterval(() => checkUpdate({ quiet: true }), CHECK_EVERY_MS);
  setText("#update-version", `This is Vesk ${await appVersion()}.`);
}
