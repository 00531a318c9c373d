// What an export, a backup and an import say they did.

import { counted, millions } from "../text/format.js";

const ADDED = [
  ["tracked", "tracked home"],
  ["findings", "finding"],
  ["notes", "note"],
  ["questions", "question"],
  ["links", "link"],
  ["files", "file"],
  ["saved_searches", "saved search", "saved searches"],
];

export function bundleContents({ tracked, notes, files, photos, path, bytes }) {
  return `${tracked} tracked homes, ${notes} notes, ${files} attached files, and ${photos} photos to ${path} (${millions(bytes)} MB).`;
}

function addedText(added) {
  if (!ADDED.some(([field]) => added[field] > 0) && !added.left_out?.length) {
    return "Nothing new to add: this computer already had everything in that file.";
  }
  const counts = ADDED.map(([field, one, many]) => counted(added[field] ?? 0, one, many));
  return `Added ${counts.slice(0, -1).join(", ")}, and ${counts.at(-1)}.`;
}

// Each with why, such as "deed.pdf (the file doesn't hold it)".
function leftOutText(names = []) {
  return names.length === 0 ? "" : ` Couldn't take ${counted(names.length, "file")}: ${names.join("; ")}.`;
}

export function importedText({ added, backup }) {
  return `${addedText(added)}${leftOutText(added.left_out)} A backup of what was here before is in ${backup}. Your AI, and sources that need setup (like Redfin), need connecting once on this computer.`;
}
