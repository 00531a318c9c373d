// Copying a home as Markdown, exports, imports and backups, through the commands and the real dialogs.

import assert from "node:assert/strict";
import fs from "node:fs";
import { join } from "node:path";
import { e2e, eventually, launch, PROGRAM } from "./harness/index.js";

const SAMPLES = { sources: [{ id: "you", name: "My own list", backend: "mock" }] };

async function addHome(app) {
  const { id: project } = await app.invoke("create_project", { name: "Our move", side: "buying" });
  const home = { address: "12 Elm St", city: "Lakeview", state: "MN", zip: "55001", price: 450000 };
  await app.invoke("add_typed_home", { project, home });
  const [{ key }] = await app.invoke("project_homes", { project });
  const { threads } = await app.invoke("create_thread", { key, name: "Roof", project });
  const thread = threads.find(({ name }) => name === "Roof").id;
  const paths = [app.desktop.write("bid.txt", "A new roof: $9,000")];
  await app.invoke("add_post", { key, thread, body: "It leaks.", paths, project });
  return { key, thread, project };
}

/** The reply of a command that waits for its dialogs to be answered. */
async function answering(app, command, answer) {
  const [reply] = await Promise.all([app.invoke(command), answer(app.desktop)]);
  return reply;
}

const namesIn = (folder) => (fs.existsSync(folder) ? fs.readdirSync(folder) : []);

