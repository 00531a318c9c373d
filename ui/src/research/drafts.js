// What the user has typed or chosen to attach but not sent yet, per home.

import { render } from "../core/redraw.js";
import { state, within } from "../core/state.js";

// A post box belongs to a slot: a topic's id, or this for a new topic's first post.
export const NEW_TOPIC = "new";

export const postField = (slot) => (slot === NEW_TOPIC ? "topicfirst" : `post:${slot}`);

export const draft = (key, field) => state.drafts.get(within(key, field)) ?? "";
export const setDraft = (key, field, text) => state.drafts.set(within(key, field), text);

// Hands the trimmed drafts of some fields to `send`, and clears them once it has succeeded. Whatever
// was typed after them in the meantime stays.
export async function sendDrafts(key, fields, send) {
  const sent = fields.map((field) => draft(key, field));
  const result = await send(...sent.map((text) => text.trim()));
  for (const [index, field] of fields.entries()) {
    const text = draft(key, field);
    if (text.startsWith(sent[index])) setDraft(key, field, text.slice(sent[index].length));
  }
  return result;
}

export const pendingOf = (key, slot) => state.pending.get(within(key, slot)) ?? [];

export function addPending(key, slot, paths) {
  const all = new Set([...pendingOf(key, slot).map((file) => file.path), ...paths]);
  const files = [...all].map((path) => ({ path, name: path.split(/[/\\]/).at(-1) }));
  state.pending.set(within(key, slot), files);
  render();
}

export function removePending(key, slot, files) {
  const kept = pendingOf(key, slot).filter((file) => !files.some(({ path }) => path === file.path));
  state.pending.set(within(key, slot), kept);
}

export function hasUnsentPost(key, slot) {
  return draft(key, postField(slot)).trim() !== "" || pendingOf(key, slot).length > 0;
}
