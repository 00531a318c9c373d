// The form that starts a new topic on a home.

import { agentLabel, goingRun } from "../agents/run.js";
import { state } from "../core/state.js";
import { html } from "../text/html.js";
import { actionButton, errorBox, primaryButton, textArea, textField } from "./controls.js";
import { hasUnsentPost, NEW_TOPIC, postField } from "./drafts.js";
import { attachLine, busyTitle } from "./post-box.js";
import { roleOf } from "./record.js";
import { TOPIC_TEMPLATES, templateOf } from "./starting-points.js";

const BLANK = {
  kind: null,
  name: "Blank",
  about: "Name it yourself: anything you're working on for this home.",
};

function startingPoint({ kind, name, about, ask }) {
  const label = html`<b>${name}</b><span class="muted">${about}</span>${ask && html`<small>Starts by asking an agent</small>`}`;
  return actionButton("topic-pick", label, {
    look: "start-card",
    isPressed: kind === state.newTopicKind,
    data: { kind },
  });
}

function askButton(key) {
  const run = goingRun(key);
  const blank = !hasUnsentPost(key, NEW_TOPIC) && "Write a first post for the agent to reply to";
  const obstacle = run ? busyTitle(run) : blank;
  return primaryButton("new-topic", `Start and ask ${agentLabel(key)}`, {
    disabled: obstacle,
    title: obstacle,
    data: { ask: 1 },
  });
}

export function newTopicTab(key) {
  const role = roleOf(key);
  const name = {
    id: "new-topic-name",
    label: "Name",
    maxLength: 60,
    placeholder: templateOf(state.newTopicKind)?.name ?? "e.g. Kitchen remodel, Second showing, Roof quotes",
  };
  const firstPost = {
    id: "new-topic-first",
    label: "First post (optional)",
    rows: 6,
    placeholder:
      "What you're thinking, what you saw, or what you'd like an agent to look into. Markdown works.",
  };
  return html`<div class="tab-new research" data-key="${key}">
    <h2>New topic</h2>
    <p class="tab-intro muted">Something you're working on for this home${role === "selling" && ", while getting it ready to sell"}.
      It's a thread of your posts and research agents' replies; what's raised in it shows on the Overview.</p>
    <h3 class="section-title">Start from</h3>
    <div class="start-cards">${[...TOPIC_TEMPLATES[role], BLANK].map(startingPoint)}</div>
    <label class="section-title" for="${name.id}">${name.label}</label>
    ${textField(key, "topicname", name)}
    <label class="section-title" for="${firstPost.id}">${firstPost.label}</label>
    ${textArea(key, postField(NEW_TOPIC), firstPost)}
    ${attachLine(key, NEW_TOPIC, "or paste a screenshot, or drop files here: mockups, renderings, a quote.")}
    <div class="form-buttons">
      ${actionButton("new-topic", "Start topic")}${state.agents.length > 0 && askButton(key)}
      <button type="button" class="link" data-tab="overview">Cancel</button>
    </div>
    ${errorBox(key)}
  </div>`;
}
