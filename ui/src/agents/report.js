// A long report of an agent: its first section as a preview in the topic, and the dialog to read it in.

import { COPY_NOTICE_MS, copyNotice, copyText } from "../core/clipboard.js";
import { $, closeOnBackdrop, on, setText } from "../core/dom.js";
import { draw } from "../core/draw.js";
import { authorName, notesKey, projectName } from "../core/state.js";
import { itemFor } from "../list/items.js";
import { actionButton } from "../research/controls.js";
import { researchOf } from "../research/record.js";
import { homeAddress, titleCase, when } from "../text/format.js";
import { html } from "../text/html.js";
import { markdownLite } from "../text/markdown.js";

const WORDS_PER_MINUTE = 230;
// A report that is only this many characters longer than its preview is as good as shown.
const NEGLIGIBLE_REST = 40;

let shownMarkdown = "";

export function reportPreview({ id, body }) {
  const [first, second = ""] = body.split(/\n(?=#{1,6}\s)/);
  const section = first.trim() ? first : `${first}\n${second}`;
  const isLonger = body.length > section.length + NEGLIGIBLE_REST;
  const minutes = Math.max(1, Math.round((body.match(/\S+/g)?.length ?? 0) / WORDS_PER_MINUTE));
  const label = html`Read full report${isLonger && html`<span class="muted"> · ${minutes} min read</span>`}`;
  return html`<div class="note-body md post-body report-preview ${isLonger && "clipped"}">${markdownLite(section)}</div>
    ${actionButton("read-report", label, { look: "link read-more", data: { id } })}`;
}

function subjectOf(key) {
  const item = itemFor(key);
  if (item) return homeAddress(item.listing);
  return key === notesKey() ? projectName() : key;
}

export function openReport(key, id) {
  const post = researchOf(key).notes.find((note) => note.id === id);
  if (!post) return;
  shownMarkdown = post.body;
  setText("#report-title", subjectOf(key));
  setText("#report-meta", `${titleCase(authorName(post.author))} · ${when(post.created_at)}`);
  draw("#report-body", markdownLite(post.body));
  $("#report").showModal();
  $("#report-body").scrollTop = 0;
}

async function copyReport() {
  setText("#report-copy", copyNotice(await copyText(shownMarkdown)));
  setTimeout(() => setText("#report-copy", "Copy"), COPY_NOTICE_MS);
}

export function startReportReader() {
  on("#report-copy", "click", copyReport);
  on("#report-close", "click", () => $("#report").close());
  closeOnBackdrop($("#report"));
}
