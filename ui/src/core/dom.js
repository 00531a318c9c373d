// Finding the page's elements, listening to them, and setting the simple things about them.

export const $ = (selector) => document.querySelector(selector);
export const $$ = (selector) => [...document.querySelectorAll(selector)];

// The address of an outside service, from the head of index.html.
export const serviceAddress = (name) => $(`meta[name="${name}"]`).content;

export const isTextControl = (element) => element.matches?.("input, textarea, select");

export function on(selector, type, handler) {
  for (const element of $$(selector)) element.addEventListener(type, handler);
}

// Listens to clicks by a table of selector → handler. The first selector that matches wins, and its
// handler gets the matching element.
export function onClick(root, handlers) {
  on(root, "click", (event) => {
    for (const [selector, handler] of Object.entries(handlers)) {
      const element = event.target.closest(selector);
      if (element) return handler(element);
    }
  });
}

// A number field's step is for the arrow keys: a price of 455000 or 1.75 baths is no mistake.
function isBetweenSteps({ validity, step, valueAsNumber }) {
  const takesFractions = !Number.isInteger(Number(step));
  return (
    validity.stepMismatch && !validity.rangeUnderflow && (takesFractions || Number.isInteger(valueAsNumber))
  );
}

// Whether every field is acceptable. The first that is not says why.
export function validate(form) {
  return [...form.elements].every((field) => isBetweenSteps(field) || field.reportValidity());
}

export function onSubmit(selector, handler) {
  $(selector).noValidate = true;
  on(selector, "submit", (event) => {
    event.preventDefault();
    if (validate(event.target)) handler(event.target);
  });
}

export function show(selector, visible) {
  $(selector).toggleAttribute("hidden", !visible);
}

export function setText(selector, text) {
  const element = $(selector);
  if (element.textContent !== text) element.textContent = text;
}

export function setStatus(selector, text, { error = false } = {}) {
  setText(selector, text);
  $(selector).classList.toggle("error", error);
}

export function markPressed(selector, isPressed) {
  for (const button of $$(selector)) button.setAttribute("aria-pressed", isPressed(button));
}

export function closeOnBackdrop(dialog, mayClose = () => true) {
  // A drag that starts inside the dialog, selecting text, also ends as a click on the dialog element.
  let pressedOutside = false;
  dialog.addEventListener("mousedown", ({ target, clientX, clientY }) => {
    const { left, right, top, bottom } = dialog.getBoundingClientRect();
    pressedOutside =
      target === dialog && (clientX < left || clientX > right || clientY < top || clientY > bottom);
  });
  dialog.addEventListener("click", (event) => {
    if (pressedOutside && event.target === dialog && mayClose()) dialog.close();
  });
}
