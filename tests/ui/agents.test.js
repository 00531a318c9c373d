import assert from "node:assert/strict";
import { test } from "node:test";
import { applyEvent, newRun } from "../../ui/src/agents/run.js";
import { permissionWhat, runView } from "../../ui/src/agents/run-view.js";
import { agentRow } from "../../ui/src/settings/agents.js";
import { textOf } from "./fixtures.js";

function shownAfter(...events) {
  const run = newRun("Claude");
  for (const event of events) applyEvent(run, event);
  return textOf(runView(run)).replace("Starting Claude… ", "");
}

test("a tool call keeps what earlier events told, and ends the message before it", () => {
  const tool = (id, fields) => ({ type: "tool", id, title: null, kind: null, status: null, ...fields });
  const text = shownAfter(
    tool(1, { title: "Read deed" }),
    { type: "message", text: "Earlier. " },
    tool(2, { kind: "fetch", status: "failed" }),
    tool(3),
    tool(1, { status: "completed" }),
    { type: "message", text: "Nearly " },
    { type: "thought", text: "hidden" },
    { type: "message", text: "done." },
  );
  assert.equal(text, "Stop ✓ Read deed ✗ fetch … tool Nearly done.");
});

test("only the run's own window takes its browser link away", () => {
  const opened = { type: "browser", request: "browse-2" };
  assert.equal(shownAfter(opened, { type: "browser_closed", request: "browse-1" }), "Show browser Stop");
  assert.equal(shownAfter(opened, { type: "browser_closed", request: "browse-2" }), "Stop");
});

test("a permission request can always be refused, and says what it is for", () => {
  const request = { type: "permission", request: "p1", kind: "execute", title: "List", detail: "ls" };
  const asked = (kind) => shownAfter({ ...request, options: [{ id: "1", name: "Choose", kind }] });
  assert.equal(asked("allow_once"), "Stop Claude wants to List: ls Choose Deny");
  assert.equal(asked("reject_once"), "Stop Claude wants to List: ls Choose");
  for (const title of ["", "ls", "x".repeat(81)])
    assert.equal(permissionWhat({ ...request, title }), "run a command:");
});

test("an agent's row in Settings", () => {
  const agent = {
    id: "claude",
    name: "Claude",
    managed: true,
    installed: true,
    works: true,
    auth_methods: [],
  };
  const [web, console, key] = [{ name: "Web" }, { name: "Console" }, { name: "Key", api_key: true }];
  const cases = [
    [{ installed: false }, "Claude Not connected. Uses your Claude plan. Connect"],
    [{ account: "a@b.test" }, "✓ Claude Connected · a@b.test"],
    [
      { id: "x", auth_methods: [key, web, console] },
      "! Claude Not signed in. Or sign in with Console . Sign in",
    ],
    [{ id: "x", auth_methods: [key], hint: "Use `x login`" }, "! Claude Not signed in. Use x login"],
    [{ works: false, error: "it exited" }, "! Claude it exited. Try again"],
  ];
  for (const [fields, text] of cases) assert.equal(textOf(agentRow({ ...agent, ...fields })), text);
});
