// The head of a home's page: address, price, key figures, and the controls for its place in the project.

import { projectName, state } from "../core/state.js";
import { STAGES } from "../core/vocabulary.js";
import { homeBadges, priceCell } from "../list/badges.js";
import { priceOf, pricePerSqft } from "../list/merge.js";
import { actionButton, actionLink, confirmButton, copyLabel, textField } from "../research/controls.js";
import { researchOf, roleOf } from "../research/record.js";
import { homeAddress, homePlace, joinPresent, money, num, titleCase } from "../text/format.js";
import { html, pressed } from "../text/html.js";

const SQFT_PER_ACRE = 43560;
const ROLE_LABELS = { buying: "Buying", selling: "Selling (my home)" };

function lotSize(sqft) {
  return sqft >= SQFT_PER_ACRE
    ? html`<b>${(sqft / SQFT_PER_ACRE).toFixed(2)}</b> acres`
    : html`<b>${num(sqft)}</b> sqft lot`;
}

export function pageStats(item) {
  const { beds, baths, sqft, lot_sqft, year_built, hoa_monthly, days_on_market } = item.listing;
  const stats = [
    [beds, (value) => html`<b>${value}</b> bd`],
    [baths, (value) => html`<b>${value}</b> ba`],
    [sqft, (value) => html`<b>${num(value)}</b> sqft`],
    [lot_sqft, lotSize],
    [year_built, (value) => html`built <b>${value}</b>`],
    [pricePerSqft(item), (value) => html`<b>${money(value)}</b>/sqft`],
    [hoa_monthly || null, (value) => html`<b>${money(value)}</b>/mo HOA`],
    [days_on_market, (value) => html`<b>${num(value)}</b> days on market`],
  ].filter(([value]) => value != null);
  if (stats.length === 0) return "";
  return html`<div class="page-stats">${stats.map(([value, format]) => html`<span>${format(value)}</span>`)}</div>`;
}

function choice(action, value, label, chosen) {
  return html`<button type="button" data-act="${action}" data-${action}="${value}" ${pressed(value === chosen)}>${label}</button>`;
}

function roleAndStage(key) {
  const role = roleOf(key);
  const { stage } = researchOf(key);
  return html`<div class="choices" role="group" aria-label="Buying or selling">
      ${Object.entries(ROLE_LABELS).map(([value, label]) => choice("role", value, label, role))}
    </div>
    <div class="choices stages" role="group" aria-label="Stage">
      ${STAGES[role].map((value) => choice("stage", value, titleCase(value), stage))}
    </div>`;
}

function tagEditor(key) {
  const remove = (tag) => actionButton("untag", "×", { look: "icon", title: "Remove tag", data: { tag } });
  return html`<div class="tags">
    ${researchOf(key).tags.map((tag) => html`<span class="tag" data-tag="${tag}">${tag}${remove(tag)}</span>`)}
    ${textField(key, "tag", { label: "Add a tag", placeholder: "+ tag", maxLength: 40 })}
  </div>`;
}

function membership(key) {
  const others = researchOf(key).projects.filter((project) => project.project_id !== state.project);
  const names = others.map((project) => project.name).join(", ");
  const removal = { token: `remove:${key}`, question: `Remove from ${projectName()}?`, look: "link" };
  return html`<div class="membership">
    ${names && html`<span class="muted" title="Its research is shared; each project's own work isn't">Also in ${names}</span>`}
    ${
      state.members.has(key)
        ? confirmButton("remove-from-project", "Remove from project", removal)
        : html`<span>Not in ${projectName()}</span>${actionButton("add-to-project", "Add")}`
    }
  </div>`;
}

function copyMenu(key) {
  const option = (view, title, about) =>
    actionLink("export", html`${title}<small>${about}</small>`, { data: { view } });
  const reader = roleOf(key) === "selling" ? "Summary for the seller" : "Summary for the buyer";
  return html`<details class="copy-menu">
    <summary class="link">${copyLabel(key, null)}</summary>
    <div class="menu">
      ${option("summary", reader, "Price, facts, concerns, and what you've learned; not your posts or to-dos")}
      ${option("full", "All research", "Everything, for your own notes or a chat with an AI")}
    </div>
  </details>`;
}

export function pageHead(item) {
  const { key, listing } = item;
  return html`<div class="page-title">
      <h2 tabindex="-1">${homeAddress(listing)}</h2>
      <span class="badges">${homeBadges(item)}</span>
      <p class="muted">${joinPresent([homePlace(listing), titleCase(listing.property_type)], " · ")}</p>
    </div>
    <div class="page-price ${priceOf(item) === null && "muted"}">${priceCell(item)}</div>
    ${pageStats(item)}
    <div class="page-actions research" data-key="${key}">
      <div class="page-tools">${membership(key)}${copyMenu(key)}</div>
      <div class="page-marks">${roleAndStage(key)}${tagEditor(key)}</div>
    </div>`;
}
