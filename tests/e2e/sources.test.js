// The commands that list, switch, set up and search the listing sources.

import assert from "node:assert/strict";
import { readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { e2e, eventually, isRunning } from "./harness/index.js";

const shell = (id, script, more) => ({
  id,
  backend: "command",
  command: "sh",
  args: ["-c", script],
  ...more,
});
const SOURCES = [
  { id: "sample", name: "Samples", backend: "mock" },
  shell("broken", "echo 'no licence' >&2; exit 2"),
  shell("echo", "echo working >&2; cat", { enabled: false, setup: true }),
];
const idsOf = (status) => status.sources.map((source) => source.id);

e2e(
  "the listing sources",
  { files: { "sources.json": { sources: SOURCES } } },
  async ({ app, desktop, step }) => {
    const file = join(desktop.data, "sources.json");
    const write = (sources) => writeFileSync(file, JSON.stringify({ sources }));

    await step("are listed in the file's order", async () => {
      assert.deepEqual(await app.invoke("list_sources"), {
        config_path: file,
        sources: [
          { id: "sample", name: "Samples", backend: "mock", enabled: true, setup: false },
          { id: "broken", name: "broken", backend: "command", enabled: true, setup: false },
          { id: "echo", name: "echo", backend: "command", enabled: false, setup: true },
        ],
      });
    });

    await step("each report on a search, which fills its saved search", async () => {
      const query = { zip: "55001" };
      const { id: project } = await app.invoke("create_project", { name: "Move", side: "buying" });
      const savedId = await app.invoke("save_search", { name: "All", query, project });
      assert.equal(await app.invoke("search", { searchId: 71, query, savedId }), null);

      assert.deepEqual(await app.events("search-done"), [71]);
      const outcomes = await app.events("search-source");
      const [broken, sample] = outcomes.sort((a, b) => a.source_id.localeCompare(b.source_id));
      assert.equal(outcomes.length, 2);
      assert.equal(broken.error, "`sh` exited with exit status: 2: no licence");
      assert.deepEqual([sample.search_id, sample.error, sample.rows[0].listing.zip], [71, null, "55001"]);
      assert.ok((await app.invoke("watch_changes", { id: savedId })).last_run_at);
      assert.match(await app.errorOf("search", { searchId: -1, query }), /^invalid args `searchId`/);
    });

    await step("are set up with their progress shown", async () => {
      const status = await app.invoke("source_setup", { sourceId: "echo", run: "key", input: "text" });
      assert.deepEqual(status, { action: "setup", input: "text", run: "key" });
      assert.deepEqual((await app.events("setup-progress")).at(-1), { line: "working", source_id: "echo" });
    });

    await step("are switched in the file, along with what was edited there by hand", async () => {
      write([SOURCES[0], { id: "added", backend: "mock" }]);
      const missing = await app.errorOf("set_source_enabled", { sourceId: "broken", enabled: false });
      assert.equal(missing, `no source "broken" in ${file}`);
      assert.deepEqual(idsOf(await app.invoke("list_sources")), ["sample", "broken", "echo"]);

      const status = await app.invoke("set_source_enabled", { sourceId: "sample", enabled: false });
      assert.deepEqual([idsOf(status), status.sources[0].enabled], [["sample", "added"], false]);
      assert.equal(JSON.parse(readFileSync(file)).sources[0].enabled, false);
    });

    await step("stay as they are when the file is broken, and start afresh when it is gone", async () => {
      writeFileSync(file, "{");
      assert.ok((await app.errorOf("reload_sources")).startsWith(`${file}: `));
      assert.deepEqual(idsOf(await app.invoke("list_sources")), ["sample", "added"]);
      rmSync(file);
      assert.deepEqual(idsOf(await app.invoke("reload_sources")), ["redfin"]);
    });

    await step(
      "end with the application, and a broken file leaves the next start with the default",
      async () => {
        write([shell("hangs", 'sleep 600 & echo $! > "$VESK_SOURCE_DATA/pid"; wait', { timeout_secs: 600 })]);
        await app.invoke("reload_sources");
        await app.evaluate(() => void window.shell.invoke("search", { searchId: 72, query: {} }));
        const pid = await eventually(() =>
          Number(readFileSync(join(desktop.data, "sources/hangs/pid"), "utf8")),
        );

        await app.restart(() => writeFileSync(file, "{"));
        await eventually(() => !isRunning(pid));
        assert.deepEqual(idsOf(await app.invoke("list_sources")), ["redfin"]);
        await eventually(() => app.stderr.includes(`sources config error, using defaults: ${file}: `));
        assert.equal(readFileSync(file, "utf8"), "{");
      },
    );
  },
);
