// Texts from listings, sources, agents and file names are shown as text, whatever they hold.

import assert from "node:assert/strict";
import { join } from "node:path";
import { StandIn } from "../peers/agent-script.js";
import { e2e } from "./harness/index.js";
import { openMarket, PICTURE } from "./page/market.js";
import { act, field, noScriptErrors } from "./page/steps.js";

// Each leaves an element, an attribute or a class with "pwn" in its name if it is ever taken for markup.
// They are short enough for a tag and a topic's name.
const HOSTILE = [`"'><img pwn src=x onerror=pwn=1>`, `" pwn="1' pwn='1</textarea><pwn>`, "constructor"];

const market = await openMarket();

function hostileListing(text, index) {
  const names =
    "address unit city state zip parcel_id mls_id title property_type status broker url photo_url";
  const details = { [text]: text, list: [text], nested: { [text]: { text } }, remarks: text };
  Object.assign(details, { highlights: { [text]: text }, price_history: [`${text} ${text}`] });
  const fields = Object.fromEntries(names.split(" ").map((name) => [name, text]));
  return { ...fields, id: text, price: index, details, details_available: true };
}

const AGENT_SCRIPT = {
  turn: async (agent) => {
    const link = `https://a.test/${TEXT.replaceAll(" ", "")}`;
    const finding = { topic: "other", severity: "high", summary: TEXT, details: TEXT, sources: [TEXT, link] };
    await agent.call("record_finding", finding);
    await agent.call("add_link", { url: link, label: TEXT });
    await agent.call("add_question", { text: TEXT, who: TEXT });
    await agent.call("add_todo", { text: TEXT, who: TEXT });
    agent.plan({ [TEXT]: TEXT });
    agent.tool(TEXT, { kind: TEXT, status: TEXT });
    agent.say(TEXT);
    const option = { optionId: TEXT, name: TEXT, kind: TEXT };
    await agent.permission({ title: TEXT, kind: "execute", rawInput: { command: TEXT } }, [option]);
    agent.say("[x](http://a.test/(http://b.test/pwn=1)");
    agent.say(
      ["\n#", "\n-", "\n>", "\n|", "\n```\n", "\n```\n"]
        .map((mark) => `${mark} ${TEXT}`)
        .join("")
        .repeat(25),
    );
  },
};

let standIn;

function prepare(desktop) {
  standIn = new StandIn(desktop.home, "agent", HOSTILE.join(""));
  market.replies.mls = { listings: HOSTILE.map(hostileListing), warnings: HOSTILE };
  const sources = [{ ...market.source("mls", HOSTILE.join("")), id: HOSTILE[1] }];
  desktop.write(join(desktop.data, "sources.json"), JSON.stringify({ sources }));
  desktop.write(join(desktop.data, "agents.json"), JSON.stringify({ agents: [standIn.entry] }));
}

/** Runs in the page: from now on, whatever an injection leaves in the document is noted. */
function watchForInjections() {
  window.injected = new Set();
  new MutationObserver(() => {
    for (const element of document.querySelectorAll("*")) {
      const names = [element.localName, ...element.getAttributeNames(), ...element.classList];
      if (names.some((name) => /pwn|native code/.test(name))) window.injected.add(element.outerHTML);
    }
  }).observe(document, { subtree: true, childList: true, attributes: true });
}

e2e("hostile texts", { prepare }, async ({ app, desktop, step }) => {
  await app.evaluate(watchForInjections);
  await app.text(".w-item", "Connected");
  await app.click("#welcome-close");
  await app.click("#first-project");
  await app.fill("#project-form [name=name]", HOSTILE[0] + HOSTILE[1]);
  await app.click("#project-save");
  await app.click("#views .tab", "Search");
  await app.fill("#search [name=city]", HOSTILE[1]);
  await app.click("#save");
  await app.answerPrompt(HOSTILE.join(""));
  await app.text("#source-problems", HOSTILE[0]);
  await app.click("#rows tr .listing-title");

  for (const [index, text] of HOSTILE.entries()) {
    await step(text, async () => {
      await app.text("#page-head h2", text);
      await app.click("[data-tab=overview]");
      await act(app, "details");
      await app.text(".detail-error");
      standIn.script(AGENT_SCRIPT, { TEXT: text });
      await act(app, "research");
      // The link moves with the run's status, which stands still only once the agent waits.
      await app.text(".agent-perm");
      await app.click(".run-line .topic-link");
      await app.text(".agent-plan");
      await app.click(".agent-perm [data-option]");
      await act(app, "read-report");
      await app.text("#report-body", text.slice(0, 5));
      await app.click("#report-close");

      const key = await app.evaluate(() => document.querySelector(".page-actions").dataset.key);
      const { threads } = await app.invoke("create_thread", { key, name: text, kind: text });
      const names = ["png", "pdf"].map((extension) => `${text.replaceAll("/", "")}.${extension}`);
      const paths = names.map((name) => desktop.write(name, PICTURE));
      await app.invoke("add_post", {
        key,
        thread: threads.find(({ name }) => name === text).id,
        body: text,
        paths,
      });
      await app.fill(field("tag"), text);
      await app.press("Enter");
      await app.text(".badges .tag");
      await app.click(".nav-topic", text);
      await app.type(field("post:"), text);
      await app.click(".post-image");
      await app.click("#image-close");
      await act(app, "topic-rename");
      await act(app, "topic-rename-cancel");
      await app.click("[data-tab=library]");
      await app.click("[data-tab=overview]");
      await act(app, "f-details");
      await app.text(".finding-details", text);
      await act(app, "answering");
      await app.fill(field("answer"), text);
      await app.fill(field("source"), text);
      await act(app, "answer-q");
      await act(app, "toggle-settled");
      await app.text(".answer", text);
      if (index < HOSTILE.length - 1) await app.click("[data-nav=next]");
    });
  }

  await app.click("[data-nav=back]");
  await app.click("#views .tab", "Properties");
  await app.text("#summary", `${HOSTILE.length} homes`);
  assert.deepEqual(await app.evaluate(() => [window.pwn, ...window.injected]), [null]);
  await noScriptErrors(app);
});
