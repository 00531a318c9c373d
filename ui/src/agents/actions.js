// The actions that start, steer and stop a research run.

import { $ } from "../core/dom.js";
import { render } from "../core/redraw.js";
import { invoke, invokeQuietly } from "../core/shell.js";
import { state } from "../core/state.js";
import { loadTracked } from "../projects/tracked.js";
import { draft, hasUnsentPost, setDraft } from "../research/drafts.js";
import { researchOf, topicById } from "../research/record.js";
import { firstPostOf } from "../research/starting-points.js";
import { sendPost, showError, write } from "../research/writes.js";
import { firstCharacters } from "../text/format.js";
import { agentLabel, chosenAgent, goingRun, newRun } from "./run.js";

const LONGEST_ASK = 500;

// Resolves with whether the run was accepted. `thread` is the topic it will post in, when known.
async function startRun(key, thread, { ask = null, followUp = false, question = null, reply = null }) {
  if (goingRun(key)) return false;
  // The record comes first: the run's events can arrive before the command's reply.
  const run = { ...newRun(agentLabel(key)), question, thread, linksAtStart: researchOf(key).links.length };
  state.runs.set(key, run);
  render(
    () =>
      reply === null && $("#page .composer-card")?.scrollIntoView({ block: "nearest", behavior: "smooth" }),
  );
  try {
    await invoke("start_research", { key, agentId: chosenAgent(key)?.id, question, reply, ask, followUp });
  } catch (error) {
    Object.assign(run, { done: true, refused: true, error });
    return false;
  }
  loadTracked();
  return true;
}

async function research(key, { followUp }) {
  if (await startRun(key, null, { ask: draft(key, "ask").trim() || null, followUp }))
    setDraft(key, "ask", "");
}

function lookIntoQuestion({ key, id }) {
  const question = researchOf(key).questions.find((item) => item.id === id);
  return startRun(key, question?.thread_id ?? null, { question: id });
}

export function replyIn(key, thread, { body, files }) {
  const ask = firstCharacters(body || files.map((file) => file.name).join(", "), LONGEST_ASK);
  return startRun(key, thread, { reply: thread, ask });
}

async function askInTopic({ key, thread }) {
  if (hasUnsentPost(key, thread)) await replyIn(key, thread, await sendPost(key, thread));
  else showError(key, `Write what you'd like ${agentLabel(key)} to look into, then ask.`);
}

async function askFirstPost({ key, thread }) {
  const body = firstPostOf(topicById(key, thread).kind);
  await write(key, "add_post", { key, body, thread, paths: [] });
  await replyIn(key, thread, { body, files: [] });
}

// A failure of the steering commands means that the run or its request has ended, which its events tell.
function stopRun({ key }) {
  state.runs.get(key).status = "Stopping…";
  invokeQuietly("cancel_research", { key });
}

function answerPermission({ key, request, option = null }) {
  state.runs.get(key).perms.delete(request);
  invokeQuietly("answer_permission", { key, request, option });
}

function answerBrowse({ key, request }, { done }) {
  state.runs.get(key).browses.delete(request);
  invokeQuietly("answer_browse", { request, done });
}

export const AGENT_ACTIONS = {
  research: ({ key }) => research(key, { followUp: false }),
  "follow-up": ({ key }) => research(key, { followUp: true }),
  "ask-ai": lookIntoQuestion,
  "ask-topic": askInTopic,
  "topic-start": askFirstPost,
  "stop-research": stopRun,
  perm: answerPermission,
  "browse-done": (context) => answerBrowse(context, { done: true }),
  "browse-skip": (context) => answerBrowse(context, { done: false }),
  "browse-show": ({ request }) => invokeQuietly("show_browse", { request }),
  "dismiss-run": ({ key }) => state.runs.delete(key),
};
