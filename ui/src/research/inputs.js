// Typing into the research fields: every change is kept as a draft, and Enter performs the field's action.

import { on } from "../core/dom.js";
import { markEdited } from "../core/draw.js";
import { render } from "../core/redraw.js";
import { notesKey } from "../core/state.js";
import { placeOf, researchAction } from "./actions.js";
import { draft, setDraft } from "./drafts.js";
import { isResearched, researchOf } from "./record.js";

export const RESEARCH_REGIONS = "#page, #project-notes";

// Fields whose text changes what is drawn around them.
const REDRAWING_FIELDS = ["itemkind", "agent", "libq"];

const ENTER_ACTIONS = {
  tag: () => "tag",
  url: () => "link",
  label: () => "link",
  question: () => "add-q",
  who: () => "add-q",
  answer: () => "answer-q",
  source: () => "answer-q",
  rename: () => "topic-rename-save",
  ask: (key) => (isResearched(researchOf(key)) ? "follow-up" : "research"),
  topicname: (key) => (key === notesKey() ? "note-topic-new" : "new-topic"),
  topicfirst: () => "new-topic",
  post: () => "post",
};

const isBlank = (text) => text.trim() === "";

function keepDraft({ target }) {
  const { field } = target.dataset;
  if (!field) return;
  const { key } = placeOf(target);
  const blankChanged = isBlank(draft(key, field)) !== isBlank(target.value);
  setDraft(key, field, target.value);
  markEdited(target);
  if (REDRAWING_FIELDS.includes(field) || (field === "topicfirst" && blankChanged)) render();
}

function actOnEnter(event) {
  const { target } = event;
  const { field } = target.dataset;
  if (event.key !== "Enter" || event.isComposing || !field) return;
  if (target.matches("textarea") && !event.ctrlKey && !event.metaKey) return;
  const action = ENTER_ACTIONS[field.split(":")[0]]?.(placeOf(target).key);
  if (!action) return;
  event.preventDefault();
  // The button beside the field carries the action's arguments.
  researchAction(action, target.closest(".r-add")?.querySelector(`[data-act="${action}"]`) ?? target);
}

export function startResearchInputs() {
  on(RESEARCH_REGIONS, "input", keepDraft);
  on(RESEARCH_REGIONS, "keydown", actOnEnter);
}
