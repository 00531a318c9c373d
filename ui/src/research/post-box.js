// The box in which a post is written, and the files that wait to go with it.

import { agentLabel, goingRun, runThread } from "../agents/run.js";
import { agentPicker } from "../agents/run-view.js";
import { state } from "../core/state.js";
import { fileFormat } from "../text/format.js";
import { html } from "../text/html.js";
import { actionButton, actionLink, formatLabel, primaryButton, textArea } from "./controls.js";
import { pendingOf, postField } from "./drafts.js";

function pendingList(key, slot) {
  const entry = ({ name }, index) => {
    const remove = actionButton("pend-remove", "×", {
      look: "icon",
      title: `Don't attach ${name}`,
      data: { slot, index },
    });
    return html`<li>${formatLabel(fileFormat(name))}<span class="file-name">${name}</span>${remove}</li>`;
  };
  const files = pendingOf(key, slot);
  return files.length > 0 && html`<ul class="pending-files">${files.map(entry)}</ul>`;
}

export function attachLine(key, slot, hint) {
  return html`${pendingList(key, slot)}
    <div class="attach-line">
      ${actionLink("pend-attach", "Attach files…", { data: { slot } })}<span class="hint">${hint}</span>
    </div>`;
}

export const busyTitle = (run) => `${run.agent} is already working on this home`;

function askButton(key, topic) {
  const run = goingRun(key);
  const title = run && busyTitle(run) + (runThread(key, run) === topic.id ? "" : " in another topic");
  const options = { disabled: run, title, data: { thread: topic.id } };
  return [agentPicker(key), primaryButton("ask-topic", `Ask ${agentLabel(key)}`, options)];
}

export function postComposer(key, topic) {
  const placeholder = `Post to ${topic.name}: a thought, what you saw, a quote you got, or a question for ${agentLabel(key)}. Markdown works.`;
  const hint =
    "Or paste a screenshot, or drop files here: mockups, renderings, quotes. Ctrl+Enter posts. Select text in a post to quote it or make it a concern, question, or to-do.";
  return html`<div class="post-composer">
    ${textArea(key, postField(topic.id), { label: `Post to ${topic.name}`, placeholder, rows: 3 })}
    ${attachLine(key, topic.id, hint)}
    <div class="post-buttons">${actionButton("post", "Post")}${state.agents.length > 0 && askButton(key, topic)}</div>
  </div>`;
}
