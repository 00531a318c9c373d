// Bringing a region of the page in line with new markup.
//
// Elements that are still wanted are kept and only their differences are applied. So a redraw while the
// user is at work leaves alone the caret, the undo history, a selected passage and an opened list, and
// no picture loads twice.

import { $ } from "./dom.js";

// Two elements stand for the same thing when their tags, first classes and all of these are equal.
const IDENTIFYING = [
  "id",
  "data-key",
  "data-thread",
  "data-note",
  "data-field",
  "data-act",
  "data-id",
  "data-stage",
  "data-tag",
  "data-request",
];

// Attributes that the user sets, by opening a list or resizing a text area.
const USERS_OWN = ["open", "style"];

const lastDrawn = new WeakMap();

export function parse(markup) {
  const template = document.createElement("template");
  template.innerHTML = markup;
  return template.content;
}

function identity(node) {
  if (node.nodeType !== Node.ELEMENT_NODE) return node.nodeName;
  if (node.nodeName === "IMG") return `IMG ${node.dataset.fallback ?? node.getAttribute("src")}`;
  return [node.nodeName, node.classList[0], ...IDENTIFYING.map((name) => node.getAttribute(name))].join("\n");
}

function patchAttributes(element, wanted) {
  for (const name of element.getAttributeNames()) {
    if (!wanted.hasAttribute(name) && !USERS_OWN.includes(name)) element.removeAttribute(name);
  }
  for (const { name, value } of wanted.attributes) {
    if (element.getAttribute(name) !== value) element.setAttribute(name, value);
  }
}

function patchNode(node, wanted) {
  if (node.nodeType !== Node.ELEMENT_NODE) {
    if (node.data !== wanted.data) node.data = wanted.data;
    return;
  }
  // A picture may have moved on to its fallback address.
  if (node.nodeName === "IMG") return;
  const { value } = wanted;
  patchAttributes(node, wanted);
  if (node.nodeName !== "TEXTAREA") patchChildren(node, wanted);
  if (node.matches("[data-field]") && node.value !== value) node.value = value;
}

function patchChildren(parent, wantedParent) {
  const unused = new Map();
  for (const node of parent.childNodes) {
    const name = identity(node);
    if (unused.has(name)) unused.get(name).push(node);
    else unused.set(name, [node]);
  }
  const children = [...wantedParent.childNodes].map((wanted) => {
    const node = unused.get(identity(wanted))?.shift();
    if (node) patchNode(node, wanted);
    return node ?? wanted;
  });
  arrange(parent, children);
}

// Makes `children` the children of `parent`. Moving an element takes the focus out of it, so the child
// that holds the focus stays where it is and the others move around it.
export function arrange(parent, children) {
  const wanted = new Set(children);
  for (const node of [...parent.childNodes]) if (!wanted.has(node)) node.remove();

  const focused = children.find((child) => child.contains(document.activeElement));
  let next = parent.firstChild;
  for (const child of children) {
    if (child === next || child === focused) next = child.nextSibling;
    else parent.insertBefore(child, next);
  }
}

export function draw(selector, markup) {
  const region = $(selector);
  const text = String(markup);
  if (lastDrawn.get(region) === text) return;
  lastDrawn.set(region, text);
  patchChildren(region, parse(text));
}

// Typing changes a region behind the back of `draw`: the next markup must be applied even when it is
// the same as the last.
export function markEdited(control) {
  for (let element = control; element; element = element.parentElement) lastDrawn.delete(element);
}
