// Small records for the tests of the page's logic, and a fresh client state for each test.

import { state } from "../../ui/src/core/state.js";
import { researchOf } from "../../ui/src/research/record.js";

const INITIAL = structuredClone(state);

export function resetState(fields = {}) {
  Object.assign(state, structuredClone(INITIAL), fields);
}

export function setResearch(key, fields) {
  state.research.set(key, { ...researchOf(key), ...fields });
}

/** One source's answer, from listings by home key. */
export function outcome(source, listings, row = {}) {
  const rows = Object.entries(listings).map(([key, listing]) => ({ key, listing, first_seen: 1, ...row }));
  return { source_id: source, source_name: source, rows };
}

/** What the user would read of some markup, with a space for each tag. */
export function textOf(markup) {
  const untagged = String(markup).replace(/<[^>]*>/g, " ");
  return untagged.replaceAll("&#39;", "'").replace(/\s+/g, " ").trim();
}
