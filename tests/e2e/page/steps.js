// What the page's tests do again and again.

import assert from "node:assert/strict";
import { eventually } from "../harness/index.js";

/** Waits until the shown elements read, in order, as these texts or patterns do. */
export function shows(app, selector, ...expected) {
  return eventually(async () => {
    const texts = (await app.texts(selector)).map((text) => text.replace(/\s+/g, " ").trim());
    const matched = texts.map((text, index) => (expected[index]?.test?.(text) ? expected[index] : text));
    assert.deepEqual(matched, expected);
    return true;
  }, selector);
}

export function holds(app, selector, value) {
  return app.waitFor((selector, value) => document.querySelector(selector)?.value === value, selector, value);
}

export function isFocused(app, selector) {
  return app.waitFor((selector) => document.activeElement.matches(selector), selector);
}

export function isLoaded(app, selector) {
  return app.waitFor((selector) => document.querySelector(selector)?.naturalWidth > 0, selector);
}

export const act = (app, action, text) => app.click(`[data-act="${action}"]`, text);
export const field = (name) => `[data-field^="${name}"]`;

export async function enter(app, selector, text) {
  await app.fill(selector, text);
  await app.press("Enter");
}

/** The rows of Settings move until every one of them has its answer. */
export async function settingsSettled(app) {
  await app.text("#welcome .w-item", "Playbooks");
  await app.gone(".w-mark.waiting");
  await app.text("#backup-actions .btn");
}

export async function createProject(app, name) {
  await app.click("#new-project");
  await enter(app, "#project-form [name=name]", name);
  await shows(app, "#crumb", `/ ${name}`);
}

/** From a first start to an open project. */
export async function startProject(app, name = "Our first home") {
  await settingsSettled(app);
  await app.click("#welcome-close");
  await createProject(app, name);
}

export async function addByAddress(app, address) {
  await app.click("#add-property");
  await app.type("#add-typed [name=address]", address);
  await enter(app, "#add-typed [name=zip]", "80439");
  await shows(app, "#page-head h2", address);
}

export async function noScriptErrors(app) {
  assert.deepEqual(await app.scriptErrors(), []);
}

/**
 * The widths from 160 to 640 px of the element's paragraph at which the mark that follows the element leaves
 * the element's line.
 */
export function widthsApart(app, selector) {
  return app.evaluate((selector) => {
    const element = document.querySelector(selector);
    const paragraph = element.closest("p");
    const mark = document.createRange();
    mark.setStart(element.nextSibling, 0);
    mark.setEnd(element.nextSibling, 1);
    const widths = [];
    for (let width = 160; width <= 640; width += 1) {
      paragraph.style.width = `${width}px`;
      const { top, bottom } = [...element.getClientRects()].at(-1);
      const placed = mark.getBoundingClientRect();
      const middle = (placed.top + placed.bottom) / 2;
      if (!/^[.,;:!?]$/.test(mark.toString()) || middle < top || middle > bottom) widths.push(width);
    }
    paragraph.style.width = "";
    return widths;
  }, selector);
}
