// Which home's page is open, and which of its sections shows.

import { $, $$ } from "../core/dom.js";
import { storePreference } from "../core/preferences.js";
import { render } from "../core/redraw.js";
import { state } from "../core/state.js";
import { visibleItems } from "../list/items.js";
import { loadResearch } from "../projects/tracked.js";
import { topicById, topicNamed } from "../research/record.js";

const PAGE_TABS = ["overview", "topic", "library", "new"];

function scrollToTop() {
  $(".page-scroll").scrollTop = 0;
  // In a narrow window it is the whole document that scrolls.
  $(".page-bar").scrollIntoView({ block: "nearest" });
}

export function openPage(key) {
  if (!key) return;
  const isAnother = key !== state.page;
  state.page = key;
  if (!state.research.has(key)) loadResearch(key);
  render(() => {
    if (!isAnother) return;
    scrollToTop();
    $("#page-head h2")?.focus({ preventScroll: true });
  });
}

export function closePage() {
  const key = state.page;
  if (key === null) return;
  state.page = null;
  render(() => {
    const row = $$("#rows tr").find((candidate) => candidate.dataset.key === key);
    row?.scrollIntoView({ block: "nearest" });
    row?.focus({ preventScroll: true });
  });
}

// The open home's place among the rows of the list; `index` is -1 when it is not among them.
export function pagePosition() {
  const keys = visibleItems().map((item) => item.key);
  return { keys, index: keys.indexOf(state.page) };
}

export function stepPage(by) {
  const { keys, index } = pagePosition();
  if (index >= 0) openPage(keys[index + by]);
}

// A topic is remembered by its name, so that it stays shown on the next home that has one like it.
export function pageSection(key) {
  const topic = state.pageTab === "topic" ? topicNamed(key, state.pageTopic) : undefined;
  const exists = state.pageTab === "topic" ? topic : PAGE_TABS.includes(state.pageTab);
  return { tab: exists ? state.pageTab : "overview", topic };
}

export function showTab(tab, topicId) {
  const topic = topicById(state.page, topicId);
  if (!PAGE_TABS.includes(tab) || (tab === "topic" && !topic)) return;
  const shown = pageSection(state.page);
  state.pageTab = tab;
  if (topic) state.pageTopic = topic.name;
  if (tab !== "new") {
    storePreference("pageTab", tab);
    storePreference("pageTopic", state.pageTopic);
  }
  render(shown.tab !== tab || shown.topic !== topic ? scrollToTop : undefined);
}
