import assert from "node:assert/strict";
import { beforeEach, test } from "node:test";
import { state } from "../../ui/src/core/state.js";
import { draft, sendDrafts, setDraft } from "../../ui/src/research/drafts.js";
import { findingsPanel } from "../../ui/src/research/findings.js";
import { pastedFileName } from "../../ui/src/research/incoming-files.js";
import { libraryTab } from "../../ui/src/research/library.js";
import { groupByWho } from "../../ui/src/research/open-items.js";
import { barPosition, withQuote } from "../../ui/src/research/selection.js";
import { topicTab } from "../../ui/src/research/topic.js";
import { freeTopicName } from "../../ui/src/research/topic-actions.js";
import { resetState, setResearch, textOf } from "./fixtures.js";

const HOME = "home";
const TOPIC = { id: 7, name: "Showing", kind: "general" };

beforeEach(() => resetState());

test("a draft is cleared by success only, and what was typed meanwhile stays", async () => {
  setDraft(HOME, "tag", " deck ");
  await assert.rejects(sendDrafts(HOME, ["tag"], () => Promise.reject("refused")));
  assert.equal(draft(HOME, "tag"), " deck ");
  const sent = await sendDrafts(HOME, ["tag"], async (tag) => setDraft(HOME, "tag", " deck ya") && tag);
  assert.deepEqual([sent, draft(HOME, "tag")], ["deck", "ya"]);
});

test("open items group by who handles them, within a budget", () => {
  const items = (count, fields) => Array(count).fill(fields);
  const all = [...items(3, { who: " HOA " }), ...items(3, { kind: "todo" }), ...items(3, { who: "hoa" }), {}];
  const sizes = (limit) => groupByWho(all, limit).map(({ name, items }) => `${name} ${items.length}`);
  assert.deepEqual(sizes(Infinity), ["HOA 6", "You 3", "Anyone 1"]);
  assert.deepEqual(sizes(8), ["HOA 6", "You 2"]);
});

test("the five weightiest concerns show, and the rest are counted", () => {
  const severities = ["medium", "medium", "high", "medium", "low", "medium", "medium", "high"];
  const finding = { topic: "hoa", sources: [], history: [], created_at: 0 };
  const findings = severities.map((severity, id) => {
    return { ...finding, id, severity, summary: `F${id}`, updated_at: id, dismissed: id === 7 };
  });
  setResearch(HOME, { findings });
  const text = textOf(findingsPanel(HOME));
  assert.deepEqual(text.match(/F\d/g), ["F2", "F6", "F5", "F3", "F1"]);
  assert.match(text, /1 more concern 2 more \(minor, facts, dismissed\)$/);
});

test("a topic shows ended runs among its posts, and only an agent's long post as a preview", () => {
  const post = (id, author, body) => ({ id, author, body, created_at: id * 10, thread_id: 7 });
  const run = { agent: "claude", kind: "follow_up", thread_id: 7, started_at: 10, finished_at: 11 };
  const long = `${"a".repeat(900)}\n# Rest\n${"b".repeat(893)}`;
  setResearch(HOME, {
    notes: [post(3, "claude", long), post(2, "you", long), post(1, "you", "First")],
    runs: [
      { ...run, outcome: "failed", error: "no network" },
      { ...run, outcome: "done" },
    ],
  });
  const text = textOf(topicTab(HOME, TOPIC));
  assert.match(
    text,
    /First claude's follow-up failed: no network · \S+ you .* b{893} claude .* a{900} Read full report · 1 min/,
  );
  assert.equal(text.match(/follow-up/g).length, 1);
});

test("a run that posted its report still tells what its agent left running", () => {
  const left = "claude left running what Vesk may not end: 41 sleep 30";
  setResearch(HOME, {
    notes: [{ id: 1, author: "claude", body: "Report.", created_at: 10, thread_id: 7 }],
    runs: [
      {
        agent: "claude",
        kind: "research",
        thread_id: 7,
        started_at: 9,
        finished_at: 11,
        outcome: "done",
        note_id: 1,
        error: left,
      },
    ],
  });
  assert.match(textOf(topicTab(HOME, TOPIC)), new RegExp(`${left} Report\\.`));
});

test("a Library filter that no longer exists counts as All", () => {
  const file = (id, thread_id) => ({ id, name: `plan${id}.pdf`, size: 1, created_at: id, thread_id });
  state.libFilter = "none";
  setResearch(HOME, { threads: [TOPIC], files: [file(1, 7), file(2, null)] });
  assert.deepEqual(textOf(libraryTab(HOME)).match(/plan\d/g), ["plan2"]);
  setResearch(HOME, { files: [file(1, 7), file(3, 7)] });
  assert.deepEqual(textOf(libraryTab(HOME)).match(/plan\d|No topic/g), ["plan3", "plan1"]);
});

test("names for a repeated topic and for pasted files", () => {
  setResearch(HOME, { threads: [TOPIC, { name: "showing 2" }] });
  assert.equal(freeTopicName(HOME, "Showing"), "Showing 3");
  const now = new Date(2026, 0, 2, 3, 4, 5);
  assert.equal(
    pastedFileName({ name: "image.png", type: "image/jpeg" }, now),
    "Pasted image 2026-01-02 03.04.05.jpg",
  );
  assert.equal(pastedFileName({ name: "plat.pdf", type: "application/pdf" }, now), "plat.pdf");
});

test("a quote follows the draft, and the selection bar stays in the window", () => {
  assert.equal(withQuote("Hm. \n", "one\ntwo"), "Hm.\n\n> one\n> two\n\n");
  assert.equal(withQuote("", "one"), "> one\n\n");
  const bar = { width: 200, height: 30 };
  assert.deepEqual(barPosition({ top: 100, bottom: 120, left: 0, width: 20 }, bar, 800), {
    top: 62,
    left: 8,
  });
  assert.deepEqual(barPosition({ top: 40, bottom: 60, left: 780, width: 20 }, bar, 800), {
    top: 68,
    left: 592,
  });
});
