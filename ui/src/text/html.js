// The one way markup is built: a tagged template that escapes every value that is not itself markup.

const ENTITIES = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };

class Markup {
  constructor(text) {
    this.text = text;
  }

  toString() {
    return this.text;
  }
}

export function esc(value) {
  return String(value ?? "").replace(/[&<>"']/g, (character) => ENTITIES[character]);
}

// Lists are joined and false is nothing, so that `map` and `&&` can stand in a template.
function markupText(value) {
  if (value instanceof Markup) return value.text;
  if (Array.isArray(value)) return value.map(markupText).join("");
  return value === false ? "" : esc(value);
}

export function html(strings, ...values) {
  let text = strings[0];
  for (let index = 0; index < values.length; index++) text += markupText(values[index]) + strings[index + 1];
  return new Markup(text);
}

// For text that its maker has escaped already. Only the Markdown renderer needs it.
export function trusted(text) {
  return new Markup(text);
}

export function joinMarkup(parts, separator) {
  return html`${parts.map((part, index) => [index > 0 && separator, part])}`;
}

// A link or button in a sentence, with the mark that follows it. After a button, which is a box of its own, a
// line may break even without a space; the two stay on one line.
export function withMark(markup, mark) {
  return html`<span class="with-mark">${markup}${mark}</span>`;
}

// An attribute that is left out when there is no value for it.
export function attribute(name, value) {
  return value == null || value === false ? "" : html`${name}="${value}"`;
}

export function pressed(isPressed) {
  return attribute("aria-pressed", String(isPressed));
}

// A word from outside as a class name. Any word but the expected ones could borrow another part's style.
export function knownClass(word, expected) {
  return expected.includes(word) ? word : "";
}

// A link that opens in the desktop's browser; the page itself never navigates.
export function outsideLink(url, label = url) {
  return html`<a href="#" data-url="${url}" title="${url}">${label}</a>`;
}
