// The Notes view: topics about the project as a whole, kept like a home's under the project's notes key.

import { onClick } from "../core/dom.js";
import { draw } from "../core/draw.js";
import { render } from "../core/redraw.js";
import { currentProject, notesKey, state } from "../core/state.js";
import { ACTION_CLICKS } from "../research/actions.js";
import { actionButton, errorBox, textField, unreadMark } from "../research/controls.js";
import { shownNotesTopic, threadsOf, topicById } from "../research/record.js";
import { markSeenSoon, topicTab } from "../research/topic.js";
import { attribute, html } from "../text/html.js";

function topicButton(key, topic, shown) {
  return html`<button type="button" class="nav-sub nav-topic" data-note-topic="${topic.name}"
      ${attribute("aria-current", topic === shown && "page")}>
    <span class="nav-name">${topic.name}</span>${unreadMark(key, topic)}
  </button>`;
}

function notesNav(key, shown) {
  const name = { label: "New topic's name", placeholder: "New topic, e.g. Criteria", maxLength: 60 };
  return html`<nav class="notes-nav research" data-key="${key}" aria-label="The project's topics">
    <h3 class="section-title">Project notes</h3>
    ${threadsOf(key).map((topic) => topicButton(key, topic, shown))}
    <div class="r-add notes-new">${textField(key, "topicname", name)}${actionButton("note-topic-new", "Add")}</div>
  </nav>`;
}

function introduction(key) {
  const who = currentProject()?.side === "selling" ? "the sale needs" : "the buyer is looking for";
  return html`<p class="notes-intro muted">Notes about the project as a whole: what ${who}, a lender, an area, a
    comparison of its homes. Research agents read them when they research a home here, and you can ask one
    about the project itself. Start a topic on the left.</p>
    ${errorBox(key)}`;
}

export function renderNotes() {
  const key = notesKey();
  if (!state.research.has(key)) return draw("#project-notes", html`<p class="muted">Loading…</p>`);
  const topic = shownNotesTopic();
  const main = topic ? topicTab(key, topic) : introduction(key);
  draw("#project-notes", html`${notesNav(key, topic)}<div class="notes-main">${main}</div>`);
  if (topic) markSeenSoon(key, topic);
}

function showTopic(name) {
  state.noteTopic = name;
  render();
}

export function startNotes() {
  onClick("#project-notes", {
    "[data-note-topic]": (button) => showTopic(button.dataset.noteTopic),
    "[data-tab=topic]": (link) => showTopic(topicById(notesKey(), Number(link.dataset.topic))?.name),
    ...ACTION_CLICKS,
  });
}
