// The actions on a home's record: its stage and tags, files and links, findings and open items.

import { COPY_NOTICE_MS, copyNotice, copyText } from "../core/clipboard.js";
import { render } from "../core/redraw.js";
import { invoke } from "../core/shell.js";
import { state, within } from "../core/state.js";
import { focusField } from "./controls.js";
import { draft, sendDrafts, setDraft } from "./drafts.js";
import { researchOf, roleOf } from "./record.js";
import { write } from "./writes.js";

function toggle(set, member) {
  if (!set.delete(member)) set.add(member);
}

// Sends the drafts of some fields, unless the first of them is blank.
async function submit(key, fields, command, argsOf) {
  if (draft(key, fields[0]).trim() === "") return false;
  await sendDrafts(key, fields, (...texts) =>
    write(key, command, argsOf(...texts.map((text) => text || null))),
  );
  return true;
}

function setItemStatus(status) {
  return ({ key, id }) => write(key, "set_question_status", { id, status });
}

async function finishTodo(context) {
  try {
    await setItemStatus("done")(context);
  } catch (error) {
    context.element.checked = false;
    throw error;
  }
}

function addItem({ key, thread }) {
  const todo = draft(key, "itemkind") === "todo";
  return submit(key, ["question", "who"], "add_question", (text, who) => ({
    key,
    text,
    who,
    todo,
    thread,
    note: null,
  }));
}

function startAnswering({ key, id }) {
  state.answering = { key, id };
  setDraft(key, "answer", "");
  setDraft(key, "source", "");
  focusField("answer");
}

function stopAnswering() {
  state.answering = null;
}

async function saveAnswer({ key, id }) {
  const argsOf = (answer, source) => ({ id, answer, source });
  if (await submit(key, ["answer", "source"], "answer_question", argsOf)) stopAnswering();
}

function openItemBox({ key, thread }) {
  state.addingItem = within(key, thread);
  focusField("question");
}

async function removeFromProject({ key }) {
  await write(key, "remove_from_project", { key });
  state.members.delete(key);
}

async function copyMarkdown({ key, view, thread, element }) {
  element.closest(".copy-menu")?.removeAttribute("open");
  const markdown = await invoke("export_markdown", view === "topic" ? { key, thread } : { key, view });
  const copied = { what: within(key, thread), notice: copyNotice(await copyText(markdown)) };
  state.copied = copied;
  setTimeout(() => {
    if (state.copied === copied) state.copied = null;
    render();
  }, COPY_NOTICE_MS);
}

export const RECORD_ACTIONS = {
  stage: ({ key, stage }) =>
    write(key, "set_stage", { key, stage: stage === researchOf(key).stage ? null : stage }),
  role: ({ key, role }) => role !== roleOf(key) && write(key, "set_role", { key, role }),
  "remove-from-project": removeFromProject,
  tag: ({ key }) => submit(key, ["tag"], "add_tag", (tag) => ({ key, tag })),
  untag: ({ key, tag }) => write(key, "remove_tag", { key, tag }),
  export: copyMarkdown,

  link: ({ key, thread }) =>
    submit(key, ["url", "label"], "add_link", (url, label) => ({ key, url, label, thread })),
  dellink: ({ key, id }) => write(key, "delete_link", { id }),
  attach: ({ key, thread }) => write(key, "attach_files", { key, thread }),
  openfile: ({ id }) => invoke("open_file", { id }),
  "attach-cancel": ({ id }) => invoke("cancel_attach", { id }),
  delfile: ({ key, id }) => write(key, "remove_file", { id }),
  "lib-filter": ({ filter }) => Object.assign(state, { libFilter: filter }),
  "toggle-topic-files": ({ key, thread }) => toggle(state.allTopicFiles, within(key, thread)),

  "add-item-open": openItemBox,
  "add-q": addItem,
  answering: startAnswering,
  "answer-cancel": stopAnswering,
  "answer-q": saveAnswer,
  "todo-done": finishTodo,
  "drop-q": setItemStatus("dropped"),
  "reopen-q": setItemStatus("open"),
  "toggle-items": ({ key }) => toggle(state.allItems, key),
  "toggle-settled": ({ key, thread }) => toggle(state.showSettled, within(key, thread)),

  "f-dismiss": ({ key, id, dismissed }) =>
    write(key, "dismiss_finding", { id, dismissed: dismissed === "true" }),
  "f-history": ({ id }) => toggle(state.findingHistory, id),
  "f-details": ({ id }) => toggle(state.findingDetails, id),
  "toggle-concerns": ({ key }) => toggle(state.allConcerns, key),
  "toggle-findings": ({ key }) => toggle(state.allFindings, key),
};
