// Which homes the list holds, and which of them show in what order.

import { sourceName, state } from "../core/state.js";
import { researchOf } from "../research/record.js";
import { joinPresent } from "../text/format.js";
import { columnFor } from "./columns.js";
import { compare, copyListing, makeOffer, merge } from "./merge.js";

let built = {};

// The project's homes by key. Merged again only when the homes or the sources' names were reloaded.
function trackedItems() {
  const { tracked, sources } = state;
  if (built.tracked === tracked && built.sources === sources) return built.items;
  built = { tracked, sources, items: new Map() };
  for (const { key, first_seen, snapshots } of tracked) {
    for (const snapshot of snapshots) {
      const row = { ...snapshot, key, first_seen: first_seen ?? snapshot.seen_at, is_new: false };
      merge(built, { source_id: snapshot.source, source_name: sourceName(snapshot.source), rows: [row] });
    }
  }
  return built.items;
}

function goneItem(gone) {
  const listing = { ...copyListing(gone.listing), price: gone.price, status: "off_market" };
  const offers = gone.sources.map((id) => makeOffer(id, sourceName(id), { listing }));
  return { key: gone.key, listing, offers, is_new: false, first_seen: 0, gone };
}

export function allItems() {
  if (state.view !== "results") return [...trackedItems().values()];
  const { items } = state.results;
  const gone = state.watch?.gone.filter((home) => !items.has(home.key)) ?? [];
  return [...items.values(), ...gone.map(goneItem)];
}

export const trackedItem = (key) => trackedItems().get(key);
export const itemFor = (key) => allItems().find((item) => item.key === key) ?? trackedItem(key);

// The open home stays, so that marking it passed does not drop it from Prev and Next.
export function isHiddenAsPassed({ key }) {
  return state.hidePassed && key !== state.page && researchOf(key).stage === "passed";
}

function searchableText({ key, listing, offers }) {
  const { title, address, city, zip, property_type, status, broker } = listing;
  const { stage, role, tags, threads, notes, links } = researchOf(key);
  const texts = [
    [title, address, city, zip, property_type, status, broker],
    offers.map((offer) => offer.sourceName),
    [stage, role === "selling" && "selling my home"],
    tags,
    threads.map((topic) => topic.name),
    notes.map((post) => post.body),
    links.map((link) => link.label),
  ];
  return joinPresent(texts.flat(), " ").toLowerCase();
}

function filtered(items) {
  const terms = state.filter.toLowerCase().split(/\s+/).filter(Boolean);
  if (terms.length === 0) return items;
  return items.filter((item) => {
    const text = searchableText(item);
    return terms.every((term) => text.includes(term));
  });
}

function sorted(items) {
  const { key, descending } = state.results.sort;
  const { sortValue } = columnFor(key);
  return items
    .map((item) => ({ item, value: sortValue(item) }))
    .sort((one, other) => compare(one.value, other.value) * (descending ? -1 : 1))
    .map(({ item }) => item);
}

export function visibleItems() {
  const changesOnly = state.view === "results" && state.watch && state.changesOnly;
  const isWanted = (item) => !isHiddenAsPassed(item) && (!changesOnly || state.watch.changes.has(item.key));
  return sorted(filtered(allItems().filter(isWanted)));
}
