// The badges and the price that stand beside a home's address, in the list and on its page.

import { projectName, state } from "../core/state.js";
import { concernsOf, researchOf } from "../research/record.js";
import { counted, day, money, titleCase, words } from "../text/format.js";
import { attribute, html, knownClass } from "../text/html.js";
import { priceOf } from "./merge.js";

const STATUSES = ["pending", "contingent", "coming_soon", "sold", "off_market"];

function badge(classes, text, title) {
  return html`<span class="badge ${classes}" ${attribute("title", title)}>${text}</span>`;
}

function statusBadge({ gone, listing: { status } }) {
  if (gone) {
    const since = gone.since ? ` since ${day(gone.since)}` : "";
    return badge("off-market", "OFF MARKET", `No source has listed it${since}`);
  }
  if (!status || status === "for_sale") return "";
  return badge(`status ${knownClass(status, STATUSES)}`, titleCase(status));
}

export const priceMoved = ({ price_from: from, price_to: to }) => from != null && to != null && from !== to;
export const statusMoved = ({ status_from: from, status_to: to }) => to != null && from !== to;

function priceBadge(change) {
  if (!priceMoved(change)) return "";
  const rise = change.price_to - change.price_from;
  const [direction, arrow] = rise < 0 ? ["down", "↓"] : ["up", "↑"];
  return badge(direction, `${arrow} ${money(Math.abs(rise))}`, `was ${money(change.price_from)}`);
}

function formerStatusBadge(change) {
  if (!statusMoved(change)) return "";
  const text = `was ${words(change.status_from ?? "unknown")}`;
  return badge("status", text, text);
}

function newBadge({ key, is_new }) {
  if (state.view === "tracked") {
    const change = state.rechanged.get(key);
    return change && [formerStatusBadge(change), priceBadge(change)];
  }
  const change = state.watch ? state.watch.changes.get(key) : { new: is_new };
  if (!change || change.gone) return "";
  return change.new ? badge("", "NEW") : [priceBadge(change), formerStatusBadge(change)];
}

function concernsBadge(research) {
  const concerns = concernsOf(research);
  if (concerns.length === 0) return "";
  const high = concerns.filter((finding) => finding.severity === "high").length;
  const count = counted(concerns.length, "concern") + (high > 0 ? ` (${high} high)` : "");
  const summaries = concerns.map((finding) => finding.summary).join("; ");
  return badge(high > 0 ? "concerns high" : "concerns", `⚠ ${concerns.length}`, `${count}: ${summaries}`);
}

function researchBadges(research) {
  const { role, stage, notes, files, tags } = research;
  return [
    role === "selling" && badge("stage mine", "Your home", "Your own home, to sell"),
    stage && badge(`stage ${stage}`, titleCase(stage)),
    concernsBadge(research),
    notes.length > 0 && badge("notes", `✎ ${notes.length}`, counted(notes.length, "note")),
    files.length > 0 && badge("notes", `📎 ${files.length}`, counted(files.length, "attached file")),
    tags.map((tag) => html`<span class="tag">${tag}</span>`),
  ];
}

export function homeBadges(item) {
  return html`${newBadge(item)}${statusBadge(item)}${researchBadges(researchOf(item.key))}`;
}

export function projectMark({ key }) {
  if (state.view !== "results") return "";
  if (state.members.has(key)) return badge("in-project", "✓ In project", `In ${projectName()}`);
  return html`<button type="button" class="add-home" data-act="add-to-project" title="Add to ${projectName()}">+ Add</button>`;
}

function largestDrop(offers) {
  const drops = offers
    .filter(({ price, prev_price }) => price != null && prev_price != null && prev_price > price)
    .map(({ price, prev_price }) => ({ amount: prev_price - price, from: prev_price }));
  return drops.sort((one, other) => other.amount - one.amount)[0];
}

export function priceCell(item) {
  const price = money(priceOf(item));
  if (item.gone) return html`${price}<span class="last-ask">last asking</span>`;
  const drop = largestDrop(item.offers);
  return html`${price}${drop && html`<span class="was">↓ ${money(drop.amount)} from ${money(drop.from)}</span>`}`;
}
