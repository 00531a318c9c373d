// The columns of the list: each one's head, what it sorts by, and its cell.

import { homeAddress, homePlace, joinPresent, miles, money, num, words } from "../text/format.js";
import { html } from "../text/html.js";
import { homeBadges, priceCell, projectMark } from "./badges.js";
import { priceOf, pricePerSqft } from "./merge.js";

function homeCell(item) {
  const { listing } = item;
  const line = joinPresent([homePlace(listing), words(listing.property_type)], " · ");
  return [
    html`<span class="listing-title">${homeAddress(listing)}</span>`,
    homeBadges(item),
    projectMark(item),
    line && html`<div class="sub">${line}</div>`,
  ];
}

function sourceChip({ sourceName, price, url }, lowestPrice) {
  const title = `${sourceName} · ${money(price)} · ${url ? "Open listing" : "No source link"}`;
  const label = price === lowestPrice ? sourceName : `${sourceName} ${money(price)}`;
  return html`<button type="button" class="chip" title="${title}" ${url ? html`data-url="${url}"` : "disabled"}>${label}</button>`;
}

// A home without the number sorts as if it were `missing`.
function numberColumn(key, head, numberOf, missing, format) {
  return {
    key,
    head,
    numeric: true,
    sortValue: (item) => numberOf(item) ?? missing,
    cell: (item) => format(numberOf(item), item),
  };
}

const field = (name) => (item) => item.listing[name];
const plain = (value) => value ?? "—";
const dues = (value) => (value ? money(value) : html`<span class="muted">none</span>`);

export const COLUMNS = [
  {
    key: "address",
    head: "Home",
    sortValue: (item) => homeAddress(item.listing).toLowerCase(),
    cell: homeCell,
  },
  numberColumn("price", "Price", priceOf, Infinity, (_, item) => priceCell(item)),
  numberColumn("beds", "Beds", field("beds"), -1, plain),
  numberColumn("baths", "Baths", field("baths"), -1, plain),
  numberColumn("sqft", "Sqft", field("sqft"), -1, num),
  numberColumn("ppsf", "$/sqft", pricePerSqft, Infinity, money),
  numberColumn("year_built", "Built", field("year_built"), 0, plain),
  numberColumn("hoa", "HOA", field("hoa_monthly"), 0, dues),
  numberColumn("dom", "Days", field("days_on_market"), Infinity, num),
  numberColumn("distance", "Dist", field("distance_miles"), Infinity, miles),
  {
    key: "first_seen",
    head: "Sources",
    sortValue: (item) => -item.first_seen,
    cell: (item) => item.offers.map((offer) => sourceChip(offer, priceOf(item))),
  },
];

export function columnFor(key) {
  return COLUMNS.find((column) => column.key === key) ?? columnFor("price");
}
