// A topic: its head, what is open in it, its files, its posts in time order, and the box to post in.

import { agentLabel, goingRun, runThread } from "../agents/run.js";
import { refusedRun, runView } from "../agents/run-view.js";
import { render } from "../core/redraw.js";
import { invokeQuietly } from "../core/shell.js";
import { authorName, state, within } from "../core/state.js";
import { RUN_OUTCOMES } from "../core/vocabulary.js";
import { counted, day, joinPresent } from "../text/format.js";
import { html } from "../text/html.js";
import { composer } from "./composer.js";
import {
  actionLink,
  card,
  confirmButton,
  copyLabel,
  errorBox,
  fileEntry,
  linkEntry,
  primaryButton,
  textField,
} from "./controls.js";
import { itemsPanel } from "./open-items.js";
import { postView, runKindWord } from "./post.js";
import { postComposer } from "./post-box.js";
import { inTopic, isOpen, isUnread, researchOf } from "./record.js";
import { firstPostOf } from "./starting-points.js";

const FILES_SHOWN = 6;
const SEEN_AFTER_MS = 600;

// The newest post of each topic when it was marked seen. One that a wrong clock dated in the future stays
// unread, and would otherwise have its topic marked again after every redraw.
const markedSeen = new Set();

export function markSeenSoon(key, topic) {
  const { project } = state;
  const newest = within(
    topic.id,
    Math.max(...inTopic(researchOf(key).notes, topic).map((post) => post.created_at)),
  );
  if (!isUnread(researchOf(key), topic) || markedSeen.has(newest)) return;
  markedSeen.add(newest);
  setTimeout(async () => {
    const research = await invokeQuietly("mark_thread_seen", { id: topic.id, project });
    if (!research) return markedSeen.delete(newest);
    if (project === state.project) state.research.set(key, research);
    render();
  }, SEEN_AFTER_MS);
}

function contentsOf(research, topic) {
  const files = inTopic(research.files, topic);
  return {
    posts: inTopic(research.notes, topic),
    items: inTopic(research.questions, topic),
    files,
    links: inTopic(research.links, topic),
    endedRuns: inTopic(research.runs, topic).filter(
      (run) => run.finished_at != null && run.note_id == null && run.outcome !== "done",
    ),
  };
}

function renameForm(key, { id }) {
  return html`<div class="topic-head r-add">
    ${textField(key, "rename", { label: "Topic name", maxLength: 60 })}
    ${primaryButton("topic-rename-save", "Save", { data: { id } })}${actionLink("topic-rename-cancel", "Cancel")}
  </div>`;
}

function topicHead(key, { id, name }, { posts, items, files, links }) {
  const open = items.filter(isOpen).length;
  const kept = files.length + links.length;
  const summary = [
    posts.length && counted(posts.length, "post"),
    open && `${open} open`,
    kept && counted(kept, "file or link", "files and links"),
  ];
  const deletion = { token: `topic:${id}`, question: "Delete this topic?", look: "link", id };
  return html`<div class="topic-head">
      <h2>${name}</h2>
      <div class="topic-tools">
        ${actionLink("export", copyLabel(key, id), { data: { view: "topic" } })}
        ${actionLink("topic-rename", "Rename", { data: { id } })}
        ${posts.length === 0 && confirmButton("topic-delete", "Delete", deletion)}
      </div>
    </div>
    <p class="topic-counts muted">${joinPresent(summary, " · ")}</p>`;
}

const withCount = (title, count) => html`${title} <span class="nav-count">${count}</span>`;

function filesSection(key, topic, { files, links }) {
  const entries = [...files.filter((file) => file.note_id == null).map(fileEntry), ...links.map(linkEntry)];
  if (entries.length === 0) return "";
  const showAll = state.allTopicFiles.has(within(key, topic.id));
  const shown = showAll ? entries : entries.slice(0, FILES_SHOWN);
  const toggle = actionLink("toggle-topic-files", showAll ? "Show fewer" : `Show all ${entries.length}`);
  const content = html`<ul class="topic-files">${shown.map((entry) => html`<li class="kept">${entry}</li>`)}</ul>
    ${entries.length > FILES_SHOWN && html`<div class="panel-links">${toggle}</div>`}`;
  return card("files", withCount("Files & links", entries.length), content);
}

function endedRun(run) {
  const ending = joinPresent([RUN_OUTCOMES.get(run.outcome) ?? run.outcome, run.error], ": ");
  return html`<p class="ended-run muted">${authorName(run.agent)}'s ${runKindWord(run)} ${ending} · ${day(run.started_at)}</p>`;
}

function timeline(research, { posts, endedRuns }) {
  const entries = [
    ...posts.map((post) => ({ at: post.created_at, order: post.id, view: postView(research, post) })),
    ...endedRuns.map((run) => ({ at: run.started_at, order: Number.MAX_SAFE_INTEGER, view: endedRun(run) })),
  ];
  return entries
    .sort((one, other) => one.at - other.at || one.order - other.order)
    .map((entry) => entry.view);
}

function starter(key, topic, { posts }) {
  const firstPost = firstPostOf(topic.kind);
  if (posts.length > 0 || !firstPost || state.agents.length === 0) return "";
  const agent = agentLabel(key);
  return html`<div class="starter">
    <p><b>Start with ${agent}:</b> ${firstPost}</p>
    ${primaryButton("topic-start", `Ask ${agent}`, { disabled: goingRun(key), data: { thread: topic.id } })}
    ${actionLink("topic-edit-start", "Edit it first")}
  </div>`;
}

function replyProgress(key, topic) {
  const run = goingRun(key);
  if (run) return runThread(key, run) === topic.id && runView(run);
  return state.runs.get(key)?.thread === topic.id && refusedRun(key);
}

export function topicTab(key, topic) {
  const research = researchOf(key);
  const contents = contentsOf(research, topic);
  const isResearchTopic = topic.kind === "research";
  const entries = timeline(research, contents);
  const start = starter(key, topic, contents);
  const open = contents.items.filter(isOpen).length;
  return html`<div class="tab-topic research" data-key="${key}" data-thread="${topic.id}">
    ${state.renaming === topic.id ? renameForm(key, topic) : topicHead(key, topic, contents)}
    ${isResearchTopic && composer(key)}
    ${contents.items.length > 0 && card("items", withCount("Open items", open), itemsPanel(key, topic))}
    ${filesSection(key, topic, contents)}
    <section class="posts" aria-label="Posts">${entries.length > 0 ? entries : !start && html`<p class="muted">No posts yet.</p>`}</section>
    ${start}${!isResearchTopic && replyProgress(key, topic)}
    ${postComposer(key, topic)}${errorBox(key)}
  </div>`;
}
