// Files that are pasted into a post box or dropped on the window.

import { $, on } from "../core/dom.js";
import { render } from "../core/redraw.js";
import { invoke, listen, savePasted } from "../core/shell.js";
import { notesKey, state } from "../core/state.js";
import { pageSection } from "../home/navigation.js";
import { loadTracked } from "../projects/tracked.js";
import { placeOf } from "./actions.js";
import { addPending, NEW_TOPIC } from "./drafts.js";
import { RESEARCH_REGIONS } from "./inputs.js";
import { libraryTopic } from "./library.js";
import { shownNotesTopic } from "./record.js";
import { showError, showingErrors } from "./writes.js";

const EXTENSIONS = new Map([
  ["image/jpeg", "jpg"],
  ["image/gif", "gif"],
  ["image/webp", "webp"],
]);

function pastedImageName(now) {
  const padded = (numbers) => numbers.map((number) => String(number).padStart(2, "0"));
  const date = padded([now.getFullYear(), now.getMonth() + 1, now.getDate()]).join("-");
  const time = padded([now.getHours(), now.getMinutes(), now.getSeconds()]).join(".");
  return `Pasted image ${date} ${time}`;
}

// Every screenshot arrives as "image.png".
export function pastedFileName({ name, type }, now) {
  return name && name !== "image.png" ? name : `${pastedImageName(now)}.${EXTENSIONS.get(type) ?? "png"}`;
}

function filesIn({ files, items }) {
  if (files.length > 0) return [...files];
  return [...items].map((item) => item.getAsFile()).filter(Boolean);
}

// The web view leaves pictures out of a paste, so the native side reads the clipboard itself.
async function pasteClipboardImage(key, slot) {
  const path = await invoke("paste_clipboard_image", { name: pastedImageName(new Date()) });
  if (path) addPending(key, slot, [path]);
  else showError(key, "There's no picture on the clipboard to paste.");
}

function paste(event) {
  if (!event.target.matches?.("textarea[data-field]")) return;
  const files = filesIn(event.clipboardData);
  const hasText = event.clipboardData.getData("text/plain") !== "";
  if (hasText && files.length === 0) return;
  if (!hasText) event.preventDefault();
  const { key, thread } = placeOf(event.target);
  const slot = thread ?? NEW_TOPIC;
  showingErrors(key, async () => {
    if (files.length === 0) await pasteClipboardImage(key, slot);
    for (const file of files)
      addPending(key, slot, [await savePasted(pastedFileName(file, new Date()), file)]);
  });
}

function dropOnHome(key, paths) {
  const { tab, topic } = pageSection(key);
  if (tab === "topic" || tab === "new") return addPending(key, topic?.id ?? NEW_TOPIC, paths);
  const thread = (tab === "library" && libraryTopic(key)?.id) || null;
  // The files before one that fails stay attached, so the reload follows either way.
  showingErrors(key, () => invoke("add_files", { key, paths, thread }).finally(loadTracked));
}

function markDropping(isDropping) {
  $("#page").classList.toggle("dropping", isDropping && state.page !== null);
}

function drop({ paths }) {
  markDropping(false);
  if (paths.length === 0) return;
  if (state.page !== null) return dropOnHome(state.page, paths);
  const topic = state.view === "notes" && shownNotesTopic();
  if (topic) addPending(notesKey(), topic.id, paths);
}

// A file that another program holds stays in the Library as being attached until its copy ends.
function showAttaching({ key, id, name, waiting }) {
  const files = state.attaching.get(key) ?? new Map();
  if (waiting) files.set(id, name);
  else files.delete(id);
  if (files.size > 0) state.attaching.set(key, files);
  else state.attaching.delete(key);
  render();
}

export function startIncomingFiles() {
  on(RESEARCH_REGIONS, "paste", paste);
  listen({
    "drag-enter": () => markDropping(true),
    "drag-leave": () => markDropping(false),
    "drag-drop": drop,
    "file-attach": showAttaching,
  });
}
