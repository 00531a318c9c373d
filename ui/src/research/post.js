// One post of a topic, with its pictures and files and what was raised from it.

import { reportPreview } from "../agents/report.js";
import { attachmentSrc } from "../core/shell.js";
import { authorName } from "../core/state.js";
import { RUN_KINDS } from "../core/vocabulary.js";
import { fileFormat, fileSize, isImage, when } from "../text/format.js";
import { html } from "../text/html.js";
import { markdownLite } from "../text/markdown.js";
import { actionButton, confirmButton, fileButton, formatLabel, severityLabel } from "./controls.js";
import { isByAgent, isOpen, isTodo } from "./record.js";

const LONGEST_WHOLE_REPORT = 1800;

const SETTLED_LABELS = new Map([
  ["done", "✓ Done"],
  ["answered", "✓ Answered"],
]);

export const runKindWord = (run) => RUN_KINDS.get(run.kind)?.toLowerCase() ?? "run";

function postBody(post) {
  if (!post.body) return "";
  if (isByAgent(post) && post.body.length > LONGEST_WHOLE_REPORT) return reportPreview(post);
  return html`<div class="note-body md post-body">${markdownLite(post.body)}</div>`;
}

function imageButton(file) {
  const { id, name, note_id } = file;
  const label = html`<img src="${attachmentSrc(file)}" alt="" loading="lazy"><span>${name}</span>`;
  return actionButton("view-image", label, { look: "post-image", title: name, data: { id, note: note_id } });
}

function documentButton(file) {
  const { name, size } = file;
  const label = html`${formatLabel(fileFormat(name))}<span class="file-name">${name}</span><span class="muted">${fileSize(size)}</span>`;
  return fileButton(file, { look: "post-file", label });
}

function attachments(files) {
  const images = files.filter((file) => isImage(file.name));
  const documents = files.filter((file) => !isImage(file.name));
  return [
    images.length > 0 && html`<div class="post-images">${images.map(imageButton)}</div>`,
    documents.length > 0 && html`<div class="post-files">${documents.map(documentButton)}</div>`,
  ];
}

function raisedItem(item) {
  const label = isOpen(item)
    ? html`<span class="sev">${isTodo(item) ? "To-do" : "Question"}</span>`
    : html`<span class="sev settled">${SETTLED_LABELS.get(item.status) ?? "Dropped"}</span>`;
  return html`<li>${label}<span>${item.text}</span></li>`;
}

function raised(findings, items) {
  if (findings.length + items.length === 0) return "";
  const raisedFinding = ({ severity, summary }) =>
    html`<li>${severityLabel(severity)}<span>${summary}</span></li>`;
  return html`<div class="raised">
    <h4 class="section-title">Raised from this post</h4>
    <ul>${findings.map(raisedFinding)}${items.map(raisedItem)}</ul>
  </div>`;
}

export function postView(research, post) {
  const { id } = post;
  const ofPost = (records) => records.filter((record) => record.note_id === id);
  const [run] = ofPost(research.runs);
  const deletion = { token: `note:${id}`, question: "Delete?", title: "Delete this post", id };
  return html`<article class="post ${isByAgent(post) && "from-agent"}" data-note="${id}">
    <div class="post-meta">
      <b>${authorName(post.author)}</b>
      <span class="muted">${when(post.created_at)}${run && ` · ${runKindWord(run)}`}</span>
      ${confirmButton("delnote", "×", deletion)}
    </div>
    ${run?.error && html`<p class="muted">${run.error}</p>`}
    ${postBody(post)}${attachments(ofPost(research.files))}
    ${raised(ofPost(research.findings), ofPost(research.questions))}
  </article>`;
}
