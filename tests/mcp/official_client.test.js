import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { once } from "node:events";
import net from "node:net";
import readline from "node:readline";
import { test } from "node:test";
import { call, connect } from "./program.js";

const bound = ["--listing", "alder"];
const pageText = "URL: http://county/\nTitle: \n\n## Text\n\nDeeds\n";

// Each tool with its arguments and what it answers, in the order of the catalogue.
const recordTools = [
  ["get_home", {}, /^# /],
  ["add_link", { url: "http://county/", label: "Deeds" }, "Saved link http://county/"],
  [
    "record_finding",
    { topic: "hoa", severity: "low", summary: "Dues", sources: [] },
    "Finding F1 [low] Dues",
  ],
  ["update_finding", { id: 1, severity: "info" }, "Finding F1 [info] Dues"],
  ["add_question", { text: "Roof?" }, "Open question #1: Roof?"],
  ["add_todo", { text: "Call" }, "To-do #2: Call"],
  ["answer_question", { id: 1, answer: "New", source: "permit" }, "Answered #1"],
];
const folderTools = [
  ["blender", { script: "" }, /^Finished\.\nNo files were made or changed\./],
  ["attach_file", { path: "blender-output.log", name: "Log" }, /^Attached Log \(\d+ bytes\)/],
];
const browserTools = [
  ["browser_open", { url: "http://county/" }, pageText],
  ["browser_snapshot", {}, pageText],
  ["browser_click", { ref: 3 }, "! no such element"],
  ["browser_fill", { ref: 2, text: " 12 ", submit: true }, pageText],
  ["browser_back", {}, pageText],
  ["browser_ask_user", { ask: "Sign in." }, /^The buyer didn't do this \(busy\)\. Carry on/],
  ["save_file", { url: "http://county/a" }, "Saved a.pdf (2 KB) to the home's files. Read it from /a.pdf"],
];
const listTracked = ["list_tracked", {}, "[]"];
const addNote = ["add_note", { text: "Nice" }, "Saved note in Notes"];

/** The application's end of the bridge. */
async function listen(t) {
  const replies = {
    click: { result: "error", message: "no such element" },
    ask_user: { result: "skipped", reason: "busy" },
    save_file: { result: "saved", name: "a.pdf", size: 2000, path: "/a.pdf" },
  };
  const requests = [];
  const server = net.createServer(async (socket) => {
    const request = JSON.parse(await once(readline.createInterface(socket), "line"));
    requests.push(request);
    const reply = replies[request.action.type] ?? { result: "page", url: "http://county/", text: "Deeds" };
    socket.end(`${JSON.stringify(reply)}\n`);
  });
  await once(server.listen(0, "127.0.0.1"), "listening");
  t.after(() => server.close());
  return {
    requests,
    variables: { VESK_BROWSE: `127.0.0.1:${server.address().port}`, VESK_BROWSE_TOKEN: "t" },
  };
}

async function listAndCall(client, expected) {
  const { tools } = await client.listTools();
  const names = tools.map((tool) => tool.name);
  assert.deepEqual(
    names,
    expected.map(([name]) => name),
  );

  for (const [index, [name, given, answer]] of expected.entries()) {
    const { properties, required = [] } = tools[index].inputSchema;
    const args = properties.key ? { key: "alder", ...given } : given;
    assert.ok(
      required.every((argument) => argument in args),
      name,
    );
    assert.ok(
      Object.keys(args).every((argument) => argument in properties),
      name,
    );
    (answer instanceof RegExp ? assert.match : assert.equal)(await call(client, name, args), answer);
  }
}

for (const [mode, options, toolsWith] of [
  ["one home", bound, (browser) => [...recordTools, ...folderTools, ...browser]],
  ["the tracked homes", [], (browser) => [listTracked, ...recordTools, ...browser, addNote]],
]) {
  test(`lists and calls the tools for ${mode}`, async (t) => {
    await listAndCall(await connect(t, options, { VESK_BLENDER: "/bin/echo" }), toolsWith([]));
  });

  test(`lists and calls the tools for ${mode}, with a browser`, async (t) => {
    const { requests, variables } = await listen(t);
    const client = await connect(t, options, { VESK_BLENDER: "/bin/echo", ...variables });
    await listAndCall(client, toolsWith(browserTools));
    const types = ["open", "snapshot", "click", "fill", "back", "ask_user", "save_file"];
    assert.deepEqual(
      requests.map((request) => request.action.type),
      types,
    );
    assert.deepEqual(requests[3], {
      token: "t",
      action: { type: "fill", ref: 2, text: " 12 ", submit: true },
    });
  });

  test(`refuses wrong types in every argument of the tools for ${mode}`, async (t) => {
    const { variables } = await listen(t);
    const client = await connect(t, options, { VESK_BLENDER: "/bin/echo", ...variables });
    for (const { name, inputSchema } of (await client.listTools()).tools) {
      for (const wrong of [null, -1.5, [[]], { a: 1 }]) {
        const args = Object.fromEntries(Object.keys(inputSchema.properties).map((key) => [key, wrong]));
        const answer = await call(client, name, args);
        assert.equal(
          answer.startsWith('! missing "'),
          inputSchema.required?.length > 0,
          `${name}: ${answer}`,
        );
      }
    }
  });
}

const skip = spawnSync("sh", ["-c", "command -v blender"]).status !== 0 && "Blender isn't installed";

test("Blender saves a model that is then attached, and reports a script that raises", { skip }, async (t) => {
  const client = await connect(t, bound);
  const save = "import bpy, os\nbpy.ops.wm.save_as_mainfile(filepath=os.path.abspath('House.blend'))";
  assert.match(
    await call(client, "blender", { script: save }),
    /^Finished\.\nMade or changed: House\.blend\n/,
  );
  assert.match(await call(client, "attach_file", { path: "House.blend" }), /^Attached House\.blend \(/);

  const raise = "import bpy\nraise ValueError(bpy.path.basename(bpy.data.filepath))";
  const report = await call(client, "blender", { script: raise, open: "House.blend" });
  assert.match(report, /^Failed \(exit code 1\).*ValueError: House\.blend/s);
});
