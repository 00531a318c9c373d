// Checking and connecting agents in Settings.

import assert from "node:assert/strict";
import { mkdirSync, symlinkSync } from "node:fs";
import { join } from "node:path";
import { StandIn, standInProgram } from "../peers/agent-script.js";
import { e2e, eventually } from "./harness/index.js";
import { setAgents } from "./harness/research.js";

const LINK = "https://example.com/sign-in?code=1";
const SIGN_IN = {
  signIn: (agent) => {
    console.error(`Opening ${LINK} in your browser`);
    return agent.gate("signed-in");
  },
};

// Puts this Node.js where the private one belongs, with an npm that installs the stand-in once it is let.
function prepareRuntime(desktop, agent) {
  const home = join(desktop.data, "runtime/node-v24.21.0");
  mkdirSync(join(home, "bin"), { recursive: true });
  symlinkSync(process.execPath, join(home, "bin/node"));
  desktop.write(
    join(home, "lib/node_modules/npm/bin/npm-cli.js"),
    `const fs = require("fs");
     const folder = process.argv.at(-2) + "/node_modules/sam";
     const install = () => {
       if (!fs.existsSync(${JSON.stringify(`${agent.scriptFile}.gate-npm`)})) return setTimeout(install, 10);
       fs.mkdirSync(folder, { recursive: true });
       fs.writeFileSync(folder + "/package.json", '{"bin": "cli.js"}');
       fs.symlinkSync(${JSON.stringify(standInProgram)}, folder + "/cli.js");
     };
     install();`,
  );
}

e2e("connecting an agent", async ({ app, desktop, step }) => {
  const sam = new StandIn(desktop.folder, "sam", "Sam").script(SIGN_IN, { LINK });
  const ready = new StandIn(desktop.folder, "ready", "Ready");
  prepareRuntime(desktop, sam);
  setAgents(desktop, [
    { id: "sam", name: "Sam", package: "sam@1", args: [sam.scriptFile] },
    ready.entry,
    { id: "lost", name: "Lost", command: "/no/agent" },
    { id: "off", name: "Off", command: "/no/agent", enabled: false },
  ]);
  const row = (text) => app.text(".w-item", text);

  await step("Settings shows how each agent stands, in the file's order", async () => {
    await app.click("button:enabled", "Check again");
    await row("Connected · pat@example.com");
    assert.deepEqual(
      (await app.texts(".w-what")).slice(0, 3).map((text) => text.replace(/\s+/g, " ").trim()),
      [
        "Sam Not connected.",
        "Ready Connected · pat@example.com",
        `Lost couldn't run /no/agent: No such file or directory. Check the "lost" entry in agents.json.`,
      ],
    );
  });

  await step("the install shows its progress, and can be stopped", async () => {
    await app.click(".w-item button", "Connect");
    await row("Downloading the agent");
    assert.equal(await app.errorOf("connect_agent", { agentId: "sam" }), "Sam is already being connected");
    await app.click(".w-item button", "Stop");
    await row("Not connected.");
    assert.deepEqual(await app.texts(".w-error"), []);
  });

  await step("the sign-in shows its link, and can be stopped", async () => {
    sam.open("npm");
    await app.click(".w-item button", "Connect");
    await app.click(".w-item a", "open it here");
    await eventually(() => desktop.opened().includes(LINK));
    await row("Sign in with your plan in your browser.");
    await app.click(".w-item button", "Stop");
    await row("Not signed in.");
    assert.deepEqual(sam.running(), []);
  });

  await step("the end of a stopped connection leaves the next one alone", async () => {
    const first = await app.evaluate(async () => {
      const call = (name) => window.shell.invoke(name, { agentId: "sam" }).catch(String);
      const signingIn = () =>
        new Promise((go) => window.shell.listen("agent-connect", ({ link }) => link && go()));
      const first = call("connect_agent");
      await signingIn();
      call("cancel_connect");
      window.second = call("connect_agent");
      await signingIn();
      return first;
    });
    assert.equal(first, "Stopped.");
    assert.equal(await app.errorOf("connect_agent", { agentId: "sam" }), "Sam is already being connected");
    await app.invoke("cancel_connect", { agentId: "sam" });
    assert.equal(await app.evaluate(() => window.second), "Stopped.");
  });

  await step("a check waits while the agent is being signed in", async () => {
    await app.evaluate(async () => {
      window.signedIn = window.shell.invoke("connect_agent", { agentId: "sam" }).catch(String);
      await new Promise((go) => window.shell.listen("agent-connect", ({ link }) => link && go()));
    });
    const started = sam.received("initialize").length;
    const checked = ready.received("initialize").length;
    await app.evaluate(() => {
      window.checked = window.shell.invoke("check_agents");
    });
    // The check of another agent, beside which Sam's would have started, has come and gone.
    await eventually(() => ready.received("initialize").length > checked && ready.running().length === 0);
    assert.equal(sam.received("initialize").length, started);
    await app.invoke("cancel_connect", { agentId: "sam" });
    assert.equal(await app.evaluate(() => window.signedIn), "Stopped.");
    const checks = await app.evaluate(() => window.checked);
    assert.deepEqual(
      checks.filter(({ id }) => id === "sam").map(({ works, signed_out }) => ({ works, signed_out })),
      [{ works: true, signed_out: true }],
    );
    assert.equal(sam.received("initialize").length, started + 1);
  });

  await step("a finished sign-in connects it", async () => {
    sam.open("signed-in");
    await app.click(".w-item button", "Sign in");
    await eventually(async () => (await app.texts(".w-item", "Connected · pat@example.com")).length === 2);
    const texts = (await app.events("agent-connect"))
      .slice(-4)
      .map(({ text, link }) => link ?? text.slice(0, 13));
    assert.deepEqual(texts, ["Checking Sam…", "Sign in with ", LINK, "Checking Sam…"]);
  });

  await step("connections that fail say why", async () => {
    const cases = [
      [{ agentId: "nobody" }, 'no agent "nobody" in agents.json'],
      [{ agentId: "off" }, "couldn't run `/no/agent`: No such file or directory"],
      [{ agentId: "ready", methodId: "magic" }, "Ready doesn't offer a way to sign in that Vesk can use"],
    ];
    for (const [args, error] of cases) assert.equal(await app.errorOf("connect_agent", args), error);
  });

  await step("one that is signed in signs in again only when given a way", async () => {
    await app.invoke("connect_agent", { agentId: "ready" });
    await app.invoke("connect_agent", { agentId: "ready", methodId: "key" });
    assert.deepEqual(ready.received("authenticate"), [{ methodId: "key" }]);
  });
});

