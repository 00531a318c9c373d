// The buttons, fields and marks that every research panel is made of.
//
// A button names its action in `data-act` and carries the action's arguments in further data attributes.
// A field names its draft in `data-field`. Both find their home in the nearest `data-key`.

import { $ } from "../core/dom.js";
import { render } from "../core/redraw.js";
import { authorName, state, within } from "../core/state.js";
import { SEVERITIES } from "../core/vocabulary.js";
import { day, fileFormat } from "../text/format.js";
import { attribute, html, knownClass } from "../text/html.js";
import { draft } from "./drafts.js";
import { isUnread, researchOf, topicById } from "./record.js";

export function actionButton(action, label, { look = "btn", title, disabled, isPressed, data = {} } = {}) {
  const args = Object.entries(data).map(([name, value]) => html` ${attribute(`data-${name}`, value)}`);
  return html`<button type="button" class="${look}" data-act="${action}"${args} ${attribute("title", title)}
    ${attribute("aria-pressed", isPressed?.toString())} ${Boolean(disabled) && "disabled"}>${label}</button>`;
}

export const actionLink = (action, label, options) =>
  actionButton(action, label, { ...options, look: "link" });

export function primaryButton(action, label, options) {
  return actionButton(action, label, { ...options, look: "btn primary" });
}

// A button that acts on its second click, and reads `question` until then.
export function confirmButton(action, label, { token, question, look = "icon", title, id }) {
  const asking = state.confirming === token;
  const options = { look: asking ? `${look} confirming` : look, title, data: { id, confirm: token } };
  return actionButton(action, asking ? question : label, options);
}

export function textField(key, field, { label, placeholder, maxLength, id, list }) {
  return html`<input type="text" data-field="${field}" value="${draft(key, field)}" autocomplete="off"
    aria-label="${label ?? placeholder}" ${attribute("placeholder", placeholder)}
    ${attribute("maxlength", maxLength)} ${attribute("id", id)} ${attribute("list", list)}>`;
}

export function textArea(key, field, { label, placeholder, rows, id }) {
  // The parser drops a line break that follows the tag, so the draft's own first one needs a stand-in.
  return html`<textarea data-field="${field}" rows="${rows}" aria-label="${label}" placeholder="${placeholder}"
    ${attribute("id", id)}>\n${draft(key, field)}</textarea>`;
}

// `options` are pairs of a value and its text.
export function selectField(key, field, label, options) {
  const option = ([value, text]) =>
    html`<option value="${value}" ${value === draft(key, field) && "selected"}>${text}</option>`;
  return html`<select data-field="${field}" aria-label="${label}">${options.map(option)}</select>`;
}

export function fieldControl(field) {
  return $(`${state.page === null ? "#project-notes" : "#page"} [data-field="${field}"]`);
}

// Once the next redraw has drawn it.
export const focusField = (field) => render(() => fieldControl(field)?.focus());

export function card(name, title, content) {
  return html`<section id="sec-${name}" class="card"><h3 class="section-title">${title}</h3>${content}</section>`;
}

export function errorBox(key) {
  const error = state.researchError;
  return error?.key === key && html`<p class="research-error r-error" role="alert">${error.message}</p>`;
}

export function copyLabel(key, thread) {
  return state.copied?.what === within(key, thread) ? state.copied.notice : "Copy as Markdown";
}

export const runningDot = (title) => html`<span class="dot running" ${attribute("title", title)}></span>`;

export function unreadMark(key, topic) {
  const mark = html`<span class="nav-new" title="New posts from research agents">new</span>`;
  return isUnread(researchOf(key), topic) && mark;
}

export function topicLink(topic, label, title) {
  return html`<button type="button" class="link topic-link" data-tab="topic" data-topic="${topic.id}"
    ${attribute("title", title)}>${label}</button>`;
}

export function originLink(key, topicId) {
  const topic = topicById(key, topicId);
  return topic && topicLink(topic, `in ${topic.name}`, `Raised in ${topic.name}`);
}

export function byline(author, seconds) {
  return author && author !== "you" ? `${authorName(author)} · ${day(seconds)}` : day(seconds);
}

export function severityLabel(severity) {
  return html`<span class="sev ${knownClass(severity, SEVERITIES)}">${severity}</span>`;
}

export const formatLabel = (text) => html`<span class="format">${text}</span>`;

export function fileButton({ id, name }, { look = "link", label = name } = {}) {
  return actionButton("openfile", label, { look, title: `Open ${name}`, data: { id } });
}

export const fileEntry = (file) => [formatLabel(fileFormat(file.name)), fileButton(file)];

export function linkEntry({ url, label }) {
  return html`${formatLabel("LINK")}<button type="button" class="link" data-url="${url}" title="${url}">${label || url}</button>`;
}
