// A run as it goes: its status, what it asks of the user, its plan, its tool calls and its latest words.

import { state } from "../core/state.js";
import { actionButton, actionLink, primaryButton, runningDot, selectField } from "../research/controls.js";
import { lastCharacters } from "../text/format.js";
import { html, knownClass } from "../text/html.js";

const TOOLS_SHOWN = 6;
const TEXT_SHOWN = 280;
const STEP_STATUSES = ["pending", "in_progress", "completed", "failed"];

const TOOL_MARKS = new Map([
  ["completed", "✓"],
  ["failed", "✗"],
]);

const PERMISSION_VERBS = new Map([
  ["execute", "run a command"],
  ["edit", "edit a file"],
  ["delete", "delete a file"],
  ["move", "move a file"],
  ["fetch", "fetch a web page"],
]);

// The title serves unless it is missing, too long, or only repeats the detail shown below it.
export function permissionWhat({ kind, title, detail }) {
  const verb = PERMISSION_VERBS.get(kind);
  const titleSaysLittle = detail.startsWith(title.slice(0, 20)) || title.length > 80;
  return `${verb && titleSaysLittle ? verb : title}:`;
}

function permissionRequest(agent, permission) {
  const { request, detail, options } = permission;
  const button = ({ id, name, kind }) =>
    (kind === "allow_once" ? primaryButton : actionButton)("perm", name, { data: { request, option: id } });
  const canReject = options.some(({ kind }) => kind.startsWith("reject"));
  return html`<div class="agent-perm" role="alert" data-request="${request}">
    <b class="agent-perm-title">${agent} wants to ${permissionWhat(permission)}</b>
    ${detail && html`<code>${detail}</code>`}
    <div class="form-buttons">${options.map(button)}${!canReject && actionButton("perm", "Deny", { data: { request } })}</div>
  </div>`;
}

function browseRequest(agent, { request, ask, url }) {
  const data = { request };
  return html`<div class="agent-perm agent-browse" role="alert" data-request="${request}">
    <p><b>${agent} needs you in its browser window:</b> ${ask}</p>
    ${url && html`<code>${url}</code>`}
    <p class="muted">Click Done when that's taken care of. ${agent} carries on from the page the window shows.</p>
    <div class="form-buttons">
      ${primaryButton("browse-done", "Done", { data })}${actionButton("browse-show", "Show window", { data })}
      ${actionButton("browse-skip", "Skip", { data })}
    </div>
  </div>`;
}

export function waitingRequests({ agent, perms, browses }) {
  return html`${[...perms.values()].map((permission) => permissionRequest(agent, permission))}
    ${[...browses.values()].map((browse) => browseRequest(agent, browse))}`;
}

function planStep({ content, status }) {
  return html`<li class="${knownClass(status, STEP_STATUSES)}">${content}</li>`;
}

function toolCall({ title, kind, status }) {
  return html`<li class="${knownClass(status, STEP_STATUSES)}">
    <span class="tool-mark">${TOOL_MARKS.get(status) ?? "…"}</span><span class="tool-name">${title || kind || "tool"}</span>
  </li>`;
}

export function runView(run) {
  const { agent, status, browser, plan, tools, text } = run;
  const browserLink = {
    title: `The page ${agent} is using. You can click around in it too.`,
    data: { request: browser },
  };
  const latestTools = [...tools.values()].slice(-TOOLS_SHOWN);
  return html`<div class="agent-run">
    <div class="agent-head">
      ${runningDot()}<span class="run-status">${status}</span>
      ${browser && actionLink("browse-show", "Show browser", browserLink)}${actionLink("stop-research", "Stop")}
    </div>
    ${waitingRequests(run)}
    ${plan.length > 0 && html`<ol class="agent-plan">${plan.map(planStep)}</ol>`}
    ${latestTools.length > 0 && html`<ul class="agent-tools">${latestTools.map(toolCall)}</ul>`}
    ${text.trim() && html`<p class="agent-text">${lastCharacters(text.trim(), TEXT_SHOWN)}</p>`}
  </div>`;
}

export function failedRun({ error }) {
  return html`<p class="run-error r-error" role="alert"><span>${error}</span>${actionLink("dismiss-run", "Dismiss")}</p>`;
}

// A run that could not start leaves no line in its topic, so its error shows there instead.
export function refusedRun(key) {
  const run = state.runs.get(key);
  return run?.refused && failedRun(run);
}

export function agentPicker(key) {
  const options = state.agents.map(({ id, name }) => [id, name]);
  return options.length > 1 && selectField(key, "agent", "Research agent", options);
}
