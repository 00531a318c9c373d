// The card that starts research on a home, shows it going, and tells how it ended.

import { agentLabel, goingRun, runThread } from "../agents/run.js";
import { agentPicker, failedRun, runView } from "../agents/run-view.js";
import { state } from "../core/state.js";
import { counted } from "../text/format.js";
import { html, withMark } from "../text/html.js";
import { actionLink, primaryButton, runningDot, textField, topicLink } from "./controls.js";
import { isResearched, openItemsOf, researchOf, researchTopic, roleOf, topicById } from "./record.js";

const SCOPES = {
  buying: "Records, permits, zoning, hazards, and the HOA.",
  selling: "What a buyer's research would turn up: records, permits, zoning, hazards, and the HOA.",
};

function postsElsewhere(key, run) {
  const thread = runThread(key, run);
  return thread !== null && thread !== researchTopic(key)?.id;
}

function connectOffer() {
  return html`<div class="composer-line">
    <span class="hint">Connect an AI to research this home. It uses the Claude or ChatGPT plan you already pay for.</span>
    ${primaryButton("open-settings", "Connect an AI…")}
  </div>`;
}

function progress(key, run) {
  if (!postsElsewhere(key, run)) return runView(run);
  const topic = topicById(key, run.thread);
  const where = topic ? topicLink(topic, topic.name) : "another topic";
  return html`<p class="elsewhere">${runningDot()} ${run.agent} is working in ${withMark(where, ".")} Research can start when it's done.</p>`;
}

function followUpLine(research) {
  const open = openItemsOf(research).length;
  const subject = open > 0 ? `the ${counted(open, "open item")}` : "open questions";
  return html`${primaryButton("follow-up", "Follow up")}
    <span class="hint">Works on ${subject} and what's changed, without redoing earlier research. Posts here, in
      Due diligence.</span>
    ${actionLink("research", "Research again from scratch", { title: "Research everything from the start" })}`;
}

function firstResearchLine(key) {
  return html`${primaryButton("research", "Research this home")}
    <span class="hint">${SCOPES[roleOf(key)]} Its report is posted in Due diligence; findings, questions, and
      documents it finds are saved to this home.</span>`;
}

function outcome(key, run) {
  if (run.error) return failedRun(run);
  if (run.stop_reason === "cancelled") return html`<p class="run-outcome muted">Stopped.</p>`;
  const where = postsElsewhere(key, run) ? "in its topic" : "in Due diligence";
  const links = run.links > 0 && `, with ${counted(run.links, "new link")}`;
  return html`<p class="run-outcome good">${run.agent} finished: its report is posted ${where}${links}.</p>`;
}

function offer(key) {
  const research = researchOf(key);
  const researched = isResearched(research);
  const placeholder = researched
    ? "Anything in particular this time? (optional)"
    : "Anything specific to look into? (optional)";
  const lastRun = state.runs.get(key);
  return html`<div class="composer-ask">
      ${agentPicker(key) || html`<b>${agentLabel(key)}</b>`}${textField(key, "ask", { placeholder })}
    </div>
    <div class="composer-line">${researched ? followUpLine(research) : firstResearchLine(key)}</div>
    ${lastRun && outcome(key, lastRun)}`;
}

function content(key) {
  // A run that goes must stay in reach, even when agents.json can no longer be read.
  const run = goingRun(key);
  if (run) return progress(key, run);
  return state.agents.length > 0 ? offer(key) : connectOffer();
}

export const composer = (key) => html`<div class="composer-card">${content(key)}</div>`;
