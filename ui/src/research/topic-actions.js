// The actions on topics and posts.

import { replyIn } from "../agents/actions.js";
import { storePreference } from "../core/preferences.js";
import { render } from "../core/redraw.js";
import { invoke } from "../core/shell.js";
import { state } from "../core/state.js";
import { showTab } from "../home/navigation.js";
import { oneLine, sameName } from "../text/format.js";
import { fieldControl, focusField } from "./controls.js";
import {
  addPending,
  draft,
  hasUnsentPost,
  NEW_TOPIC,
  pendingOf,
  postField,
  removePending,
  sendDrafts,
  setDraft,
} from "./drafts.js";
import { viewImage } from "./image-viewer.js";
import { topicById, topicNamed } from "./record.js";
import { firstPostOf, templateOf } from "./starting-points.js";
import { sendPost, showError, write } from "./writes.js";

// A draft follows the starting point for as long as the user has not written their own.
function pickStartingPoint({ key, kind = null }) {
  const [former, picked] = [templateOf(state.newTopicKind), templateOf(kind)];
  for (const [field, part] of Object.entries({ topicname: "name", topicfirst: "ask" })) {
    const text = draft(key, field).trim();
    if (text === "" || text === former?.[part]) setDraft(key, field, picked?.[part] ?? "");
  }
  state.newTopicKind = kind;
  if (!picked) focusField("topicname");
}

export function freeTopicName(key, name) {
  let free = name;
  for (let number = 2; topicNamed(key, free); number++) free = `${name} ${number}`;
  return free;
}

async function startTopic({ key, ask }) {
  const template = templateOf(state.newTopicKind);
  const chosen = oneLine(draft(key, "topicname")) || template?.name;
  if (!chosen) return showError(key, "Give the topic a name, or pick a starting point.");
  const name = chosen === template?.name ? freeTopicName(key, chosen) : chosen;
  await sendDrafts(key, ["topicname"], () =>
    write(key, "create_thread", { key, name, kind: template?.kind ?? "general" }),
  );
  const thread = topicNamed(key, name).id;
  state.newTopicKind = null;

  // The first post moves into the topic's own box: should it fail, it waits there to be sent again.
  const files = pendingOf(key, NEW_TOPIC);
  setDraft(key, postField(thread), draft(key, postField(NEW_TOPIC)));
  setDraft(key, postField(NEW_TOPIC), "");
  addPending(
    key,
    thread,
    files.map((file) => file.path),
  );
  removePending(key, NEW_TOPIC, files);
  showTab("topic", thread);
  if (!hasUnsentPost(key, thread)) return;
  const post = await sendPost(key, thread);
  if (ask) await replyIn(key, thread, post);
}

function addNotesTopic({ key }) {
  const name = oneLine(draft(key, "topicname"));
  if (!name) return;
  return sendDrafts(key, ["topicname"], async () => {
    await write(key, "create_thread", { key, name, kind: "general" });
    state.noteTopic = name;
  });
}

function startRenaming({ key, id }) {
  state.renaming = id;
  setDraft(key, "rename", topicById(key, id).name);
  focusField("rename");
  render(() => fieldControl("rename")?.select());
}

function stopRenaming() {
  state.renaming = null;
}

async function saveName({ key, id }) {
  const name = oneLine(draft(key, "rename"));
  if (!name) return;
  const former = topicById(key, id).name;
  await write(key, "rename_thread", { id, name });
  if (sameName(former, state.noteTopic)) state.noteTopic = name;
  if (sameName(former, state.pageTopic)) {
    state.pageTopic = name;
    storePreference("pageTopic", name);
  }
  stopRenaming();
}

async function deleteTopic({ key, id }) {
  await write(key, "delete_thread", { id });
  if (key === state.page) showTab("overview");
}

function editFirstPost({ key, thread }) {
  setDraft(key, postField(thread), firstPostOf(topicById(key, thread).kind));
  focusField(postField(thread));
}

export const TOPIC_ACTIONS = {
  "topic-pick": pickStartingPoint,
  "new-topic": startTopic,
  "note-topic-new": addNotesTopic,
  "topic-rename": startRenaming,
  "topic-rename-cancel": stopRenaming,
  "topic-rename-save": saveName,
  "topic-delete": deleteTopic,
  "topic-edit-start": editFirstPost,

  post: ({ key, thread }) => hasUnsentPost(key, thread) && sendPost(key, thread),
  delnote: ({ key, id }) => write(key, "delete_note", { id }),
  "view-image": ({ key, note, id }) => viewImage(key, Number(note), id),
  "pend-attach": async ({ key, slot }) => addPending(key, slot, await invoke("pick_files")),
  "pend-remove": ({ key, slot, index }) => removePending(key, slot, [pendingOf(key, slot)[index]]),
};
