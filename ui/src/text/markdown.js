// A small, safe Markdown renderer for posts, reports and release notes. It never fails: what it does
// not recognise is shown as text.

import { html, joinMarkup } from "./html.js";
import { inline } from "./markdown-inline.js";

const FENCE = /^\s*(```|~~~)/;
const QUOTE = /^\s*> ?/;
const TABLE_ROW = /^\s*\|/;
const TABLE_SEPARATOR = /^\s*(\|\s*)?:?--/;
const HEADING = /^#{1,6}\s+/;
const RULE = /^\s*([-*_])(\s*\1){2,}$/;
const LIST_ITEM = /^(\s*)(?:[-*•+]|(\d+)[.)])\s+/;
const TASK = /^\[([ xX])\]\s+/;
const SEVERITY_CELL = /^[*_]*(high|medium|low)[*_]*$/i;

// Each level of quoting is a level of recursion; marks beyond this many stay text.
const DEEPEST_QUOTE = 16;

function tableCell(text) {
  const severity = SEVERITY_CELL.exec(text)?.[1];
  if (!severity) return html`<td>${inline(text)}</td>`;
  return html`<td><span class="sev sev-${severity.toLowerCase()}">${severity}</span></td>`;
}

function cellsOf(line) {
  const inside = line.trim().replace(/^\||\|$/g, "");
  return inside.split("|").map((cell) => cell.trim());
}

function mdTable(lines) {
  const rows = lines.filter((line) => !TABLE_SEPARATOR.test(line)).map(cellsOf);
  if (rows.length === 0) return "";
  const heads = TABLE_SEPARATOR.test(lines[1] ?? "") ? rows.shift() : null;
  const head = heads && html`<thead><tr>${heads.map((cell) => html`<th>${inline(cell)}</th>`)}</tr></thead>`;
  const body = rows.map((cells) => html`<tr>${cells.map(tableCell)}</tr>`);
  return html`<div class="md-table"><table>${head}<tbody>${body}</tbody></table></div>`;
}

function itemText(text) {
  const task = TASK.exec(text);
  if (!task) return inline(text);
  const mark =
    task[1] === " "
      ? html`<span class="md-check" role="img" aria-label="to do"></span>`
      : html`<span class="md-check done" role="img" aria-label="done"></span>`;
  return [mark, inline(text.slice(task[0].length))];
}

function listItem({ text, sublist }) {
  const content = [itemText(text), sublist?.items.length > 0 && list(sublist)];
  return sublist && TASK.test(text) ? html`<li class="task">${content}</li>` : html`<li>${content}</li>`;
}

function list({ ordered, items }) {
  return ordered ? html`<ol>${items.map(listItem)}</ol>` : html`<ul>${items.map(listItem)}</ul>`;
}

const BLOCKS = {
  code: ({ lines }) => html`<pre><code>${lines.join("\n")}</code></pre>`,
  quote: ({ lines }, depth) => html`<blockquote>${renderLines(lines, depth + 1)}</blockquote>`,
  table: ({ lines }) => mdTable(lines),
  heading: ({ text }) => html`<div class="md-h">${inline(text)}</div>`,
  rule: () => html`<hr>`,
  list,
  paragraph: ({ lines }) => html`<p>${joinMarkup(lines.map(inline), html`<br>`)}</p>`,
};

// Gathers lines into blocks. At most one block is open, and starting another ends it.
class BlockReader {
  blocks = [];
  open = null;

  constructor(depth) {
    this.depth = depth;
  }

  read(rawLine) {
    const line = rawLine.trimEnd();
    if (this.open?.kind === "code") this.readCode(rawLine);
    else if (FENCE.test(line)) this.start({ kind: "code", lines: [] });
    else if (QUOTE.test(line) && this.depth < DEEPEST_QUOTE) this.append("quote", line.replace(QUOTE, ""));
    else if (TABLE_ROW.test(line)) this.append("table", line);
    else if (HEADING.test(line)) this.start({ kind: "heading", text: line.replace(HEADING, "") });
    else if (RULE.test(line)) this.start({ kind: "rule" });
    else if (LIST_ITEM.test(line)) this.readListItem(line);
    else if (line === "") this.open = null;
    else this.append("paragraph", line.trim());
  }

  start(block) {
    this.blocks.push(block);
    this.open = block;
  }

  append(kind, line) {
    if (this.open?.kind !== kind) this.start({ kind, lines: [] });
    this.open.lines.push(line);
  }

  readCode(line) {
    if (FENCE.test(line)) this.open = null;
    else this.open.lines.push(line);
  }

  readListItem(line) {
    const [marker, indentation, number] = LIST_ITEM.exec(line);
    const text = line.slice(marker.length);
    const ordered = number !== undefined;
    const inList = this.open?.kind === "list";
    if (inList && indentation.length >= 2) {
      const { sublist } = this.open.items.at(-1);
      sublist.ordered = ordered;
      sublist.items.push({ text });
      return;
    }
    if (!inList || this.open.ordered !== ordered) this.start({ kind: "list", ordered, items: [] });
    this.open.items.push({ text, sublist: { items: [] } });
  }
}

function renderLines(lines, depth) {
  const reader = new BlockReader(depth);
  for (const line of lines) reader.read(line);
  return html`${reader.blocks.map((block) => BLOCKS[block.kind](block, depth))}`;
}

export function markdownLite(text) {
  return renderLines(String(text ?? "").split(/\r\n?|\n/), 0);
}
