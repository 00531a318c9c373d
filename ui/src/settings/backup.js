// The "Automatic backup" section of Settings, and the hourly attempt behind it.

import { setStatus, setText, show } from "../core/dom.js";
import { draw } from "../core/draw.js";
import { invoke } from "../core/shell.js";
import { millions, when } from "../text/format.js";
import { html } from "../text/html.js";
import { bundleContents } from "./bundle-texts.js";
import { settingsButton } from "./row.js";

const FIRST_ATTEMPT_MS = 60 * 1000;
const ATTEMPT_EVERY_MS = 60 * 60 * 1000;

let backup = null;
let backingUp = false;

function backupStatus(text, { error = false } = {}) {
  setStatus("#backup-status", text, { error });
  show("#backup-failed", error);
}

function latestBackup({ missing, backups }) {
  if (missing)
    return "That folder isn't there: check that the app that syncs it is running and signed in, or choose another.";
  if (backups.length === 0) return "No backup yet.";
  return `Last backup ${when(backups[0].at)} (${millions(backups[0].bytes)} MB); ${backups.length} kept.`;
}

export function backupState(status) {
  const { settings, suggestions } = status;
  if (settings) {
    const cloud = suggestions.find(({ folder }) => folder === settings.folder);
    return `Backing up to ${cloud ? `${cloud.name}, in Vesk Backups` : settings.folder}. ${latestBackup(status)}`;
  }
  if (suggestions.length > 0) return "";
  return "No cloud folder found on this computer. To back up to Google Drive, install Google Drive for desktop and come back here, or choose any folder.";
}

function backupButtons({ settings, suggestions }) {
  const button = (action, label, id) => settingsButton(action, label, { id, disabled: backingUp });
  if (settings) {
    return [
      button("back-up", "Back up now"),
      button("choose-folder", "Change folder…"),
      button("backups-off", "Turn off"),
    ];
  }
  const uses = suggestions.map(({ name, folder }) => button("use-folder", `Use ${name}`, folder));
  return [uses, button("choose-folder", "Choose folder…")];
}

function renderBackup() {
  if (!backup) return;
  setText("#backup-state", backupState(backup));
  draw("#backup-actions", html`${backupButtons(backup)}`);
}

// Resolves with whether a status came: not after a failure or a cancelled dialog.
async function takeStatus(command, args) {
  try {
    const status = await invoke(command, args);
    backup = status ?? backup;
    renderBackup();
    return status !== null;
  } catch (error) {
    backupStatus(error, { error: true });
    return false;
  }
}

export const loadBackup = () => takeStatus("backup_status");

// Without `force`, a backup is made only when one is due. Without `loud`, only a backup or a failure shows.
async function runBackup({ force = false, loud = force } = {}) {
  if (backingUp) return;
  backingUp = true;
  renderBackup();
  if (loud) backupStatus("Backing up…");
  try {
    const summary = await invoke("back_up", { force });
    if (summary || loud) backupStatus(summary ? `Backed up ${bundleContents(summary)}` : "");
  } catch (error) {
    backupStatus(`Backup failed: ${error}`, { error: true });
  }
  backingUp = false;
  renderBackup();
  await loadBackup();
}

async function moveBackups(command, args) {
  if (await takeStatus(command, args)) await runBackup({ loud: true });
}

async function turnOff() {
  if (await takeStatus("set_backup_folder", { folder: null })) backupStatus("");
}

export const BACKUP_ACTIONS = {
  "back-up": () => runBackup({ force: true }),
  "use-folder": ({ id }) => moveBackups("set_backup_folder", { folder: id }),
  "choose-folder": () => moveBackups("choose_backup_folder"),
  "backups-off": turnOff,
};

export function startBackups() {
  setTimeout(runBackup, FIRST_ATTEMPT_MS);
  setInterval(runBackup, ATTEMPT_EVERY_MS);
}
