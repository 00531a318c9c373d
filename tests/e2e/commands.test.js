// The page's commands as a whole: their names, arguments, replies and order.

import assert from "node:assert/strict";
import { join } from "node:path";
import { e2e } from "./harness/index.js";

const SOURCES = { sources: [{ id: "samples", name: "Samples", backend: "mock" }] };
const files = { "sources.json": SOURCES };

const home = { address: "12 Elm St", city: "Austin", state: "TX", zip: "78704" };
const key = "addr:12 ELM ST||78704";
const query = { zip: "78704" };
const project = 1;

/** A reply that is this error. */
const error = (text) => ({ error: text });
/** A reply that is given once the dialog with this title is cancelled. */
const cancelled = (title, reply = null) => ({ dialog: title, reply });

/**
 * Holds the database's write lock, as the tool server does while it writes, until `release()`. A command that
 * writes meanwhile waits for it, for as long as the busy time-out at most.
 */
async function holdingWrites(desktop) {
  const database = join(desktop.data, "vesk.sqlite3");
  const args = ["-bail", "-cmd", "BEGIN IMMEDIATE", "-cmd", ".print held", database];
  const holder = await desktop.startAndWait("sqlite3", args);
  return {
    async release() {
      holder.stdin.end();
      await holder.ended;
    },
  };
}

