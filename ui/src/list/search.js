// Running a search, taking in each source's answer, and fetching one listing's details.

import { render } from "../core/redraw.js";
import { invoke, listen } from "../core/shell.js";
import { state, within } from "../core/state.js";
import { loadTracked } from "../projects/tracked.js";
import { itemFor } from "./items.js";
import { copyListing, merge, mergeListingData, sortOffers } from "./merge.js";

const isLatest = (searchId) => searchId === state.results.searchId;

function takeOutcome(outcome) {
  if (!isLatest(outcome.search_id)) return;
  const { source_id, source_name: name, error, warnings } = outcome;
  state.results.status.set(source_id, { name, running: false, error, warnings });
  if (error == null) merge(state.results, outcome);
  render();
}

// A source that a reload of the source list removed never answers.
function finishSearch(searchId) {
  if (!isLatest(searchId)) return;
  for (const [id, source] of state.results.status) if (source.running) state.results.status.delete(id);
  render();
}

// Resolves, when the search has ended, with whether it is still the latest one.
export async function runSearch(query, savedId) {
  const searchId = ++state.nextSearchId;
  const enabled = state.sources.filter((source) => source.enabled);
  const status = new Map(enabled.map(({ id, name }) => [id, { name, running: true }]));
  Object.assign(state.results, { searchId, query, items: new Map(), status });
  Object.assign(state, { view: "results", page: null });
  state.detailStatus.clear();
  render();
  try {
    await invoke("search", { searchId, query, savedId });
  } catch (error) {
    finishSearch(searchId);
    alert(`Search failed:\n\n${error}`);
  }
  return isLatest(searchId);
}

export async function fetchListingDetails(key, sourceId) {
  const item = itemFor(key);
  const offer = item?.offers.find((candidate) => candidate.sourceId === sourceId);
  if (!offer) return;
  const setStatus = (status) => {
    state.detailStatus.set(within(key, sourceId), status);
    render();
  };
  setStatus({ loading: true });
  try {
    const listing = await invoke("fetch_details", { sourceId, listing: offer.listing });
    Object.assign(offer, { listing: copyListing(listing), url: listing.url, price: listing.price });
    sortOffers(item);
    mergeListingData(item.listing, listing, { enriched: true });
    setStatus({ done: true });
    if (state.view === "tracked") await loadTracked();
  } catch (error) {
    setStatus({ error });
  }
}

export function startSearch() {
  listen({ "search-source": takeOutcome, "search-done": finishSearch });
}
