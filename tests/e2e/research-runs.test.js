// Research runs, from the request to the posted report. The stand-in agent uses the real tool server.

import assert from "node:assert/strict";
import { join } from "node:path";
import { descendantsOf, e2e, eventually, isRunning } from "./harness/index.js";
import { endOfRun, prepareResearch, setAgents } from "./harness/research.js";

const NO_SOURCES = { files: { "sources.json": { sources: [] } } };
const BRIEF_RUN = {
  turn: (agent) => {
    agent.tool("Search");
    agent.say("All clear.");
  },
};
const WAITING_RUN = {
  turn: async (agent) => {
    await agent.call("get_home");
    agent.say("Waiting.");
    await agent.cancelled;
  },
};

const lastPrompt = (agent) => agent.received("session/prompt").at(-1).prompt[0].text;
const ownServer = (agent) => agent.received("session/new").at(-1).mcpServers[0];
const reportOf = ({ research }) => research.notes.find((note) => note.id === research.runs.at(-1).note_id);
const showResearch = (app) => app.click("#page-nav button", "Due diligence");
const saying = (app, key, text) =>
  app.waitForEvent("research-event", (payload) => payload.key === key && payload.event.text === text);

e2e("each kind of run", NO_SOURCES, async ({ app, desktop, step }) => {
  const { agent, project, keys, send } = await prepareResearch(app, ["12 Elm St"]);
  const [key] = keys;
  desktop.write(join(desktop.data, "playbooks/mine.md"), "---\nkinds: offer\n---\nBid low.");
  await app.click("#rows td", "12 Elm St");

  await step("a first run counts only what it added, though another project has links too", async () => {
    const other = await app.invoke("create_project", { name: "Other", side: "buying" });
    const { threads } = await send("create_thread", { key, name: "Theirs", project: other.id });
    const thread = threads.find(({ name }) => name === "Theirs").id;
    await send("add_link", { key, url: "https://example.com/theirs", thread, project: other.id });
    agent.script({
      turn: async (agent) => {
        await agent.call("add_link", { url: "https://example.com/deed", label: "Deed" });
        await agent.call("add_question", { text: "How old is the roof?", who: "seller" });
        agent.say(`Tools may take ${process.env.MCP_TOOL_TIMEOUT} ms.`);
      },
    });
    await app.type("[data-field=ask]", "Mind the well");
    const done = await endOfRun(app, () => app.click("button", "Research this home"));

    const run = done.research.runs.at(-1);
    assert.deepEqual(
      [run.kind, run.ask, run.outcome, run.links_added],
      ["research", "Mind the well", "done", 1],
    );
    assert.equal(reportOf(done).body, "Tools may take 720000 ms.");
    assert.equal(done.research.questions[0].note_id, run.note_id);
    assert.match(lastPrompt(agent), /12 Elm St.*## The project: Our move.*> Mind the well/s);
    const options = `--listing|${key}|--author|sam|--thread|${done.thread}|--project|${project}`;
    assert.equal(ownServer(agent).args.join("|"), `mcp|${options}`);
    await showResearch(app);
    await app.text(".run-outcome", "Sam finished: its report is posted in Due diligence, with 1 new link.");
  });

  await step("a follow-up", async () => {
    agent.script(BRIEF_RUN);
    const done = await endOfRun(app, () => app.click("button", "Follow up"));
    assert.equal(done.research.runs.at(-1).kind, "follow_up");
    assert.match(lastPrompt(agent), /This is a follow-up.*How old is the roof\?/s);
  });

  await step("one question", async () => {
    agent.script({
      turn: async (agent) => {
        const id = Number(agent.prompt.match(/The question \(#(\d+)\): How old is the roof/)[1]);
        await agent.call("answer_question", { id, answer: "Six years." });
        agent.say("Six years.");
      },
    });
    const { research } = await endOfRun(app, () => app.click("button", "Look into it"));
    const [question] = research.questions;
    assert.equal(question.answer, "Six years.");
    assert.deepEqual(
      [research.runs.at(-1).kind, research.runs.at(-1).question_id],
      ["question", question.id],
    );
  });

  await step("a reply in a topic follows the playbook of its kind", async () => {
    agent.script(BRIEF_RUN);
    const { threads } = await send("create_thread", { key, name: "Our bid", kind: "offer" });
    await app.reload();
    await app.click("#rows td", "12 Elm St");
    await app.click("button", "Our bid");
    await app.type(".post-composer textarea", "How much?");
    const done = await endOfRun(app, () => app.click("[data-act=ask-topic]"));
    assert.equal(reportOf(done).thread_id, threads.find(({ name }) => name === "Our bid").id);
    assert.match(
      lastPrompt(agent),
      /The topic this run replies in.*<topic>.*How much\?.*<playbook>\nBid low\./s,
    );
    await app.text(".post-body", "All clear.");
  });

  await step("a reply in a project's notes belongs to that project, whichever is open", async () => {
    const notes = `project:${project}`;
    const { threads } = await send("create_thread", { key: notes, name: "Areas" });
    const reply = threads[0].id;
    await send("add_post", { key: notes, thread: reply, body: "Which is quieter?", paths: [] });
    agent.script({
      turn: async (agent) => agent.say(String((await agent.call("add_todo", { text: "Visit" })).failed)),
    });
    const done = await endOfRun(app, () =>
      app.invoke("start_research", { key: notes, agentId: "sam", reply }),
    );
    assert.deepEqual([reportOf(done).body, done.research.questions[0].text], ["false", "Visit"]);
    assert.match(lastPrompt(agent), /<project>\n## The project: Our move.*Which is quieter\?/s);
    assert.deepEqual(ownServer(agent).args.slice(-2), ["--project", String(project)]);
  });

  await step("requests that are refused", async () => {
    const idle = { id: "idle", name: "Idle", command: "true", enabled: false };
    setAgents(desktop, [agent.entry, idle, { id: "new", name: "Newcomer", package: "newcomer" }]);
    const theirs = await send("project_notes");
    const cases = [
      [{ agentId: "idle" }, 'no enabled agent "idle" in agents.json'],
      [{ agentId: "new" }, "Newcomer isn't set up on this computer yet. Connect it in Settings."],
      [{ key: theirs.key }, "research runs are on a home; in a project's notes, ask in a topic"],
      [{ reply: theirs.threads[0].id }, `topic ${theirs.threads[0].id} is about a different home`],
      [{ question: theirs.questions[0].id }, `question #${theirs.questions[0].id} is about a different home`],
    ];
    for (const [args, error] of cases)
      assert.equal(await app.errorOf("start_research", { key, agentId: "sam", ...args }), error);
    assert.deepEqual((await app.invoke("list_agents")).running, []);
    assert.equal(await app.errorOf("cancel_research", { key }), "that research run has already finished");
  });
  assert.deepEqual(await app.scriptErrors(), []);
});

// An agent keeps its state for its user, and two of its processes at once may break it.
e2e("a run waits while Settings checks its agent", NO_SOURCES, async ({ app, step }) => {
  const { agent, keys, send } = await prepareResearch(app, ["12 Elm St", "14 Elm St"]);
  agent.script({ start: (agent) => agent.gate("checked"), ...BRIEF_RUN });
  // As Settings does, without waiting for the reply.
  await app.evaluate(() => {
    window.shell.invoke("check_agents").then((checks) => {
      window.checkedAgents = checks;
    });
  });
  const [checking] = await eventually(() => agent.running().length === 1 && agent.running());
  const waiting = "Waiting for Settings to finish checking Sam…";

  await step("Stop ends the wait at once", async () => {
    await send("start_research", { key: keys[1], agentId: "sam" });
    await saying(app, keys[1], waiting);
    const done = await endOfRun(app, () => send("cancel_research", { key: keys[1] }));
    assert.deepEqual([done.ok, done.research.runs.at(-1).outcome], [true, "stopped"]);
    assert.deepEqual(agent.running(), [checking]);
  });

  await step("the run starts its agent once the check's has ended", async () => {
    await send("start_research", { key: keys[0], agentId: "sam" });
    await saying(app, keys[0], waiting);
    assert.deepEqual(agent.running(), [checking]);
    const done = await endOfRun(app, () => agent.open("checked"));
    assert.equal(done.error, null);
    assert.equal((await app.waitFor(() => window.checkedAgents))[0].works, true);
    assert.equal(agent.received("session/new").length, 1);
  });
});
e2e("how a run ends", NO_SOURCES, async ({ app, step }) => {
  const { agent, keys, send } = await prepareResearch(app, ["12 Elm St"]);
  const [key] = keys;
  const start = (args) => send("start_research", { key, agentId: "sam", ...args });
  const summary = (done) => {
    const { outcome, error } = done.research.runs.at(-1);
    assert.deepEqual([done.error, done.ok], [error, error === null]);
    return [outcome, error, done.stop_reason, reportOf(done)?.body];
  };
  await app.click("#rows td", "12 Elm St");

  const failures = [
    [
      (agent) => agent.exit(console.error("Out of memory") ?? 1),
      ["failed", "Sam exited unexpectedly: Out of memory", null, undefined],
    ],
    [
      (agent) => agent.say("é".repeat(401)),
      ["failed", `Sam didn't research anything: ${"é".repeat(400)}`, "end_turn", undefined],
    ],
    [
      (agent) => agent.tool("Search") && "max_tokens",
      ["failed", "Sam finished without a report (max_tokens)", "max_tokens", undefined],
    ],
  ];
  for (const [turn, expected] of failures) {
    await step(expected[1].split(/[:(]/)[0].trim(), async () => {
      agent.script({ turn });
      await app.click("[data-tab=overview]");
      assert.deepEqual(summary(await endOfRun(app, start)), expected);
      await app.text(".ov-summary .run-error", expected[1]);
      await showResearch(app);
      await app.text(".run-error", expected[1]);
    });
  }

  await step("stopped before it wrote anything", async () => {
    agent.script({ turn: (agent) => agent.permission({ title: "Look around" }) && agent.cancelled });
    await app.click("[data-act=research]");
    await app.text(".agent-perm");
    const done = await endOfRun(app, () => app.click(".agent-head button", "Stop"));
    assert.deepEqual(summary(done), ["stopped", null, "cancelled", undefined]);
    await app.text(".run-outcome", "Stopped.");
  });

  await step("stopped with something to say", async () => {
    agent.script(WAITING_RUN);
    await start();
    await saying(app, key, "Waiting.");
    const done = await endOfRun(app, () => send("cancel_research", { key }));
    assert.deepEqual(summary(done), ["stopped", null, "cancelled", "Waiting."]);
    await eventually(() => agent.running().length === 0);
  });

  await step("with a report whose topic has gone", async () => {
    const reply = (await send("create_thread", { key, name: "Brief" })).threads.at(-1).id;
    agent.script({ turn: (agent) => agent.gate("deleted").then(() => agent.say(agent.tool("Search"))) });
    await start({ reply });
    await send("delete_thread", { id: reply });
    const done = await endOfRun(app, () => agent.open("deleted"));
    const topic = done.research.threads.find(({ id }) => id === reportOf(done).thread_id);
    assert.deepEqual([done.ok, topic.name], [true, "Due diligence"]);
  });
});

// A Blender that never finishes.
function prepare(desktop) {
  desktop.env.VESK_BLENDER = desktop.write("blender", "#!/bin/sh\nexec sleep 1000\n", 0o755);
}

e2e("runs that are going", { ...NO_SOURCES, prepare }, async ({ app, step }) => {
  const { agent, keys, send } = await prepareResearch(app, ["12 Elm St", "7 Oak Ave"]);
  const start = (key) => send("start_research", { key, agentId: "sam" });
  const lastRunOf = async (key) =>
    (await send("tracked")).find((home) => home.key === key).research.runs.at(-1);

  await step("two homes at once, but one run for each", async () => {
    agent.script({
      turn: async (agent) => {
        const choice = await agent.permission({
          title: "Run ls",
          kind: "execute",
          rawInput: { command: "ls" },
        });
        agent.tool("ls");
        agent.say(`You chose ${choice}.`);
      },
    });
    for (const key of keys) await start(key);
    await assert.rejects(start(keys[0]), { message: "this home is already being researched" });
    for (const key of keys)
      await app.waitForEvent(
        "research-event",
        (sent) => sent.key === key && sent.event.type === "permission",
      );
  });

  await step("a page that is loaded afresh still shows what each waits for", async () => {
    await app.reload();
    for (const [address, button, report] of [
      ["7 Oak Ave", "Reject", "You chose reject."],
      ["12 Elm St", "Allow", "You chose allow."],
    ]) {
      await app.click("#rows td", address);
      await showResearch(app);
      const done = await endOfRun(app, () => app.click(".agent-perm button", button));
      assert.equal(reportOf(done).body, report);
      assert.equal(done.research.runs.length, 1);
      await app.click("#page-back");
    }
  });

  for (const [ending, end] of [
    ["closing the window", () => app.quit()],
    ["SIGTERM", () => process.kill(app.pid, "SIGTERM") && app.ended()],
    ["being killed", () => process.kill(app.pid, "SIGKILL") && app.ended()],
  ]) {
    await step(`${ending} leaves nothing running within seconds, and the run interrupted`, async () => {
      agent.script({
        turn: async (agent) => {
          await agent.detach("sleep", "1000");
          await agent.call("blender", { script: "pass" });
        },
      });
      await app.click("#rows td", "12 Elm St");
      await showResearch(app);
      await app.click("button", "Follow up");
      await app.text(".agent-perm", "wants to run a script in Blender");
      await app.click(".agent-perm button", "Allow");
      const [, , toolServer] = await eventually(() => agent.running().length === 3 && agent.running());
      await eventually(() => descendantsOf(Number(toolServer)).length > 0);
      const left = descendantsOf(app.pid);
      const began = Date.now();
      await end();
      await eventually(() => !left.some(isRunning));
      assert.ok(Date.now() - began < 10_000, `ended after ${Date.now() - began} ms`);
      await app.startAgain();
      assert.equal((await lastRunOf(keys[0])).outcome, "interrupted");
    });
  }
});
