// Following the research runs: which agents there are, and what the native side reports of their work.

import { render, renderSoon } from "../core/redraw.js";
import { invoke, listen } from "../core/shell.js";
import { state } from "../core/state.js";
import { loadTracked } from "../projects/tracked.js";
import { researchOf } from "../research/record.js";
import { applyEvent, newRun } from "./run.js";

// Events that come in bursts and need no answer from the user.
const STREAMED = ["status", "message", "thought", "tool", "plan"];

// A run started before the page was loaded is first heard of through its events.
function runOf(key) {
  if (!state.runs.has(key)) state.runs.set(key, newRun("Agent"));
  return state.runs.get(key);
}

function takeEvent({ key, event }) {
  applyEvent(runOf(key), event);
  if (event.type === "research") state.research.set(key, event.research);
  if (STREAMED.includes(event.type)) renderSoon();
  else render();
}

function takeEnd({ key, error, stop_reason, thread, research }) {
  const run = runOf(key);
  Object.assign(run, { done: true, error, stop_reason, browser: null, thread: thread ?? run.thread });
  run.perms.clear();
  run.browses.clear();
  if (research) {
    // The record may have been reloaded while the run went, with some of its links in it already.
    run.links = Math.max(0, research.links.length - (run.linksAtStart ?? researchOf(key).links.length));
    state.research.set(key, research);
  }
  render();
  loadTracked();
}

export async function loadAgents() {
  try {
    const { agents, running } = await invoke("list_agents");
    state.allAgents = agents;
    for (const { key, thread } of running) {
      // Its record may be there already: the requests that wait are sent again before this reply.
      const run = runOf(key);
      if (run.status === newRun("Agent").status) run.status = "Researching…";
      run.thread ??= thread;
    }
  } catch (error) {
    console.error("agents.json:", error);
    state.allAgents = [];
  }
  state.agents = state.allAgents.filter((agent) => agent.installed);
  render();
}

export function startRuns() {
  listen({ "research-event": takeEvent, "research-done": takeEnd });
}
