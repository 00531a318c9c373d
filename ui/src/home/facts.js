// The side column of a home's Overview: its sources, the facts they reported, and its history.

import { state, within } from "../core/state.js";
import { actionButton, card } from "../research/controls.js";
import { day, money, num, words } from "../text/format.js";
import { html } from "../text/html.js";

const SHOWN_FIRST = `mls_id parcel_id property_type beds baths sqft lot_sqft year_built status days_on_market
  hoa_monthly tax_annual broker latitude longitude`.split(/\s+/);
const SHOWN_ELSEWHERE = `id title url photo_url price details address unit city state zip distance_miles
  details_available`.split(/\s+/);
const DETAILS_SHOWN_ELSEWHERE = ["remarks", "redfin_description", "price_history", "highlights"];

const coordinate = (degrees) => degrees.toFixed(5);
const NUMBER_FORMATS = new Map([
  ["tax_annual", money],
  ["hoa_monthly", money],
  ["year", String],
  ["year_built", String],
  ["latitude", coordinate],
  ["longitude", coordinate],
]);

export const isRecord = (value) => typeof value === "object" && value !== null && !Array.isArray(value);
export const plainValue = (value) => (typeof value === "object" ? JSON.stringify(value) : String(value));

export function definitions(entries) {
  return html`<dl class="facts">${entries.map(([name, text]) => html`<dt>${name}</dt><dd>${text}</dd>`)}</dl>`;
}

function factText(name, value) {
  if (value == null) return "";
  if (typeof value === "number") return (NUMBER_FORMATS.get(name) ?? num)(value);
  if (Array.isArray(value)) return value.map(plainValue).join(", ");
  if (!isRecord(value)) return words(value);
  const entries = Object.entries(value).map(([part, inner]) => `${words(part)}: ${plainValue(inner)}`);
  return entries.join(" · ");
}

// Pairs of a name and a text.
export function factsOf(listing) {
  const names = new Set([...SHOWN_FIRST, ...Object.keys(listing)]);
  const entries = [
    ...[...names].filter((name) => !SHOWN_ELSEWHERE.includes(name)).map((name) => [name, listing[name]]),
    ...Object.entries(listing.details).filter(([name]) => !DETAILS_SHOWN_ELSEWHERE.includes(name)),
  ];
  return entries
    .map(([name, value]) => [words(name), factText(name, value)])
    .filter(([, text]) => text !== "");
}

function sourceLine(key, { sourceId, sourceName, url, listing }) {
  const { loading, error } = state.detailStatus.get(within(key, sourceId)) ?? {};
  const label = listing.photo_url ? "Refresh details" : "Fetch details";
  const options = { disabled: loading, data: { source: sourceId } };
  const link = html`<button type="button" class="link source-link" data-url="${url}" title="${url}">View on ${sourceName} ↗</button>`;
  return html`<div class="source-line">
    ${url ? link : html`<span>${sourceName}</span>`}
    ${listing.details_available && actionButton("details", loading ? "Fetching…" : label, options)}
    ${error && html`<span class="detail-error">${error}</span>`}
  </div>`;
}

function offerHistory({ sourceName, price, prev_price, prev_status, listing }) {
  const priceChanged = price != null && prev_price != null && price !== prev_price;
  return [
    priceChanged && `${sourceName}: was ${money(prev_price)}, now ${money(price)}`,
    prev_status && `${sourceName}: was ${words(prev_status)}, now ${words(listing.status ?? "unknown")}`,
  ];
}

function saleRow(line) {
  const [date, ...rest] = plainValue(line).split(" ");
  return html`<tr><td class="muted">${date}</td><td>${rest.join(" ")}</td></tr>`;
}

function history({ gone, offers, first_seen, listing }) {
  const events = [
    gone && (gone.since ? `Off market since ${day(gone.since)}` : "Off market"),
    ...offers.flatMap(offerHistory),
    first_seen && `First seen in Vesk ${day(first_seen)}`,
  ].filter(Boolean);
  const sales = Array.isArray(listing.details.price_history) ? listing.details.price_history : [];
  if (events.length + sales.length === 0) return html`<p class="muted">Nothing recorded yet.</p>`;
  return html`<ul class="history">${events.map((event) => html`<li>${event}</li>`)}</ul>
    ${sales.length > 0 && html`<table class="sales"><tbody>${sales.map(saleRow)}</tbody></table>`}`;
}

export function pageSide(item) {
  const facts = factsOf(item.listing);
  return html`<section class="source-detail card" data-key="${item.key}" aria-label="Sources">
      ${item.offers.map((offer) => sourceLine(item.key, offer))}
    </section>
    ${facts.length > 0 && card("facts", "Facts", definitions(facts))}
    ${card("history", "History", history(item))}`;
}
