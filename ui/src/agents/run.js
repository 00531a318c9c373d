// The page's picture of a research run, and how each progress event changes it.

import { state } from "../core/state.js";
import { draft } from "../research/drafts.js";
import { researchTopic } from "../research/record.js";

const TEXT_KEPT = 2000;

export function newRun(agent) {
  return {
    agent,
    status: `Starting ${agent}…`,
    tools: new Map(),
    plan: [],
    perms: new Map(),
    browses: new Map(),
    text: "",
    done: false,
    error: null,
  };
}

export function goingRun(key) {
  const run = state.runs.get(key);
  return run?.done ? undefined : run;
}

// The id of the topic that a run posts in, or null while that is not known.
export const runThread = (key, run) => run.thread ?? researchTopic(key)?.id ?? null;

export const chosenAgent = (key) =>
  state.agents.find(({ id }) => id === draft(key, "agent")) ?? state.agents[0];

export function agentLabel(key) {
  const agent = chosenAgent(key);
  return agent ? agent.name || agent.id : "an agent";
}

function noteToolCall(run, { id, title, kind, status }) {
  const known = run.tools.get(id) ?? {};
  run.tools.set(id, {
    title: title ?? known.title,
    kind: kind ?? known.kind,
    status: status ?? known.status,
  });
  run.text = "";
}

const CHANGES = {
  status: (run, { text }) => Object.assign(run, { status: text }),
  message: (run, { text }) => Object.assign(run, { text: (run.text + text).slice(-TEXT_KEPT) }),
  tool: noteToolCall,
  plan: (run, { entries }) => Object.assign(run, { plan: entries }),
  permission: (run, event) => run.perms.set(event.request, event),
  permission_done: (run, { request }) => run.perms.delete(request),
  browse: (run, event) => run.browses.set(event.request, event),
  browse_done: (run, { request }) => run.browses.delete(request),
  browser: (run, { request }) => Object.assign(run, { browser: request }),
  browser_closed: (run, { request }) => run.browser === request && Object.assign(run, { browser: null }),
};

export function applyEvent(run, event) {
  CHANGES[event.type]?.(run, event);
}
