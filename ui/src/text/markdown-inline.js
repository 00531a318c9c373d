// The formatting inside one line of Markdown: code, links, bold, italics and strike-through.
//
// The line is escaped first, so it holds no "<" of its own. Each code span and link is then set aside
// and stands in the line as "<number>" until the end, where no later step can reach into it.

import { esc, trusted } from "./html.js";

const CODE = /`([^`]+)`/g;
const NAMED_LINK = /\[([^[\]]+)\]\((https?:\/\/[^\s)<]+)\)/g;
// An entity counts as one character, or the ";" that ends it would be taken for punctuation.
const BARE_LINK = /(^|[\s(])(https?:\/\/(?:&#?\w+;|[^\s)<&])*(?:&#?\w+;|[^\s)<&.,;:!?*]))/g;
const SET_ASIDE = /<(\d+)>/g;

const EMPHASIS = [
  [/\*\*([^*]+)\*\*/g, "<b>$1</b>"],
  [/__([^_]+)__/g, "<b>$1</b>"],
  // The shortest span wins: one may not hold another opening asterisk. The bound keeps a long line of
  // unclosed asterisks from taking quadratic time.
  [/(^|[\s(])\*([^*\s](?:(?![\s(]\*[^*\s]).){0,2000}?)\*(?=[\s.,;:)]|$)/g, "$1<i>$2</i>"],
  [/~~([^~]+)~~/g, "<s>$1</s>"],
];

function emphasize(text) {
  return EMPHASIS.reduce((result, [pattern, markup]) => result.replace(pattern, markup), text);
}

export function inline(line) {
  const finished = [];
  const setAside = (markup) => `<${finished.push(markup) - 1}>`;
  const bringBack = (text) => text.replace(SET_ASIDE, (_, index) => finished[index]);
  const link = (url, label) => setAside(`<a href="#" data-url="${url}" title="${url}">${label}</a>`);

  const text = esc(line)
    .replace(CODE, (_, code) => setAside(`<code>${code}</code>`))
    .replace(NAMED_LINK, (_, label, url) => link(url, bringBack(emphasize(label))))
    .replace(BARE_LINK, (_, before, url) => before + link(url, url));
  return trusted(bringBack(emphasize(text)));
}
