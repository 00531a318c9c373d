// The main column of a home's Overview: where the research stands, then the listing's photo and words.

import { goingRun, runThread } from "../agents/run.js";
import { failedRun, waitingRequests } from "../agents/run-view.js";
import { photoSrc } from "../core/shell.js";
import { authorName, state } from "../core/state.js";
import { composer } from "../research/composer.js";
import { card, errorBox, runningDot, topicLink, unreadMark } from "../research/controls.js";
import { findingsPanel } from "../research/findings.js";
import { itemsPanel } from "../research/open-items.js";
import { inTopic, isResearched, researchOf, threadsOf, topicById } from "../research/record.js";
import { day, homeAddress, oneLine, shorten } from "../text/format.js";
import { html } from "../text/html.js";
import { definitions, isRecord, plainValue } from "./facts.js";

const SNIPPET_LENGTH = 160;

// A run is started from here, and would stand still unnoticed if what it asks showed only in its topic.
function runLine(key, run) {
  const topic = topicById(key, runThread(key, run));
  return html`<div class="run-line card">
    ${runningDot()}<span class="run-status">${run.agent}: ${run.status}</span>
    ${topic && topicLink(topic, `Watch in ${topic.name} →`)}
  </div>
  ${waitingRequests(run)}`;
}

function researchState(key) {
  const run = goingRun(key);
  if (run) return runLine(key, run);
  if (!isResearched(researchOf(key)) && state.agents.length > 0) return composer(key);
  // The line of a run that failed must not just go, as that of a finished one does.
  const lastRun = state.runs.get(key);
  return lastRun?.error && failedRun(lastRun);
}

function snippet(markdown) {
  return shorten(oneLine(markdown.replace(/^#+/gm, "").replace(/[*_`>|]/g, "")), SNIPPET_LENGTH);
}

function topicSummary(key, topic) {
  const posts = inTopic(researchOf(key).notes, topic).sort(
    (one, other) => one.created_at - other.created_at || one.id - other.id,
  );
  const last = posts.at(-1);
  return html`<button type="button" class="topic-summary" data-tab="topic" data-topic="${topic.id}">
    <span class="topic-line">
      <b>${topic.name}</b>${unreadMark(key, topic)}
      ${last && html`<span class="meta">${authorName(last.author)} · ${day(last.created_at)}</span>`}
    </span>
    <span class="snippet muted">${last ? snippet(last.body) : "No posts yet"}</span>
  </button>`;
}

function topicsPanel(key) {
  const topics = [...threadsOf(key)].sort((one, other) => other.updated_at - one.updated_at);
  const none = html`<p class="muted">What you're working on for this home: a showing, a remodel idea, an offer. Each
    topic is a thread of your posts and research agents' replies.</p>`;
  return html`${topics.length > 0 ? topics.map((topic) => topicSummary(key, topic)) : none}
    <div class="panel-links"><button type="button" class="link" data-tab="new">+ New topic</button></div>`;
}

function photo(listing) {
  if (!listing.photo_url) return "";
  return html`<img class="page-photo" src="${photoSrc(listing.photo_url)}" data-fallback="${listing.photo_url}"
    alt="${homeAddress(listing)}" referrerpolicy="no-referrer">`;
}

function about(listing) {
  const { remarks, redfin_description, highlights } = listing.details;
  const description = remarks || redfin_description;
  const entries = isRecord(highlights) ? Object.entries(highlights) : [];
  const parts = [
    listing.title &&
      listing.title !== homeAddress(listing) &&
      html`<p class="page-lede">${listing.title}</p>`,
    description && html`<p class="page-remarks">${plainValue(description)}</p>`,
    entries.length > 0 && definitions(entries.map(([name, value]) => [name, plainValue(value)])),
  ].filter(Boolean);
  return parts.length > 0 && card("about", "About", parts);
}

export function overview({ key, listing }) {
  return html`<div class="ov-summary research" data-key="${key}">
      ${researchState(key)}
      ${card("findings", "Concerns & findings", findingsPanel(key))}
      ${card("topics", "Topics", topicsPanel(key))}
      ${card("items", "Open items", itemsPanel(key, null))}
      ${errorBox(key)}
    </div>
    ${photo(listing)}${about(listing)}`;
}
