// The table of homes and the controls that sort and filter it.

import { $, isTextControl, on, onClick, setText, show } from "../core/dom.js";
import { arrange, draw, parse } from "../core/draw.js";
import { storePreference } from "../core/preferences.js";
import { render, renderAfterThisFrame } from "../core/redraw.js";
import { state } from "../core/state.js";
import { openPage } from "../home/navigation.js";
import { ACTION_CLICKS } from "../research/actions.js";
import { joinPresent } from "../text/format.js";
import { html } from "../text/html.js";
import { COLUMNS } from "./columns.js";
import { allItems, isHiddenAsPassed, visibleItems } from "./items.js";
import { emptyText, sourceProblems, summaryText } from "./summary.js";

// A row of the usual height, and at least as much of the window as lies above the first row: the bar, the
// tabs, the filter and the table's head. Measuring the table's place instead would lay the page out an extra
// time.
const ROW_PX = 48;
const ABOVE_ROWS_PX = 200;

// Home key → {markup, element}. Sorting and filtering move these rows; only a changed row is made anew.
const rows = new Map();

// Until a first screenful is on screen, every redraw draws a screenful at most: the layout of all the rest
// would hold that frame back. The reload after the first check for changes often comes meanwhile.
let screenfulOnly = false;

function columnHead({ key, head, numeric }) {
  const { sort } = state.results;
  const sorted = sort.key === key;
  const classes = joinPresent(
    [key, numeric && "num", sorted && "sorted", sorted && sort.descending && "desc"],
    " ",
  );
  const order = sort.descending ? "descending" : "ascending";
  return html`<th scope="col" class="col-${classes}" data-sort="${key}" aria-sort="${sorted ? order : "none"}"><button type="button">${head}</button></th>`;
}

function rowMarkup(item) {
  const classes = joinPresent([item.gone && "off-market", item.gone?.unseen && "unseen"], " ");
  const cells = COLUMNS.map(({ numeric, cell }) => html`<td class="${numeric && "num"}">${cell(item)}</td>`);
  return String(
    html`<tr class="${classes}" data-key="${item.key}" tabindex="0" title="Open this home">${cells}</tr>`,
  );
}

function renderRows(items) {
  const focusedKey = document.activeElement?.closest("#rows tr")?.dataset.key;
  const changed = items
    .map((item) => ({ key: item.key, markup: rowMarkup(item) }))
    .filter(({ key, markup }) => rows.get(key)?.markup !== markup);
  const elements = [...parse(changed.map(({ markup }) => markup).join("")).children];
  for (const [index, { key, markup }] of changed.entries())
    rows.set(key, { markup, element: elements[index] });

  const wanted = items.map(({ key }) => rows.get(key).element);
  arrange($("#rows"), wanted);
  if (changed.some(({ key }) => key === focusedKey))
    rows.get(focusedKey).element.focus({ preventScroll: true });
}

function forgetRowsOtherThan(items) {
  const keys = new Set(items.map((item) => item.key));
  for (const key of rows.keys()) if (!keys.has(key)) rows.delete(key);
}

export function renderList() {
  const all = allItems();
  const visible = visibleItems();
  const counts = { shown: visible.length, total: all.length, passed: all.filter(isHiddenAsPassed).length };
  draw("#columns", html`${COLUMNS.map(columnHead)}`);
  forgetRowsOtherThan(all);
  // An empty table gets a screenful first, which shows without waiting for the layout of all the rest.
  const whole = $("#rows").firstChild && !screenfulOnly;
  const first = whole ? visible : visible.slice(0, Math.ceil((window.innerHeight - ABOVE_ROWS_PX) / ROW_PX));
  renderRows(first);
  if (first.length < visible.length && !screenfulOnly) {
    screenfulOnly = true;
    renderAfterThisFrame(() => {
      screenfulOnly = false;
    });
  }
  show("#empty", visible.length === 0);
  setText("#empty", emptyText(counts));
  setText("#summary", summaryText(counts));
  draw("#source-problems", sourceProblems());
}

function sortBy(key) {
  const { sort } = state.results;
  state.results.sort = { key, descending: sort.key === key && !sort.descending };
  render();
}

function openFocusedRow(event) {
  if (!event.target.matches("tr") || !["Enter", " "].includes(event.key)) return;
  event.preventDefault();
  openPage(event.target.dataset.key);
}

function focusFilterOnSlash(event) {
  if (event.key !== "/" || isTextControl(event.target)) return;
  event.preventDefault();
  $("#filter").focus();
}

export function startList() {
  $("#hide-passed").checked = state.hidePassed;
  on("#hide-passed", "change", ({ target }) => {
    state.hidePassed = target.checked;
    storePreference("hidePassed", target.checked);
    render();
  });
  on("#filter", "input", ({ target }) => {
    state.filter = target.value;
    render();
  });
  document.addEventListener("keydown", focusFilterOnSlash);
  onClick("#columns", { th: (head) => sortBy(head.dataset.sort) });
  onClick("#rows", { ...ACTION_CLICKS, tr: (row) => openPage(row.dataset.key) });
  on("#rows", "keydown", openFocusedRow);
}
