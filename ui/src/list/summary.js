// What the list says about itself: how many homes show, why none does, and which sources had trouble.

import { notesKey, projectName, state } from "../core/state.js";
import { counted, joinPresent } from "../text/format.js";
import { html } from "../text/html.js";

const sourceStates = () => (state.view === "results" ? [...state.results.status.values()] : []);

export const runningSources = () => sourceStates().filter((source) => source.running).length;

export function summaryText({ shown, total, passed }) {
  const running = runningSources();
  if (total === 0) return running > 0 ? "Searching…" : "";
  const homes = shown === total ? counted(total, "home") : `${shown} of ${counted(total, "home")}`;
  const parts = [
    state.view === "tracked" ? `${homes} in ${projectName()}` : homes,
    passed && `${passed} passed hidden`,
    running && `waiting on ${counted(running, "source")}`,
  ];
  return joinPresent(parts, " · ");
}

export function emptyText({ total, passed }) {
  if (total > 0) {
    return passed === total
      ? "Every home here is marked Passed. Uncheck Hide passed to see them."
      : "No listings match this filter. Try another term or clear the filter.";
  }
  if (state.view === "tracked") {
    // The project's notes arrive with its homes: until then, nobody knows that there are none.
    if (!state.research.has(notesKey())) return "";
    return `No homes in ${projectName()} yet. Add one above (by its link or address), or find some in Search.`;
  }
  if (runningSources() > 0) return "Searching your sources… Results will appear as they arrive.";
  if (state.results.searchId > 0) return "No matches. Try broadening your filters or check source status.";
  return "Find your next home. Set a location or a few filters above, then search your sources.";
}

export function sourceProblems() {
  const line = (kind, name, text) =>
    html`<li class="${kind}"><span class="dot ${kind}"></span><span><b>${name}:</b> ${text}</span></li>`;
  const lines = sourceStates().map(({ name, error, warnings = [] }) => [
    error != null && line("err", name, error),
    warnings.map((warning) => line("warn", name, warning)),
  ]);
  return html`${lines}`;
}