e2e("a home as Markdown", { files: { "sources.json": SAMPLES } }, async ({ app, desktop }) => {
  const { key, thread, project } = await addHome(app);
  const markdown = (args) => app.invoke("export_markdown", { key, ...args });

  assert.match(await markdown({ project }), /^# 12 Elm St, Lakeview, MN 55001\n.*- My own list: .*It leaks/s);
  assert.match(await markdown({ view: "summary" }), /\*\*\$450,000\*\* {2}\nlisted on My own list\n$/);
  assert.match(
    await markdown({ thread, view: "any" }),
    /^# Roof\n\n12 Elm St.*It leaks.\n\nAttached: bid.txt\n$/s,
  );
  await assert.rejects(markdown({ view: "Full" }), { message: 'unknown export view "Full"' });
  await assert.rejects(markdown({ thread: 99 }), { message: "no topic 99" });

  const other = await app.invoke("create_project", { name: "Other", side: "buying" });
  assert.doesNotMatch(await markdown({ view: "full", project: other.id }), /It leaks/);
  desktop.write(join(desktop.data, "sources.json"), '{"sources": []}');
  await app.invoke("reload_sources");
  assert.match(await markdown({ view: "summary" }), /listed on you\n$/);
});

e2e(
  "moving to another computer",
  { files: { "sources.json": SAMPLES }, prepare: nameDownloads },
  async (test) => {
    const { app, desktop, step } = test;
    const { key } = await addHome(app);
    let bundle;

    await step(
      "an export is offered in Downloads under the day's name, and takes any other as typed",
      async () => {
        assert.equal(await answering(app, "export_data", () => desktop.cancel("Export Vesk data")), null);
        bundle = await answering(app, "export_data", () => desktop.accept("Export Vesk data"));
        const day = new Date(bundle.exported_at * 1000).toISOString().slice(0, 10);
        assert.equal(bundle.path, join(desktop.home, `Downloads/vesk-${day}.vesk`));
        assert.deepEqual([bundle.tracked, bundle.notes, bundle.files], [1, 1, 1]);

        const bare = join(desktop.home, "mine");
        assert.equal(
          (await answering(app, "export_data", () => desktop.choose("Export Vesk data", bare))).path,
          bare,
        );
      },
    );

    await step("an import asks first, and brings the records, their files and the sources", async () => {
      const other = await launch({ prepare: (desktop) => (desktop.env.HOME = desktop.folder) });
      const importing = (path, confirm) =>
        answering(other, "import_data", async (desktop) => {
          await desktop.choose("Import Vesk data", path);
          await desktop[confirm]?.("Import Vesk data?");
        });
      try {
        const letter = desktop.write("letter.vesk", "Dear seller");
        await assert.rejects(importing(letter), { message: `${letter} isn't a Vesk export` });
        assert.equal(
          await answering(other, "import_data", (desktop) => desktop.cancel("Import Vesk data")),
          null,
        );
        assert.equal(await importing(bundle.path, "cancel"), null);
        assert.deepEqual(namesIn(join(other.desktop.data, "backups")), []);

        fs.rmSync(join(other.desktop.data, "sources.json"));
        const { added, backup } = await importing(bundle.path, "accept");
        assert.deepEqual([added.tracked, added.notes, added.files], [1, 1, 1]);
        assert.match(backup, /^~\/vesk\/backups\/before-import-\d+\.vesk$/);
        assert.match(await other.invoke("export_markdown", { key }), /My own list.*It leaks.*bid\.txt/s);
        const attached = () => fetch(window.shell.schemeUrl("1", "attachment")).then((reply) => reply.text());
        assert.equal(await other.evaluate(attached), "A new roof: $9,000");
      } finally {
        await other.desktop.stop();
      }
    });
  },
);

function nameDownloads(desktop) {
  desktop.write(".config/user-dirs.dirs", 'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n');
  fs.mkdirSync(join(desktop.home, "Downloads"));
}

e2e("backups", { env: { COMPUTERNAME: "Laptop" } }, async ({ app, desktop, step }) => {
  const cloud = join(desktop.home, "Dropbox");
  const backUp = (force) => app.invoke("back_up", { force });
  // The page makes an attempt of its own a minute after it was loaded.
  const undisturbed = (title, body) => step(title, () => app.reload().then(body));
  fs.mkdirSync(cloud);

  await undisturbed(
    "are off until a folder is chosen, in a dialog that starts in the cloud folder",
    async () => {
      assert.equal(await backUp(false), null);
      await assert.rejects(backUp(true), { message: "automatic backup is off" });
      assert.equal(
        await answering(app, "choose_backup_folder", () => desktop.cancel("Back up Vesk to")),
        null,
      );
      const status = await answering(app, "choose_backup_folder", () => desktop.accept("Back up Vesk to"));
      assert.deepEqual(status.settings, { folder: cloud, computer: "laptop", keep: 7 });
    },
  );

  await undisturbed("are made when due or asked for", async () => {
    await app.invoke("set_backup_folder", { folder: join(cloud, "Vesk Backups") });
    const { path } = await backUp(false);
    assert.equal(await backUp(false), null);
    assert.equal((await app.invoke("backup_status")).backups[0].path, path);
    assert.deepEqual(
      (await backUp(true)).config.filter((name) => name.endsWith(".json")),
      [],
    );
  });

  await undisturbed(
    "are made one at a time, and leave nothing behind when the window is closed in the middle of one",
    async () => {
      const folder = join(desktop.home, "Interrupted");
      await app.invoke("set_backup_folder", { folder });
      // Far more than is written before the window closes; until then it takes no space.
      for (let index = 0; index < 500; index++)
        fs.truncateSync(desktop.write(join(desktop.data, `photos/${index}.jpg`), ""), 100e6);
      await app.evaluate(() => void window.shell.invoke("back_up", { force: true }));
      await eventually(() => namesIn(join(desktop.data, "backups")).includes("automatic.partial"));
      assert.equal(await backUp(false), null);
      await assert.rejects(backUp(true), { message: "a backup is already being made" });
      assert.equal(await app.quit(), 0);
      assert.deepEqual([...namesIn(folder), ...namesIn(join(desktop.data, "backups"))], []);
    },
  );
});

/** Runs the program under a file-size limit, such as `ulimit -f` sets. */
function underFileSizeLimit(bytes) {
  const options = {
    prepare(desktop) {
      const script = `#!/bin/sh\nexec prlimit --fsize=${bytes} "${PROGRAM}" "$@"\n`;
      options.program = desktop.write("limited", script, 0o755);
    },
  };
  return options;
}

e2e(
  "a backup beyond a file-size limit fails as on a full disk",
  underFileSizeLimit(64 << 20),
  async ({ app, desktop }) => {
    const folder = join(desktop.home, "Backups");
    await app.invoke("set_backup_folder", { folder });
    fs.truncateSync(desktop.write(join(desktop.data, "photos/front.jpg"), ""), 100 << 20);
    await assert.rejects(app.invoke("back_up", { force: true }), {
      message: `could not write ${join(desktop.data, "backups/automatic.partial")}: File too large`,
    });
    assert.deepEqual([...namesIn(folder), ...namesIn(join(desktop.data, "backups"))], []);
    assert.equal(await app.quit(), 0);
  },
);
