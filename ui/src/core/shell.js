// The page's only way to the native side.

import { isWebAddress } from "../text/format.js";
import { state } from "./state.js";

// Resolves with the command's reply and rejects with its error text.
export function invoke(command, args = {}) {
  return window.shell.invoke(command, { project: state.project, ...args });
}

// What a command that the user stopped fails with, which is no error to show.
export const STOPPED = "Stopped.";

// For a command whose failure the user can do nothing about.
export function invokeQuietly(command, args) {
  return invoke(command, args).catch(() => null);
}

export async function savePasted(name, file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  return window.shell.invokeRaw("save_pasted", bytes, { "x-name": encodeURIComponent(name) });
}

export function listen(handlers) {
  for (const [event, handler] of Object.entries(handlers)) window.shell.listen(event, handler);
}

export async function openUrl(url) {
  try {
    await window.shell.openUrl(url);
  } catch (error) {
    alert(error);
  }
}

export const appVersion = () => window.shell.version();
// The next file may get a removed one's id, and WebKit remembers pictures by their address.
export const attachmentSrc = ({ id, created_at, size }) =>
  `${window.shell.schemeUrl(String(id), "attachment")}?${created_at}-${size}`;
export const photoSrc = (url) => (isWebAddress(url) ? window.shell.schemeUrl(url, "photo") : url);
