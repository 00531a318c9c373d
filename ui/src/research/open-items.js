// The panel of questions to settle and things to do: all of a home's on the Overview, or one topic's.

import { goingRun } from "../agents/run.js";
import { state, within } from "../core/state.js";
import { day, isWebAddress, titleCase } from "../text/format.js";
import { html, outsideLink } from "../text/html.js";
import {
  actionButton,
  actionLink,
  byline,
  originLink,
  primaryButton,
  selectField,
  textField,
} from "./controls.js";
import { draft } from "./drafts.js";
import { inTopic, isOpen, isTodo, latestFirst, researchOf } from "./record.js";

const ITEMS_SHOWN = 8;

const ITEM_KINDS = [
  ["question", "Question"],
  ["todo", "To-do"],
];
const PLACEHOLDERS = {
  question: { text: "Something to find out", who: "Who'd know?" },
  todo: { text: "Something to do", who: "Who's doing it?" },
};

// Groups of {name, items} by who would handle them, holding at most `limit` items together.
export function groupByWho(items, limit) {
  const groups = new Map();
  for (const item of items) {
    const name = item.who?.trim() || (isTodo(item) ? "You" : "Anyone");
    if (!groups.has(name.toLowerCase())) groups.set(name.toLowerCase(), { name, items: [] });
    groups.get(name.toLowerCase()).items.push(item);
  }
  let budget = limit;
  for (const group of groups.values()) {
    group.items = group.items.slice(0, budget);
    budget -= group.items.length;
  }
  return [...groups.values()].filter((group) => group.items.length > 0);
}

function lookIntoIt(key, id) {
  const run = goingRun(key);
  if (run?.question === id) return html`<span class="looking">${run.agent} is looking into it…</span>`;
  const title = run && "An agent is already working on this home";
  return (
    state.agents.length > 0 && actionLink("ask-ai", "Look into it", { disabled: run, title, data: { id } })
  );
}

function answerForm(key, id) {
  return html`<div class="r-add answer-form">
    ${textField(key, "answer", { placeholder: "What you found out" })}
    ${textField(key, "source", { placeholder: "From where? (optional)" })}
    ${primaryButton("answer-q", "Save", { data: { id } })}${actionLink("answer-cancel", "Cancel")}
  </div>`;
}

function openItem(key, item, topic) {
  const { id, text, who } = item;
  const data = { id };
  const isAnswering = state.answering?.key === key && state.answering.id === id;
  const mark = isTodo(item)
    ? html`<input type="checkbox" class="item-mark" data-act="todo-done" data-id="${id}" aria-label="Done: ${text}">`
    : html`<span class="item-mark question" title="A question to settle">?</span>`;
  const links = [
    !isTodo(item) && [lookIntoIt(key, id), actionLink("answering", "I found out", { data })],
    actionLink("drop-q", "Drop", { data }),
  ];
  return html`<li class="item" data-id="${id}">
    ${mark}
    <div class="entry">
      <p class="item-text" title="${text}">${text}</p>
      <div class="meta">
        ${topic && who && html`<span class="tag">${who}</span>`}<span>${byline(item.author, item.created_at)}</span>
        ${!topic && originLink(key, item.thread_id)}${!isAnswering && links}
      </div>
      ${isAnswering && answerForm(key, id)}
    </div>
  </li>`;
}

function openItems(key, open, topic) {
  const limit = topic || state.allItems.has(key) ? Infinity : ITEMS_SHOWN;
  const groups = groupByWho(open, limit);
  const list = (items) => html`<ul class="items">${items.map((item) => openItem(key, item, topic))}</ul>`;
  if (topic || groupByWho(open, Infinity).length < 2) return list(groups.flatMap((group) => group.items));
  return groups.map(
    ({ name, items }) =>
      html`<h4 class="group-title">${titleCase(name)} <span class="muted">${items.length}</span></h4>${list(items)}`,
  );
}

function settlement({ status, answer, source, answered_by, updated_at }) {
  if (status !== "answered")
    return html`<span>${status === "done" ? `done ${day(updated_at)}` : "dropped"}</span>`;
  const reference = source && (isWebAddress(source) ? outsideLink(source, "reference") : `(${source})`);
  return html`<p class="answer">→ ${answer} ${reference}</p><span>${byline(answered_by, updated_at)}</span>`;
}

function finishedItem(item) {
  const isDropped = item.status === "dropped";
  return html`<li class="item finished ${isDropped && "dropped"}" data-id="${item.id}">
    <span class="item-mark">${isDropped ? "–" : "✓"}</span>
    <div class="entry">
      <p class="item-text">${item.text}</p>
      <div class="meta">${settlement(item)}${actionLink("reopen-q", "Reopen", { data: { id: item.id } })}</div>
    </div>
  </li>`;
}

// The toggle and, when that is open, the list.
function finishedItems(finished, isShown) {
  const dropped = finished.filter((item) => item.status === "dropped").sort(latestFirst);
  const settled = finished.filter((item) => item.status !== "dropped").sort(latestFirst);
  const counts = `${settled.length} answered or done${dropped.length > 0 ? `, ${dropped.length} dropped` : ""}`;
  return {
    toggle: finished.length > 0 && actionLink("toggle-settled", isShown ? "Hide finished" : counts),
    list: isShown && html`<ul class="finished-items">${[...settled, ...dropped].map(finishedItem)}</ul>`,
  };
}

function addBox(key) {
  const placeholders = PLACEHOLDERS[draft(key, "itemkind") || "question"];
  return html`<div class="r-add item-add">
    ${selectField(key, "itemkind", "Question or to-do", ITEM_KINDS)}
    ${textField(key, "question", { placeholder: placeholders.text })}
    ${textField(key, "who", { placeholder: placeholders.who, list: "question-who" })}
    ${actionButton("add-q", "Add")}
  </div>`;
}

function nothingOpen(hasFinished) {
  const text = hasFinished
    ? "Nothing open."
    : "Questions to settle and things to do. Research agents add them too, and you can make one from any post.";
  return html`<p class="muted">${text}</p>`;
}

// Without a topic, the Overview's panel.
export function itemsPanel(key, topic) {
  const { questions } = researchOf(key);
  const items = topic ? inTopic(questions, topic) : questions;
  const open = items.filter(isOpen);
  const scope = within(key, topic?.id ?? null);
  const finished = finishedItems(
    items.filter((item) => !isOpen(item)),
    state.showSettled.has(scope),
  );
  const isAdding =
    !topic || state.addingItem === scope || Boolean(draft(key, "question") || draft(key, "who"));
  const allLabel = state.allItems.has(key) ? "Show fewer" : `Show all ${open.length} open items`;
  const links = [
    !topic && open.length > ITEMS_SHOWN && actionLink("toggle-items", allLabel),
    finished.toggle,
    !isAdding && actionLink("add-item-open", "+ Add a question or to-do"),
  ];
  return html`${open.length > 0 ? openItems(key, open, topic) : nothingOpen(items.length > 0)}
    <div class="panel-links">${links}</div>
    ${finished.list}${isAdding && addBox(key)}`;
}
