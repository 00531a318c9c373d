// A home's page: its bar, the section that shows, and its clicks and keys.

import { $, $$, isTextControl, on, onClick, setText, show } from "../core/dom.js";
import { draw } from "../core/draw.js";
import { currentProject, state } from "../core/state.js";
import { ACTION_CLICKS } from "../research/actions.js";
import { libraryTab } from "../research/library.js";
import { newTopicTab } from "../research/new-topic.js";
import { markSeenSoon, topicTab } from "../research/topic.js";
import { pageSide } from "./facts.js";
import { pageHead } from "./head.js";
import { showOnMap } from "./map.js";
import { closePage, pagePosition, pageSection, showTab, stepPage } from "./navigation.js";
import { overview } from "./overview.js";
import { pageNav } from "./sidebar.js";

// Two marks, so that the head's change in height cannot flip it back.
const STICK_BELOW_PX = 80;
const RELEASE_ABOVE_PX = 20;

const TABS = { topic: topicTab, library: libraryTab, new: newTopicTab };
const MOVES = { back: closePage, prev: () => stepPage(-1), next: () => stepPage(1) };
const ARROWS = new Map([
  ["ArrowLeft", MOVES.prev],
  ["ArrowRight", MOVES.next],
]);

function renderPageBar() {
  const { keys, index } = pagePosition();
  const list = state.view === "tracked" ? (currentProject()?.name ?? "Properties") : state.watch?.name;
  setText("#page-back", list ?? "Search");
  setText("#page-pos", index >= 0 ? `${index + 1} of ${keys.length}` : "");
  $("[data-nav=prev]").disabled = index <= 0;
  $("[data-nav=next]").disabled = index < 0 || index === keys.length - 1;
}

export function renderPage(item) {
  const { key } = item;
  const section = pageSection(key);
  const isOverview = section.tab === "overview";
  renderPageBar();
  draw("#page-head", pageHead(item));
  draw("#page-nav", pageNav(key, section));
  show("#page-overview", isOverview);
  show("#page-tab", !isOverview);
  draw("#page-main", isOverview ? overview(item) : "");
  draw("#page-tab", isOverview ? "" : TABS[section.tab](key, section.topic));
  if (section.topic) markSeenSoon(key, section.topic);
  if (!isOverview) return;
  draw("#page-side", pageSide(item));
  showOnMap(item);
}

function compactHeadWhenScrolled() {
  const { scrollTop } = $(".page-scroll");
  const { classList } = $("#page-head");
  classList.toggle("stuck", scrollTop > (classList.contains("stuck") ? RELEASE_ABOVE_PX : STICK_BELOW_PX));
}

// The stylesheet places the sticky sidebar and scroll targets below the head.
function publishHeadHeight() {
  $(".page-scroll").style.setProperty("--head-h", `${$("#page-head").offsetHeight}px`);
}

function backOut(focused) {
  const menu = $(".copy-menu[open]");
  if (menu) menu.open = false;
  else if (isTextControl(focused)) focused.blur();
  else closePage();
}

function pageKey({ key, target, altKey, ctrlKey, metaKey, shiftKey }) {
  if (state.page === null || $("dialog[open]") || altKey || ctrlKey || metaKey) return;
  if (key === "Escape") backOut(target);
  // With Shift, the arrows extend a selection.
  else if (!shiftKey && !isTextControl(target) && !target.closest("#page-map")) ARROWS.get(key)?.();
}

function closeMenusAround({ target }) {
  for (const menu of $$(".copy-menu[open]")) menu.open = menu.contains(target);
}

export function startPage() {
  onClick("#page", {
    "[data-nav]": (button) => MOVES[button.dataset.nav](),
    "[data-tab]": ({ dataset }) => showTab(dataset.tab, Number(dataset.topic)),
    ...ACTION_CLICKS,
  });
  on(".page-scroll", "scroll", compactHeadWhenScrolled);
  // A window made narrow scrolls as a whole, which puts the box back at its top without a scroll event.
  window.addEventListener("resize", compactHeadWhenScrolled);
  new ResizeObserver(publishHeadHeight).observe($("#page-head"), { box: "border-box" });
  document.addEventListener("keydown", pageKey, { capture: true });
  document.addEventListener("click", closeMenusAround, { capture: true });
}
