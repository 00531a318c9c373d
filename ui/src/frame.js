// The frame around the views: which regions show, and the tabs that switch between them.

import { $, markPressed, onClick, setText, show } from "./core/dom.js";
import { openUrl } from "./core/shell.js";
import { state } from "./core/state.js";
import { renderPage } from "./home/page.js";
import { renderAddPanel } from "./list/add-home.js";
import { itemFor } from "./list/items.js";
import { renderList } from "./list/table.js";
import { renderTrackbar } from "./list/track-bar.js";
import { renderWatchbar } from "./list/watch-bar.js";
import { renderNotes } from "./projects/notes.js";
import { switchView } from "./projects/tracked.js";
import { joinPresent } from "./text/format.js";

// Per view: the regions it shows, and what draws them. Hidden regions are not drawn.
const VIEWS = {
  none: { regions: ["#no-project"], renderers: [] },
  tracked: {
    regions: ["#views", ".result-controls", "#trackbar", ".table-wrap"],
    renderers: [renderList, renderTrackbar],
  },
  results: {
    regions: ["#views", "#search", ".result-controls", "#source-problems", ".table-wrap"],
    renderers: [renderList],
  },
  notes: { regions: ["#views", "#project-notes"], renderers: [renderNotes] },
};

const REGIONS = new Set(Object.values(VIEWS).flatMap((view) => view.regions));

function renderTabs() {
  const changed = state.tracked.filter((home) => state.rechanged.has(home.key)).length;
  markPressed("#views .tab", (tab) => tab.dataset.view === state.view);
  setText("#tracked-count", joinPresent([state.tracked.length, changed && `${changed} changed`], " · "));
}

function renderShell() {
  const view = VIEWS[state.project === null ? "none" : state.view];
  for (const region of REGIONS) show(region, view.regions.includes(region));
  renderTabs();
  renderAddPanel();
  renderWatchbar();
  for (const renderer of view.renderers) renderer();
}

export function renderFrame() {
  const item = state.page === null ? undefined : itemFor(state.page);
  if (!item) state.page = null;
  show("#results", !item);
  show("#page", item);
  if (item) renderPage(item);
  else renderShell();
}

function openOutsideLink(event) {
  const link = event.target.closest("[data-url]");
  if (!link) return;
  event.preventDefault();
  event.stopPropagation();
  openUrl(link.dataset.url);
}

function loadFallback({ target }) {
  const fallback = target.dataset?.fallback;
  if (fallback && target.getAttribute("src") !== fallback) target.src = fallback;
}

export function startFrame() {
  onClick("#views", { ".tab": (tab) => switchView(tab.dataset.view) });
  $("body").addEventListener("click", openOutsideLink, { capture: true });
  $("body").addEventListener("error", loadFallback, { capture: true });
}
