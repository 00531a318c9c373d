// The bar over a selected passage of a post, which makes it a quote, a concern, a question or a to-do.

import { $, on, onClick, show } from "../core/dom.js";
import { render } from "../core/redraw.js";
import { oneLine, shorten } from "../text/format.js";
import { placeOf } from "./actions.js";
import { fieldControl } from "./controls.js";
import { draft, postField, setDraft } from "./drafts.js";
import { RESEARCH_REGIONS } from "./inputs.js";
import { showingErrors, write } from "./writes.js";

const MARGIN_PX = 8;
const LONGEST_CONCERN = 300;
const LONGEST_ITEM = 500;

function postAround(node) {
  const element = node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement;
  return element?.closest(".post[data-note]");
}

// A triple click on a post's last paragraph selects up to the start of whatever follows the post.
function endsIn(post, range) {
  const beyond = range.cloneRange();
  beyond.setStartAfter(post);
  return String(beyond).trim() === "";
}

// The selected passage, when it lies within one post.
function selectedPassage() {
  const selection = getSelection();
  if (selection.isCollapsed || selection.rangeCount === 0) return null;
  const range = selection.getRangeAt(0);
  const post = postAround(range.startContainer);
  const text = String(selection)
    .replace(/[ \t]+\n/g, "\n")
    .trim();
  if (!text || !post || !endsIn(post, range)) return null;
  return { ...placeOf(post), note: Number(post.dataset.note), text, box: range.getBoundingClientRect() };
}

export function barPosition(box, bar, windowWidth) {
  const above = box.top - bar.height - MARGIN_PX;
  const centred = box.left + (box.width - bar.width) / 2;
  return {
    top: above < MARGIN_PX ? box.bottom + MARGIN_PX : above,
    left: Math.min(Math.max(centred, MARGIN_PX), windowWidth - bar.width - MARGIN_PX),
  };
}

const hideBar = () => show("#sel-bar", false);

function placeBar() {
  const passage = selectedPassage();
  show("#sel-bar", passage);
  if (!passage) return;
  const bar = $("#sel-bar");
  const { top, left } = barPosition(passage.box, bar.getBoundingClientRect(), innerWidth);
  Object.assign(bar.style, { top: `${top}px`, left: `${left}px` });
}

export function withQuote(written, passage) {
  const before = written.trimEnd();
  return `${before && `${before}\n\n`}${passage.replace(/^/gm, "> ")}\n\n`;
}

function quote({ key, thread, text }) {
  const field = postField(thread);
  setDraft(key, field, withQuote(draft(key, field), text));
  render(() => {
    const box = fieldControl(field);
    box.focus({ preventScroll: true });
    box.setSelectionRange(box.value.length, box.value.length);
    box.scrollIntoView({ block: "nearest", behavior: "smooth" });
  });
}

function raiseConcern({ key, thread, note, text }) {
  const summary = shorten(oneLine(text), LONGEST_CONCERN);
  return write(key, "add_concern", { key, summary, severity: "medium", thread, note });
}

function raiseItem({ key, thread, note, text }, { todo }) {
  return write(key, "add_question", {
    key,
    text: shorten(oneLine(text), LONGEST_ITEM),
    who: null,
    todo,
    thread,
    note,
  });
}

const USES = {
  quote,
  concern: raiseConcern,
  question: (passage) => raiseItem(passage, { todo: false }),
  todo: (passage) => raiseItem(passage, { todo: true }),
};

function usePassage(button) {
  const passage = selectedPassage();
  hideBar();
  getSelection().removeAllRanges();
  if (passage) showingErrors(passage.key, () => USES[button.dataset.sel](passage));
}

export function startSelectionBar() {
  // A click on a selection clears it only after the release has been handled.
  on(RESEARCH_REGIONS, "mouseup", () => setTimeout(placeBar));
  document.addEventListener("keyup", (event) => event.shiftKey && placeBar());
  document.addEventListener("selectionchange", () => selectedPassage() || hideBar());
  document.addEventListener("scroll", hideBar, { capture: true });
  on("#sel-bar", "mousedown", (event) => event.preventDefault());
  onClick("#sel-bar", { "[data-sel]": usePassage });
}
