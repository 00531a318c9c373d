// When the page is redrawn: at most once a frame, and never between the press and the release of a click.

import { on } from "./dom.js";

const STREAM_DELAY_MS = 250;
const FRAME_MS = 16;

let drawEverything = () => {};
let frameRequested = false;
let pointerDown = false;
let heldBack = false;
let redrawIsDue = false;
let drawnAt = -Infinity;
const followUps = [];

function redraw() {
  frameRequested = false;
  heldBack = pointerDown;
  if (heldBack) return;
  drawnAt = performance.now();
  drawEverything();
  for (const followUp of followUps.splice(0)) followUp();
}

// `then` runs right after the redraw, to focus or scroll to something that it draws.
export function render(then) {
  if (then) followUps.push(then);
  if (frameRequested) return;
  frameRequested = true;
  // After a quiet spell the change is drawn as soon as the task at hand ends, so that the coming frame has it.
  if (performance.now() - drawnAt > FRAME_MS) queueMicrotask(redraw);
  else requestAnimationFrame(redraw);
}

// For the rest of a drawing whose first part should be on screen first; `before` runs just before it.
export function renderAfterThisFrame(before = () => {}) {
  requestAnimationFrame(() =>
    setTimeout(() => {
      before();
      render();
    }),
  );
}

// For streams of small updates.
export function renderSoon() {
  if (redrawIsDue) return;
  redrawIsDue = true;
  setTimeout(() => {
    redrawIsDue = false;
    render();
  }, STREAM_DELAY_MS);
}

function press(event) {
  // A menu that opens on the press, a select's or the context menu, swallows the release.
  pointerDown = event.button === 0 && !event.target.closest("select");
}

function release() {
  pointerDown = false;
  if (heldBack) render();
}

export function startRedrawing(drawPage) {
  drawEverything = drawPage;
  on("#rows, #page, #project-notes", "pointerdown", press);
  for (const type of ["pointerup", "pointercancel", "dragend", "blur"])
    window.addEventListener(type, release);
}
