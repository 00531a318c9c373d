// How the program starts, fails to start, and ends.

import assert from "node:assert/strict";
import { copyFileSync, existsSync, mkdirSync, readFileSync, utimesSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { App, Desktop, e2e, eventually, PROGRAM, run } from "./harness/index.js";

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
