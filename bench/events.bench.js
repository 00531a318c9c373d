// A burst of an agent's messages: it must reach the page whole and in order, and leave commands answerable.

import assert from "node:assert/strict";
import { launch } from "../tests/e2e/harness/index.js";
import { endOfRun, prepareResearch } from "../tests/e2e/harness/research.js";
import { median, report } from "./measure.js";

const MESSAGES = 10_000;

const BURST = {
  turn: async (agent) => {
    agent.tool("Search");
    await agent.gate("burst");
    for (let number = 0; number < MESSAGES; number++) agent.say(`${number} `);
  },
};

// These run in the page. Its clock is coarse, so the calls are timed together.
async function meanRoundTrip(goesOn) {
  const start = performance.now();
  let calls = 0;
  do await window.shell.invoke("projects", {});
  while (goesOn(++calls));
  return (performance.now() - start) / calls;
}

async function duringBurst(meanRoundTrip, messages) {
  let heard = 0;
  await new Promise((begun) => {
    window.shell.listen("research-event", ({ event }) => event.type === "message" && begun(heard++));
  });
  return meanRoundTrip(() => heard < messages);
}

async function measure() {
  const app = await launch({ files: { "sources.json": { sources: [] } } });
  try {
    const { agent } = await prepareResearch(app, ["12 Elm St"]);
    agent.script(BURST, { MESSAGES });
    await app.click("#rows td", "12 Elm St");
    await app.click("button", "Research this home");
    await app.click("button", "Watch in Due diligence");
    await app.text(".agent-tools", "Search");

    const idle = await app.evaluate(`() => (${meanRoundTrip})((calls) => calls < 300)`);
    await app.evaluate(`() => { window.busy = (${duringBurst})(${meanRoundTrip}, ${MESSAGES}); }`);
    await endOfRun(app, () => agent.open("burst"));
    const busy = await app.evaluate(() => window.busy);

    const messages = (await app.events("research-event")).filter(({ event }) => event.type === "message");
    const numbers = messages.map(({ event }) => Number(event.text));
    assert.deepEqual(numbers, [...Array(MESSAGES).keys()]);
    return { idle, busy };
  } finally {
    await app.desktop.stop();
  }
}

const rounds = [await measure(), await measure(), await measure()];
const typical = (name) => median(rounds.map((round) => round[name]));
report("a small command during a burst of 10,000 events", typical("busy"), typical("idle"), 5);