// As the pinned adapters report a provider named in their own settings, and credentials kept outside them.
const PROVIDERS = {
  prepare(desktop) {
    const statuses = [
      ["codex", "Codex", { kind: "gateway", label: "Custom model gateway", detail: "local" }],
      ["claude", "Claude", { kind: "external", label: "AWS Bedrock" }],
    ];
    const agents = statuses.map(([id, name, authStatus]) =>
      new StandIn(desktop.folder, id, name).script({ authStatus }),
    );
    setAgents(
      desktop,
      agents.map((agent) => agent.entry),
    );
  },
};

e2e("an agent that works through a provider of its own reads as connected", PROVIDERS, async ({ app }) => {
  await app.text(".w-item", "Connected · Custom model gateway");
  const rows = (await app.texts(".w-item")).map((text) => text.replace(/\s+/g, " ").trim());
  assert.deepEqual(rows.slice(0, 2), [
    "✓ Codex Connected · Custom model gateway",
    "✓ Claude Connected · AWS Bedrock",
  ]);
  assert.deepEqual(await app.texts(".w-item button", "Sign in"), []);
});

// Two first starts of an agent on a fresh state folder can break that folder for good, so a sign-in that
// Settings' own check is still running the agent for waits for that process to end.
let held;
const CHECK_HELD = {
  prepare(desktop) {
    held = new StandIn(desktop.folder, "sam", "Sam").script({ start: (agent) => agent.gate("checked") });
    setAgents(desktop, [held.entry]);
  },
};

e2e("connecting waits while Settings checks the agent", CHECK_HELD, async ({ app, step }) => {
  const sam = held;
  const [checking] = await eventually(() => sam.running().length === 1 && sam.running());
  const waiting = "Waiting for Settings to finish checking Sam…";
  const texts = async () => (await app.events("agent-connect")).map(({ text }) => text);
  const waits = async () => (await texts()).filter((text) => text === waiting).length;
  // Until it says that it waits, or starts the agent beside the check's.
  const connect = async () => {
    const earlier = await waits();
    await app.evaluate(() => {
      window.connected = window.shell.invoke("connect_agent", { agentId: "sam" }).catch(String);
    });
    await eventually(async () => sam.running().length > 1 || (await waits()) > earlier);
  };

  await step("Stop ends the wait at once", async () => {
    await connect();
    assert.deepEqual(sam.running(), [checking]);
    await app.invoke("cancel_connect", { agentId: "sam" });
    assert.equal(await app.evaluate(() => window.connected), "Stopped.");
    assert.deepEqual(sam.running(), [checking]);
  });

  await step("the sign-in starts the agent once the check's process has ended", async () => {
    await connect();
    assert.deepEqual(sam.running(), [checking]);
    sam.open("checked");
    assert.equal((await app.evaluate(() => window.connected)).account, "pat@example.com");
    assert.deepEqual((await texts()).slice(-2), [waiting, "Checking Sam…"]);
    assert.equal(sam.received("initialize").length, 2);
  });
});
