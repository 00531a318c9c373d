// How the program starts, fails to start, and ends.

import assert from "node:assert/strict";
import {
  copyFileSync,
  existsSync,
  mkdirSync,
  readdirSync,
  readFileSync,
  readlinkSync,
  symlinkSync,
  utimesSync,
} from "node:fs";
import { join, resolve } from "node:path";
import { test } from "node:test";
import { App, Desktop, e2e, eventually, PROGRAM, run } from "./harness/index.js";
import { endOfRun, prepareResearch } from "./harness/research.js";

test("a start that fails says why in one line, and in a dialog where there is a display", async (t) => {
  const desktop = await Desktop.start();
  t.after(() => desktop.stop());
  mkdirSync(join(desktop.data, "vesk.sqlite3"));
  const { DISPLAY: _, ...withoutDisplay } = desktop.env;

  const program = desktop.start(PROGRAM);
  const title = "Vesk couldn't start";
  await desktop.accept(title);
  assert.deepEqual([await program.ended, program.stdout], [1, ""]);
  assert.match(program.stderr, /^vesk: database: [^\n]*\n$/);

  const noDisplay = /^vesk: error while running Vesk: there is no display[^\n]*\n$/;
  for (const [args, env, line] of [
    [["mcp"], withoutDisplay, /^error: database: [^\n]*\n$/],
    [[], withoutDisplay, noDisplay],
    [["MCP"], withoutDisplay, noDisplay],
    [["--", "mcp"], withoutDisplay, noDisplay],
  ]) {
    const { status, stdout, stderr } = await run(PROGRAM, args, { env });
    assert.match(stderr, line);
    assert.deepEqual([status, stdout], [1, ""]);
  }
});

test("a start while another shows why it failed brings that dialog forward", async (t) => {
  const desktop = await Desktop.start();
  t.after(() => desktop.stop());
  mkdirSync(join(desktop.data, "vesk.sqlite3"));
  const title = "Vesk couldn't start";
  const first = desktop.start(PROGRAM);
  const dialog = await desktop.window(title);
  await desktop.run("xdotool", "windowminimize", dialog);
  await desktop.windowGone(title);

  const again = desktop.start(PROGRAM);
  let status;
  again.ended.then((ended) => {
    status = ended;
  });
  await eventually(() => status !== undefined, "the later start to end");
  assert.deepEqual([status, again.stdout, again.stderr], [0, "", ""]);
  await eventually(async () => (await desktop.windows(title)).includes(dialog), "the dialog to come back");
  assert.deepEqual(await desktop.windows(title), [dialog]);

  await desktop.accept(title);
  assert.equal(await first.ended, 1);
});

e2e("the next start tidies up after the last", async ({ app, desktop }) => {
  const sql = (statement) => desktop.run("sqlite3", join(desktop.data, "vesk.sqlite3"), statement);
  const [old, recent] = ["old.png", "recent.png"].map((name) =>
    desktop.write(join(desktop.data, "pasted", name), "x"),
  );
  utimesSync(old, 0, 0);
  const sources = desktop.write(join(desktop.data, "sources.json"), "{ not JSON");

  await app.restart(() =>
    sql("INSERT INTO runs (key, agent, kind, started_at) VALUES ('home', 'agent', 'research', 1000)"),
  );

  assert.equal(await sql("SELECT outcome, finished_at FROM runs"), "interrupted|1000\n");
  assert.deepEqual([existsSync(old), existsSync(recent)], [false, true]);
  assert.match(app.stderr, /^sources config error, using defaults: .*sources\.json/m);
  assert.equal(readFileSync(sources, "utf8"), "{ not JSON");
  assert.equal((await app.invoke("list_sources")).sources.length, 1);
});

const installed = {
  files: {
    "sources.json": {
      sources: [{ id: "plugin", name: "Plugin", backend: "command", command: `\${plugins}/find` }],
    },
  },
  prepare(desktop) {
    installed.program = desktop.write("prefix/bin/vesk-app", "", 0o755);
    copyFileSync(PROGRAM, installed.program);
    desktop.write("prefix/share/vesk/plugins/find", "#!/bin/sh\nfrom-profile\n", 0o755);
    desktop.write("tools/from-profile", `#!/bin/sh\necho '[{"id": "1", "address": "1 Elm St"}]'\n`, 0o755);
    desktop.write(".profile", "echo Welcome; PATH=$HOME/tools:$PATH");
  },
  env: { SHELL: "/bin/sh" },
};

e2e("children find the installed plugins and the login shell's tools", installed, async ({ app }) => {
  await app.invoke("search", { searchId: 1, query: {} });
  const { rows, error } = await app.waitForEvent("search-source");
  assert.deepEqual([error, rows.length], [null, 1]);
});

test("it runs on Wayland", async (t) => {
  const desktop = await Desktop.start();
  t.after(() => desktop.stop());
  desktop.start("weston", [
    "--backend=headless-backend.so",
    "--socket=wayland-test",
    "--use-pixman",
    "--idle-time=0",
  ]);
  await eventually(() => existsSync(join(desktop.folder, "wayland-test")), "the compositor");

  const app = new App(desktop, { env: { DISPLAY: undefined, WAYLAND_DISPLAY: "wayland-test" } });
  await app.start();
  await app.evaluate(() => new Promise(requestAnimationFrame));
  assert.deepEqual(await app.invoke("projects"), []);
  process.kill(app.pid, "SIGTERM");
  assert.equal(await app.ended(), 0);
});

