// Reading a home's research record. A project's notes are a record too, under the project's notes key.

import { notesKey, state } from "../core/state.js";
import { sameName } from "../text/format.js";

const NO_RESEARCH = {
  role: null,
  stage: null,
  projects: [],
  tags: [],
  threads: [],
  notes: [],
  links: [],
  files: [],
  findings: [],
  questions: [],
  runs: [],
};

export const researchOf = (key) => state.research.get(key) ?? NO_RESEARCH;
export const roleOf = (key) => (researchOf(key).role === "selling" ? "selling" : "buying");

export const threadsOf = (key) => researchOf(key).threads;
export const topicById = (key, id) => threadsOf(key).find((topic) => topic.id === id);
export const topicNamed = (key, name) => threadsOf(key).find((topic) => sameName(topic.name, name));
export const researchTopic = (key) => threadsOf(key).find((topic) => topic.kind === "research");
export const shownNotesTopic = () => topicNamed(notesKey(), state.noteTopic) ?? threadsOf(notesKey())[0];
export const inTopic = (records, topic) => records.filter((record) => record.thread_id === topic.id);

export const isByAgent = (post) => post.author !== "you";
export const isResearched = (research) => research.runs.length > 0 || research.notes.some(isByAgent);

export function isUnread(research, topic) {
  return inTopic(research.notes, topic).some((post) => isByAgent(post) && post.created_at > topic.seen_at);
}

export const isConcern = ({ dismissed, severity }) =>
  !dismissed && (severity === "high" || severity === "medium");
export const concernsOf = (research) => research.findings.filter(isConcern);

export const isTodo = (item) => item.kind === "todo";
export const isOpen = (item) => item.status === "open";
export const openItemsOf = (research) => research.questions.filter(isOpen);

export const latestFirst = (one, other) => other.updated_at - one.updated_at;
