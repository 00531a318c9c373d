// The form that a search's criteria are typed into.

import { $, on, setText } from "../core/dom.js";
import { draw } from "../core/draw.js";
import { titleCase } from "../text/format.js";
import { attribute, html } from "../text/html.js";
import { FIELDS, queryFrom } from "./query.js";

const PRIMARY = FIELDS.filter((field) => field.primary);
const ADVANCED = FIELDS.filter((field) => !field.primary);

const control = (name) => $("#search").elements[name];

export const wordOption = (word) => html`<option value="${word}">${titleCase(word)}</option>`;

function fieldMarkup({ name, label, width, options, type = "text", placeholder, min, step }) {
  const input = options
    ? html`<select name="${name}"><option value="">Any</option>${options.map(wordOption)}</select>`
    : html`<input name="${name}" type="${type}" ${attribute("placeholder", placeholder)}
        ${attribute("min", min)} ${attribute("step", step)}>`;
  return html`<label class="${width}">${label} ${input}</label>`;
}

const activeAdvancedCount = () => ADVANCED.filter(({ name }) => control(name).value.trim()).length;

function renderAdvancedCount() {
  const count = activeAdvancedCount();
  setText("#advanced-count", count > 0 ? `${count} active` : "");
}

function openAdvanced() {
  $("#advanced-filters").open = true;
}

export const readQuery = () => queryFrom((name) => control(name).value);
export const focusSearchForm = () => control("city").focus();

export function writeQuery(query) {
  for (const { name } of FIELDS) control(name).value = query[name] ?? "";
  if (activeAdvancedCount() > 0) openAdvanced();
  renderAdvancedCount();
}

export function startSearchForm() {
  draw("#fields", html`${PRIMARY.map(fieldMarkup)}`);
  draw("#advanced-fields", html`${ADVANCED.map(fieldMarkup)}`);
  on("#search", "input", renderAdvancedCount);
  on("#search", "change", renderAdvancedCount);
  // A refused field must be in view for its message to show.
  on("#advanced-fields input", "invalid", openAdvanced);
  on("#clear-filters", "click", () => {
    writeQuery({});
    focusSearchForm();
  });
}
