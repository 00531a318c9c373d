import assert from "node:assert/strict";
import { beforeEach, test } from "node:test";
import { state } from "../../ui/src/core/state.js";
import { homeBadges, priceCell } from "../../ui/src/list/badges.js";
import { visibleItems } from "../../ui/src/list/items.js";
import { merge, mergeListingData } from "../../ui/src/list/merge.js";
import { sameQuery, suggestName } from "../../ui/src/list/query.js";
import { emptyText, summaryText } from "../../ui/src/list/summary.js";
import { trackStatus } from "../../ui/src/list/track-bar.js";
import { changesText } from "../../ui/src/list/watch-bar.js";
import { outcome, resetState, setResearch, textOf } from "./fixtures.js";

const found = (...answer) => merge(state.results, outcome(...answer));
const shownKeys = () =>
  visibleItems()
    .map((item) => item.key)
    .join("");

beforeEach(() => resetState({ view: "results" }));

test("sources merge into one item: the first one's values, gaps filled, the lowest price first", () => {
  found("a", { x: { address: "1 Elm", city: "", price: null, details: { roof: "tin" } } }, { first_seen: 9 });
  found("b", { x: { address: "", city: "Bend", price: 500, details: { roof: "tile", heat: "gas" } } });
  found("c", { x: { price: 450 } }, { is_new: true, prev_price: 480 });
  found("b", { x: { price: 490 } }, { prev_price: 500 });

  const item = state.results.items.get("x");
  assert.deepEqual(
    item.offers.map(({ sourceId, price }) => `${sourceId} ${price}`),
    ["c 450", "b 490", "a null"],
  );
  assert.deepEqual([item.listing.address, item.listing.city], ["1 Elm", "Bend"]);
  assert.deepEqual(item.listing.details, { roof: "tin", heat: "gas" });
  assert.deepEqual([item.is_new, item.first_seen], [true, 1]);
  assert.equal(textOf(priceCell(item)), "$450 ↓ $30 from $480");
  assert.deepEqual(item.offers[2].listing.details, { roof: "tin" });
});

test("fetched details replace the photo and the details, and nothing else", () => {
  const listing = { address: "1 Elm", photo_url: "old", details: { roof: "tin", heat: "gas" } };
  mergeListingData(
    listing,
    { address: "One Elm", photo_url: "new", details: { roof: "tile" } },
    { enriched: true },
  );
  assert.deepEqual([listing.address, listing.photo_url], ["1 Elm", "new"]);
  assert.deepEqual(listing.details, { roof: "tile", heat: "gas" });
});

test("sorting puts missing values at their end and keeps equal ones in order", () => {
  found("s", { a: { beds: 3 }, b: { price: 9, beds: 3 }, c: {} });
  found("s", { d: { price: 5, beds: 2 } }, { first_seen: 7 });
  const cases = [
    ["price", false, "dbac"],
    ["price", true, "acbd"],
    ["beds", false, "cdab"],
    ["first_seen", false, "dabc"],
    ["unknown", false, "dbac"],
  ];
  for (const [key, descending, order] of cases) {
    state.results.sort = { key, descending };
    assert.equal(shownKeys(), order, key);
  }
});

test("every word of the filter must occur, in the listing or in its research", () => {
  found("s", { a: { city: "Bend" }, b: { city: "Bend" }, c: { city: "Salem" } });
  setResearch("b", { tags: ["big yard"] });
  setResearch("c", { role: "selling", notes: [{ body: "The YARD floods" }] });
  for (const [filter, keys] of Object.entries({
    " ": "abc",
    yard: "bc",
    "BEND  yard": "b",
    "my home": "c",
  })) {
    state.filter = filter;
    assert.equal(shownKeys(), keys, filter);
  }
});

test("a passed home is hidden, unless its page is open", () => {
  found("s", { a: {}, b: {} });
  setResearch("a", { stage: "passed" });
  assert.equal(shownKeys(), "b");
  state.page = "a";
  assert.equal(shownKeys(), "ab");
});

test("a saved search adds its gone homes, and marks and counts its changes", () => {
  found("s", { a: { price: 1 }, b: { price: 2 }, c: { price: 3, status: "pending" } });
  const gone = (key) => ({ key, price: 4, listing: {}, sources: ["s"] });
  const changes = new Map([
    ["a", { new: true, price_to: 1 }],
    ["c", { price_from: 10, price_to: 3, status_from: "for_sale", status_to: "pending" }],
    ["z", { gone: true }],
  ]);
  state.watch = { changes, gone: [gone("z"), gone("b")], last_run_at: 1 };
  assert.equal(shownKeys(), "abcz");
  state.changesOnly = true;
  assert.deepEqual(visibleItems().map(homeBadges).map(textOf), [
    "NEW",
    "↓ $7 was for sale Pending",
    "OFF MARKET",
  ]);
  assert.equal(changesText(state.watch), "1 new · 1 price drop · 1 status change · 1 off market");
  assert.equal(changesText({ changes: new Map(), last_run_at: null }), "first run sets the baseline");
});

test("the list says what it shows, and why it shows nothing", () => {
  assert.match(emptyText({ total: 0, passed: 0 }), /^Find your next home/);
  state.results.searchId = 1;
  assert.match(emptyText({ total: 0, passed: 0 }), /^No matches/);
  assert.match(emptyText({ total: 2, passed: 2 }), /^Every home here/);
  assert.match(emptyText({ total: 2, passed: 1 }), /^No listings match/);
  state.results.status.set("s", { running: true });
  assert.match(emptyText({ total: 0, passed: 0 }), /^Searching your sources/);
  assert.equal(
    summaryText({ shown: 1, total: 3, passed: 1 }),
    "1 of 3 homes · 1 passed hidden · waiting on 1 source",
  );
});

test("queries compare without their order and blanks, and suggest a name", () => {
  assert.ok(sameQuery({ zip: "1", beds_min: 2 }, { beds_min: 2, city: null, keywords: "", zip: "1" }));
  assert.ok(!sameQuery({ hoa_max: 0 }, {}));
  const query = { beds_min: 3, property_type: "multi_family", city: "Bend", zip: "1", price_max: 649_600 };
  assert.equal(suggestName(query), "3+ bd multi family Bend under $650k");
  assert.equal(suggestName({ keywords: "lake" }), "My search");
});

test("the check at start keeps quiet unless it found something", () => {
  const result = { checked: 1, no_link: 2, changes: [], errors: [] };
  assert.equal(textOf(trackStatus({ result, auto: true })), "");
  assert.equal(
    textOf(trackStatus({ result })),
    "Checked 1 home. No changes. 2 have no link a source can read.",
  );
  result.changes.push({ title: "1 Elm", status_from: null, status_to: "sold", price_from: 5, price_to: 4 });
  assert.match(
    textOf(trackStatus({ result, auto: true })),
    /1 changed: 1 Elm: Unknown → Sold, \$5 → \$4 2 have/,
  );
});