/** Whether the process has the file open. */
function hasOpen(pid, path) {
  return readdirSync(`/proc/${pid}/fd`).some((fd) => {
    try {
      return readlinkSync(`/proc/${pid}/fd/${fd}`) === path;
    } catch {
      return false;
    }
  });
}

test("a signal to end ends a start that waits for another's write, having changed nothing", async (t) => {
  const desktop = await Desktop.start();
  t.after(() => desktop.stop());
  const file = join(desktop.data, "vesk.sqlite3");
  const sql = (statement) => desktop.run("sqlite3", file, statement);
  // From before topics: the start has to bring it up to date.
  await sql(`PRAGMA journal_mode = WAL;
    CREATE TABLE runs (id INTEGER PRIMARY KEY, key TEXT NOT NULL, agent TEXT NOT NULL, kind TEXT NOT NULL,
      started_at INTEGER NOT NULL, finished_at INTEGER, outcome TEXT);
    INSERT INTO runs (key, agent, kind, started_at) VALUES ('home', 'sam', 'research', 1000);`);
  const schema = await sql(".schema");
  const writer = desktop.start("sqlite3", [file]);
  writer.stdin.write("BEGIN IMMEDIATE;\nSELECT 'writing';\n");
  await eventually(() => writer.stdout.includes("writing"), "the other write");

  for (const signal of ["SIGTERM", "SIGINT"]) {
    const program = desktop.start(PROGRAM);
    await eventually(() => hasOpen(program.pid, file), "the start to open the database");
    process.kill(program.pid, signal);
    let status;
    program.ended.then((ended) => {
      status = ended;
    });
    // While the other write goes on.
    assert.equal(await eventually(() => status, "the program to end"), signal);
  }
  writer.stdin.end("ROLLBACK;\n");
  assert.equal(await writer.ended, 0);
  assert.equal(await sql(".schema"), schema);
  assert.equal(await sql("SELECT outcome FROM runs"), "\n");
});

const onlyWindow = {
  prepare(desktop) {
    // Where a launcher finds the program that the desktop entry names.
    mkdirSync(join(desktop.home, "bin"), { recursive: true });
    symlinkSync(PROGRAM, join(desktop.home, "bin/vesk-app"));
  },
};

e2e("a data folder has one window", onlyWindow, async ({ app, desktop, step }) => {
  const sql = (statement) => desktop.run("sqlite3", join(desktop.data, "vesk.sqlite3"), statement);
  const { agent, keys, send } = await prepareResearch(app, ["1 Elm St"]);
  agent.script({ turn: (agent) => agent.gate("end") });
  await send("start_research", { key: keys[0], agentId: "sam" });
  await eventually(() => agent.running().length > 0, "the agent");
  const [main] = await desktop.windows("Vesk");

  await step("a start from the desktop entry shows the window that there is, and ends", async () => {
    await desktop.run("xdotool", "windowminimize", main);
    await desktop.windowGone("Vesk");
    const env = { ...desktop.env, PATH: `${join(desktop.home, "bin")}:${desktop.env.PATH}` };
    // What it starts keeps the launcher's output, so the launcher is not waited for.
    desktop.start("gio", ["launch", resolve("packaging/dev.morvik.vesk.desktop")], { env });
    await eventually(async () => (await desktop.windows("Vesk")).includes(main), "the window to come back");
    assert.deepEqual(await desktop.windows("Vesk"), [main]);
    await eventually(async () => (await desktop.focusedTitle()) === "Vesk", "the focus in the window");

    const again = await run(PROGRAM, [], { env: desktop.env });
    assert.deepEqual([again.status, again.stdout, again.stderr], [0, "", ""]);
    assert.equal(await sql("SELECT count(*) FROM runs WHERE outcome IS NULL"), "1\n");
    const { runs } = await send("research_in", { key: keys[0] });
    assert.equal(runs.at(-1).outcome, null);
  });

  await step("another data folder has a window of its own", async () => {
    const other = desktop.start(PROGRAM, [], { env: { VESK_HOME: join(desktop.folder, "other") } });
    await eventually(async () => (await desktop.windows("Vesk")).length === 2, "a second window");
    await other.stop();
    await eventually(async () => (await desktop.windows("Vesk")).length === 1, "the second window to go");
    assert.deepEqual(await desktop.windows("Vesk"), [main]);
  });

  await step("an update's restart waits for the window before it to end", async () => {
    await endOfRun(app, () => send("cancel_research", { key: keys[0] }));
    const restarted = desktop.start(PROGRAM, ["--restarted"]);
    await eventually(() => hasOpen(restarted.pid, join(desktop.data, "vesk.lock")), "its wait for the lock");
    assert.deepEqual(await desktop.windows("Vesk"), [main]);
    await app.quit();
    // Its window may get the same id as the one before.
    const pidOf = async (window) => (await desktop.run("xdotool", "getwindowpid", window)).trim();
    await eventually(async () => {
      const found = await desktop.windows("Vesk");
      return found.length === 1 && (await pidOf(found[0])) === String(restarted.pid);
    }, "the restarted window");
    await restarted.stop();
  });
});
