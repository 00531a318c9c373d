// The Library: every file and link of a home, by the topic it was added in.

import { state } from "../core/state.js";
import { day, fileSize } from "../text/format.js";
import { attribute, html } from "../text/html.js";
import {
  actionButton,
  confirmButton,
  errorBox,
  fileEntry,
  linkEntry,
  textField,
  topicLink,
} from "./controls.js";
import { draft } from "./drafts.js";
import { researchOf, threadsOf, topicById } from "./record.js";

function fileRow(file) {
  const { id, name, size, created_at } = file;
  return {
    id: `file-${id}`,
    texts: [name],
    name: fileEntry(file),
    added: `${day(created_at)} · ${fileSize(size)}`,
    remove: confirmButton("delfile", "×", {
      token: `file:${id}`,
      question: "Remove?",
      title: "Remove file",
      id,
    }),
  };
}

function linkRow(link) {
  const { id, label, url, created_at } = link;
  return {
    id: `link-${id}`,
    texts: [label ?? "", url],
    name: linkEntry(link),
    added: day(created_at),
    remove: actionButton("dellink", "×", { look: "icon", title: "Remove link", data: { id } }),
  };
}

// Ahead of the others, whatever the filter, until its copy ends.
function attachingRow([id, name]) {
  return {
    attaching: true,
    id: `attaching-${id}`,
    texts: [name],
    name: html`<span class="attaching">${name}</span>
      <span class="hint">waiting for another program to let go of ${name}</span>`,
    added: "Attaching…",
    remove: actionButton("attach-cancel", "Cancel", { look: "link", title: "Stop attaching", data: { id } }),
    at: Number.POSITIVE_INFINITY,
    topic: null,
  };
}

function rowsOf(key) {
  const { files, links } = researchOf(key);
  const attaching = [...(state.attaching.get(key) ?? [])].map(attachingRow);
  const placed = (rowOf) => (record) => ({
    ...rowOf(record),
    at: record.created_at,
    topic: topicById(key, record.thread_id),
  });
  return [...attaching, ...files.map(placed(fileRow)), ...links.map(placed(linkRow))].sort(
    (one, other) => other.at - one.at,
  );
}

// The filters on offer, and the chosen one: a remembered filter that no longer exists counts as the first.
function filtersOf(key, rows) {
  const ofTopic = (topic) => ({
    value: String(topic.id),
    name: topic.name,
    topic,
    keeps: (row) => row.topic === topic,
  });
  const narrower = [
    ...threadsOf(key).map(ofTopic),
    { value: "none", name: "No topic", keeps: (row) => !row.topic },
  ];
  const filters = [
    { value: "all", name: "All", keeps: () => true },
    ...narrower.filter(({ keeps }) => rows.some((row) => !row.attaching && keeps(row))),
  ];
  return { filters, chosen: filters.find(({ value }) => value === state.libFilter) ?? filters[0] };
}

// The topic that the Library is filtered to, which takes what is added there.
export const libraryTopic = (key) => filtersOf(key, rowsOf(key)).chosen.topic;

function tableRow({ id, name, topic, added, remove }) {
  return html`<tr data-id="${id}">
    <td><div class="kept">${name}</div></td>
    <td>${topic ? topicLink(topic, topic.name) : html`<span class="muted">—</span>`}</td>
    <td class="muted">${added}</td>
    <td>${remove}</td>
  </tr>`;
}

function table(key, rows, filter) {
  if (rows.length === 0) {
    return html`<p class="library-empty muted">No files or links yet. Research agents save the documents they find here.</p>`;
  }
  const wanted = draft(key, "libq").trim().toLowerCase();
  const shown = rows.filter(
    (row) =>
      row.attaching || (filter.keeps(row) && row.texts.some((text) => text.toLowerCase().includes(wanted))),
  );
  if (shown.length === 0) return html`<p class="library-empty muted">Nothing matches.</p>`;
  return html`<table class="library">
    <thead><tr><th>Name</th><th>Topic</th><th>Added</th><th aria-label="Remove"></th></tr></thead>
    <tbody>${shown.map(tableRow)}</tbody>
  </table>`;
}

export function libraryTab(key) {
  const rows = rowsOf(key);
  const { filters, chosen } = filtersOf(key, rows);
  const chip = (filter) =>
    actionButton("lib-filter", filter.name, {
      look: "chip-filter",
      isPressed: filter === chosen,
      data: { filter: filter.value },
    });
  return html`<div class="tab-library research" data-key="${key}" ${attribute("data-thread", chosen.topic?.id)}>
    <h2>Library</h2>
    <p class="tab-intro muted">Every file and link for this home, from you and from research agents, by the topic it
      was added in.</p>
    <div class="library-tools">
      ${filters.map(chip)}${textField(key, "libq", { label: "Search files and links", placeholder: "Search names" })}
    </div>
    ${table(key, rows, chosen)}
    <div class="attach-line">
      ${actionButton("attach", "Attach files…")}
      <span class="hint">or drop them on this page${chosen.topic && `, into ${chosen.topic.name}`}.</span>
    </div>
    <div class="r-add link-add">
      ${textField(key, "url", { label: "Link", placeholder: "https://…" })}
      ${textField(key, "label", { label: "Label", placeholder: "Label (optional)" })}
      ${actionButton("link", "Add link")}
    </div>
    ${errorBox(key)}
  </div>`;
}
