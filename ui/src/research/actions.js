// From a button of a research block to its action.

import { AGENT_ACTIONS } from "../agents/actions.js";
import { openReport } from "../agents/report.js";
import { render } from "../core/redraw.js";
import { state } from "../core/state.js";
import { fetchListingDetails } from "../list/search.js";
import { addToProject } from "../projects/tracked.js";
import { openWelcome } from "../settings/welcome.js";
import { RECORD_ACTIONS } from "./record-actions.js";
import { TOPIC_ACTIONS } from "./topic-actions.js";
import { showingErrors } from "./writes.js";

// An action gets its element's data attributes, with `key`, `id`, `thread` and the `element` itself.
const ACTIONS = {
  ...RECORD_ACTIONS,
  ...TOPIC_ACTIONS,
  ...AGENT_ACTIONS,
  "add-to-project": ({ key, element }) => addToProject(key, element),
  details: ({ key, source }) => fetchListingDetails(key, source),
  "read-report": ({ key, id }) => openReport(key, id),
  "open-settings": openWelcome,
};

// The actions waiting for their reply: a double click must not post twice.
const underway = new Set();

// The home and the topic that an element belongs to.
export function placeOf(element) {
  const thread = element.closest("[data-thread]")?.dataset.thread;
  return { key: element.closest("[data-key]").dataset.key, thread: thread ? Number(thread) : null };
}

export async function researchAction(action, element) {
  const context = { ...element.dataset, ...placeOf(element), id: Number(element.dataset.id) };
  const asksFirst = context.confirm !== undefined && context.confirm !== state.confirming;
  state.confirming = asksFirst ? context.confirm : null;
  state.researchError = null;
  render();
  const signature = JSON.stringify([action, context]);
  if (asksFirst || underway.has(signature)) return;
  underway.add(signature);
  await showingErrors(context.key, () => ACTIONS[action]({ ...context, element }));
  underway.delete(signature);
}

// The row of a click table for every region that holds research blocks.
export const ACTION_CLICKS = { "[data-act]": (element) => researchAction(element.dataset.act, element) };