// One user's session, in order: the command, its arguments ("?" marks an optional one) and a part of its reply.
// biome-ignore format: a table
const session = (file) => [
  ["list_sources", {}, { sources: [{ id: "samples", enabled: true }] }],
  ["set_source_enabled", { sourceId: "samples", enabled: true }, { sources: [{ enabled: true }] }],
  ["reload_sources", {}, { sources: [{ name: "Samples" }] }],
  ["source_setup", { sourceId: "samples", "run?": "go", "input?": "" }, error('source "samples" has no setup')],
  ["fetch_details", { sourceId: "none", listing: home }, error(/none/)],
  ["add_from_link", { url: "https://example.com/", "stage?": "toured", "project?": project }, error(/link|read/)],
  ["recheck_tracked", { all: true }, { checked: 0 }],

  ["create_project", { name: "Move", side: "buying" }, { id: project, name: "Move" }],
  ["update_project", { id: project, name: "Austin", side: "both" }, { name: "Austin", side: "both" }],
  ["add_typed_home", { project, home, "own?": true }, key],
  ["projects", {}, [{ name: "Austin", homes: 1 }]],
  ["project_homes", { project }, [{ key, research: { role: "selling" } }]],
  ["project_notes", { project }, { key: "project:1" }],
  ["set_role", { key, role: "buying", "project?": project }, { role: "buying" }],
  ["set_stage", { key, "stage?": "toured", "project?": project }, { stage: "toured" }],
  ["remove_from_project", { key, project }, { projects: [] }],
  ["add_to_project", { key, project, "stage?": "offer" }, { stage: "offer" }],
  ["research_in", { key, "project?": project }, { key, stage: "offer" }],
  ["tracked", {}, [{ key }]],

  ["save_search", { name: "Near", query, project }, 1],
  ["update_search", { id: 1, name: "Nearer", query }, null],
  ["search", { searchId: 7, query, "savedId?": 1 }, null],
  ["watch_changes", { id: 1 }, { changes: [], gone: [] }],
  ["mark_seen", { id: 1 }, null],
  ["saved_searches", { "project?": project }, [{ name: "Nearer", changes: 0 }]],
  ["delete_search", { id: 1 }, null],

  ["add_tag", { key, tag: "Big  Yard", "project?": project }, { tags: ["big yard"] }],
  ["remove_tag", { key, tag: "big yard", "project?": project }, { tags: [] }],
  ["create_thread", { key, name: "Roof", "kind?": "general", "project?": project }, { threads: [{ id: 1, name: "Roof" }] }],
  ["rename_thread", { id: 1, name: "Attic", "project?": project }, { threads: [{ name: "Attic" }] }],
  ["mark_thread_seen", { id: 1, "project?": project }, { key }],
  ["add_link", { key, url: "https://example.com/", "label?": "Plat", "thread?": 1, "project?": project }, { links: [{ label: "Plat", thread_id: 1 }] }],
  ["delete_link", { id: 1, "project?": project }, { links: [] }],
  ["add_note", { key, body: "Leaks", "thread?": 1, "project?": project }, { notes: [{ body: "Leaks", author: "you" }] }],
  ["add_concern", { key, summary: "Old roof", "severity?": "high", "thread?": 1, "note?": 1, "project?": project }, { findings: [{ severity: "high", note_id: 1 }] }],
  ["dismiss_finding", { id: 1, dismissed: true, "project?": project }, { findings: [{ dismissed: true }] }],
  ["add_question", { key, text: "How old?", "who?": "seller", "todo?": false, "thread?": 1, "note?": 1, "project?": project }, { questions: [{ who: "seller", status: "open" }] }],
  ["answer_question", { id: 1, answer: "1998", "source?": "permit", "project?": project }, { questions: [{ answer: "1998", source: "permit" }] }],
  ["set_question_status", { id: 1, status: "dropped", "project?": project }, { questions: [{ status: "dropped" }] }],
  ["export_markdown", { key, "project?": project, "view?": "full", "thread?": 1 }, /Attic.*Leaks/s],
  ["delete_note", { id: 1, "project?": project }, { notes: [] }],
  ["delete_thread", { id: 1, "project?": project }, { threads: [] }],
  ["add_post", { key, "thread?": null, body: "Plans", paths: [file], "project?": project }, { notes: [{ body: "Plans" }], files: [{ name: "plan.txt" }] }],

  ["open_file", { id: 1 }, null],
  ["remove_file", { id: 1, "project?": project }, { files: [] }],
  ["add_files", { key, paths: [file], "thread?": null, "project?": project }, { files: [{ size: 5 }] }],
  ["attach_files", { key, "thread?": null, "project?": project }, cancelled("Attach files to this home")],
  ["pick_files", {}, cancelled("Attach to this post", [])],
  ["save_pasted", {}, error("expected the pasted file's bytes")],
  ["paste_clipboard_image", { name: "Shot" }, null],
  ["tools_status", {}, { playbooks: [{ name: "Design", kinds: ["design"] }], playbooks_dir: /playbooks$/ }],
  ["open_playbooks", {}, null],

  ["export_data", {}, cancelled("Export Vesk data")],
  ["import_data", {}, cancelled("Import Vesk data")],
  ["choose_backup_folder", {}, cancelled("Back up Vesk to")],
  ["backup_status", {}, { settings: null }],
  ["back_up", { force: true }, error("automatic backup is off")],
  ["set_backup_folder", { "folder?": `${file} backups` }, { settings: { keep: 7 } }],
  ["delete_project", { id: project }, error("Austin still has 1 home and 0 saved searches; remove them first")],

  ["list_agents", {}, { running: [] }],
  ["check_agents", {}, [{ installed: false }, { installed: false }]],
  ["connect_agent", { agentId: "none", "methodId?": "" }, error(/none/)],
  ["cancel_connect", { agentId: "none" }, null],
  ["start_research", { key, agentId: "none", "ask?": "", "followUp?": false, "question?": 1, "reply?": 1, "project?": project }, error('no enabled agent "none" in agents.json')],
  ["answer_permission", { key, request: "p1", "option?": "" }, error("that research run has already finished")],
  ["cancel_research", { key }, error("that research run has already finished")],
  ["answer_browse", { request: "browse-1", done: true }, error("the agent isn't waiting on that anymore")],
  ["show_browse", { request: "main" }, error("the browser window is closed")],
  ["check_update", {}, error(/^couldn't check for updates: /)],
  ["install_update", {}, error(/^couldn't check for updates: /)],
];

/** Of `actual`, only what `expected` names; a text that matches its pattern counts as that pattern. */
function partOf(actual, expected) {
  if (expected instanceof RegExp) return expected.test(actual) ? expected : actual;
  if (Array.isArray(actual) && Array.isArray(expected))
    return actual.map((item, index) => partOf(item, expected[index]));
  if (actual?.constructor !== Object || expected?.constructor !== Object) return actual;
  return Object.fromEntries(
    Object.keys(expected).map((name) => [name, partOf(actual[name], expected[name])]),
  );
}

const plain = (args) =>
  Object.fromEntries(Object.entries(args).map(([name, value]) => [name.replace("?", ""), value]));
const invalid = (name, command, description) =>
  `invalid args \`${name}\` for command \`${command}\`: ${description}`;

/** Calls with one argument missing, and with one and all after it ill-typed, each with how its error starts. */
function badCalls([command, args]) {
  const names = Object.keys(plain(args));
  return names.flatMap((name, index) => {
    const spoiled = Object.fromEntries(names.slice(index).map((later) => [later, 0.5]));
    const illTyped = [command, { ...plain(args), ...spoiled }, invalid(name, command, "invalid number")];
    const missing = invalid(name, command, `command ${command} missing required key ${name}`);
    return name in args ? [illTyped, [command, { ...plain(args), [name]: undefined }, missing]] : [illTyped];
  });
}

e2e("the commands", { files }, async ({ app, desktop, step }) => {
  const commands = session(desktop.write("plan.txt", "plans"));

  await step("refuse bad arguments, naming the first", async () => {
    const calls = [
      ...commands.flatMap(badCalls),
      ["delete_search", { id: "3" }, invalid("id", "delete_search", "invalid string")],
      ["delete_search", { id: 2 ** 63 }, invalid("id", "delete_search", "invalid number")],
      ["search", { searchId: -1, query }, invalid("searchId", "search", "invalid number")],
      ["save_search", { name: "", query, project: null }, invalid("project", "save_search", "invalid null")],
      [
        "set_stage",
        { key, stage: "Toured" },
        invalid("stage", "set_stage", "invalid string, expected one of"),
      ],
      ["add_tag", { Key: key }, invalid("key", "add_tag", "command add_tag missing required key key")],
      ["Projects", {}, "Command Projects not found"],
      ["projects ", {}, "Command projects  not found"],
    ];
    const errors = await app.evaluate(
      (calls) =>
        Promise.all(calls.map(([name, args]) => window.shell.invoke(name, args).catch((text) => text))),
      calls,
    );
    const starts = calls.map(([, , start]) => start);
    assert.deepEqual(
      errors.map((text, index) => String(text).slice(0, starts[index].length)),
      starts,
    );

    await assert.rejects(
      app.evaluate(() => window.shell.invokeRaw("mark_seen", new Uint8Array(1))),
      {
        message: invalid(
          "id",
          "mark_seen",
          "command mark_seen expected a value for key id but the IPC call used a bytes payload",
        ),
      },
    );
  });

  await step("each answer", async () => {
    assert.equal(new Set(commands.map(([name]) => name)).size, 70);
    for (const [name, args, expected] of commands) {
      const reply = app
        .invoke(name, { unknown: 1, ...plain(args) })
        .catch((failure) => error(failure.message));
      if (expected?.dialog) await desktop.cancel(expected.dialog);
      const wanted = expected?.dialog ? expected.reply : expected;
      assert.deepEqual(
        { [name]: partOf(await reply, wanted) },
        { [name]: wanted },
        JSON.stringify(await reply),
      );
    }
  });

  await step("write the fields of their records in order", async () => {
    const [sources, agents, tools] = await Promise.all(
      ["list_sources", "list_agents", "tools_status"].map((name) => app.invoke(name, {})),
    );
    // biome-ignore format: a table
    const records = [
      [sources, ["config_path", "sources"]],
      [sources.sources[0], ["id", "name", "backend", "enabled", "setup"]],
      [agents, ["agents", "config_path", "running"]],
      [agents.agents[0], ["id", "name", "installed"]],
      [tools, ["blender", "playbooks", "playbooks_dir"]],
      [tools.playbooks[0], ["description", "kinds", "name"]],
    ];
    assert.deepEqual(
      records.map(([record]) => Object.keys(record)),
      records.map(([, fields]) => fields),
    );
  });

  await step("carry every text there and back, and mend half a surrogate pair", async () => {
    const body = 'a "\\ud83c" \0 \u2028 </script> 🏠';
    const { notes } = await app.invoke("add_note", { key, body: `${body} ${"🏠".slice(0, 1)}!` });
    assert.equal(notes.at(-1).body, `${body} \uFFFD!`);
  });

  await step("keep their order behind one that is held up, and the window goes on", async () => {
    const writer = await holdingWrites(desktop);
    await app.evaluate((key) => {
      window.answered = [];
      for (const tag of [1, 2, 3])
        window.shell
          .invoke("add_tag", { key, tag: `tag ${tag}` })
          .then((reply) => window.answered.push(reply.tags.length));
    }, key);

    assert.match(await app.evaluate(() => window.shell.version()), /^\d+\.\d+\.\d+$/);
    await app.resize(900, 700);
    assert.deepEqual(await app.evaluate(() => window.answered), []);
    await writer.release();
    assert.deepEqual(await app.waitFor(() => window.answered.length === 3 && window.answered), [1, 2, 3]);
  });

  await step("that wait when the window closes are still carried out", async () => {
    const writer = await holdingWrites(desktop);
    await app.evaluate(async (key) => {
      window.shell.invoke("add_tag", { key, tag: "last words" });
      await window.shell.version();
    }, key);
    await desktop.close("Vesk");
    await desktop.windowGone("Vesk");
    await writer.release();
    assert.equal(await app.ended(), 0);
    assert.match(
      await desktop.run("sqlite3", join(desktop.data, "vesk.sqlite3"), "SELECT tag FROM tags"),
      /last words/,
    );
  });
});
