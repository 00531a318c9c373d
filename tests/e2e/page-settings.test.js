// Settings, by clicks and keys: a source's set-up, backups, and moving the data to another computer.

import assert from "node:assert/strict";
import { existsSync, readdirSync, readFileSync, rmSync, symlinkSync } from "node:fs";
import { dirname, join } from "node:path";
import { StandIn } from "../peers/agent-script.js";
import { e2e, eventually, launch } from "./harness/index.js";
import { setAgents } from "./harness/research.js";
import {
  act,
  addByAddress,
  noScriptErrors,
  settingsSettled,
  shows,
  startProject,
  widthsApart,
} from "./page/steps.js";

// Its one step goes on until the test has looked at it, and then fails or succeeds as the test says.
const PROVIDER = `
  cd "$VESK_SOURCE_DATA"
  cat > request
  if grep -q '"run"' request; then
    echo "Signing in" >&2
    until [ -e verdict ]; do sleep 0.05; done
    mv verdict answer
    [ -s answer ] || exit 2
  fi
  [ -s answer ] && ready=true || ready=false
  echo '{"ready": '$ready', "summary": "Signed in: '$ready'", "message": "Welcome",
    "actions": [{"id": "upload", "label": "Use a key file", "input": "file"}],
    "steps": [{"label": "Your key", "done": '$ready', "action": {"id": "key", "label": "Sign in"}}]}'`;

const mls = { id: "mls", name: "MLS", backend: "command", command: "sh", args: ["provider.sh"], setup: true };

// Not signed in, with three ways to sign in.
const WAYS = [
  { id: "plan", name: "your plan", type: "terminal", args: ["login"] },
  { id: "device", name: "Device code" },
  { id: "single", name: "Single sign-on" },
];

function prepare(desktop) {
  const pat = new StandIn(desktop.folder, "pat", "Pat").script({ signIn: () => {}, authMethods: WAYS });
  setAgents(desktop, [pat.entry]);
  const sources = [{ ...mls, args: [desktop.write("provider.sh", PROVIDER)] }];
  desktop.write(join(desktop.data, "sources.json"), JSON.stringify({ sources }));
  desktop.write("Dropbox/other.txt", "");
}

e2e("Settings", { prepare }, async ({ app, desktop, step }) => {
  await startProject(app);
  await addByAddress(app, "12 Alder Row");
  await app.click("#open-welcome");
  await settingsSettled(app);

  await step("the mark after a link stays on the link's line at every width", async () => {
    const sentences = [
      ["Reload.", '[data-act="reload-sources"]'],
      ["Or sign in with Device code or Single sign-on.", '[data-method="single"]'],
    ];
    for (const [sentence, link] of sentences) assert.deepEqual(await widthsApart(app, link), [], sentence);
  });

  await step("a source's set-up shows its progress, its failure and its success", async () => {
    const decide = (verdict) => desktop.write(join(desktop.data, "sources/mls/verdict"), verdict);
    await app.text(".w-item:has(.w-mark.bad)", "Signed in: false");
    await act(app, "open-setup");
    await app.click("#setup .btn", "Sign in");
    await shows(app, "#setup .btn:disabled, #setup-log", "Working…", "Use a key file", "Signing in");
    await app.press("Escape");
    decide("");
    await shows(app, "#setup-steps .btn, #setup-message.error", "Sign in", "Signing in");
    decide("yes");
    await app.click("#setup-actions .btn");
    // Under the driver no file picker opens; the file is handed to the field instead.
    const picker = await app.webDriver.post("element", { using: "css selector", value: "#setup-file" });
    await app.webDriver.post(`element/${Object.values(picker)[0]}/value`, {
      text: desktop.write("key", "abc"),
    });
    await shows(app, "#setup .done .step-mark, #setup-message.ok", "✓", "Welcome");
    const request = JSON.parse(readFileSync(join(desktop.data, "sources/mls/request")));
    assert.deepEqual(request, { action: "setup", run: "upload", input: "abc" });
    await app.click("#setup-close");
    await app.text(".w-item:has(.w-mark.ok)", "Signed in: true");
  });

  await step("a sources.json that cannot be read is told, and the list stays", async () => {
    const path = join(desktop.data, "sources.json");
    desktop.write(path, "{");
    await act(app, "reload-sources");
    assert.match(await app.answerPrompt(), /^Could not load sources.json:\n\n.*sources\.json/);
    await app.text(".w-item", "MLS");
    prepare(desktop);
  });

  await step(
    "choosing a folder makes the first backup, a file or a broken link in its place is no folder, and a failure shows in the app bar",
    async () => {
      const folder = join(desktop.home, "Dropbox/Vesk Backups");
      await act(app, "use-folder", "Use Dropbox");
      await shows(app, "#backup-state", /^Backing up to Dropbox, in Vesk Backups\. Last backup .* 1 kept\.$/);
      await shows(app, "#backup-status", /^Backed up 1 tracked homes/);
      assert.equal(readdirSync(folder).length, 1);

      // A file, a link to a disk that isn't mounted, and a link to itself.
      for (const takePlace of [
        () => desktop.write(folder, ""),
        () => symlinkSync(join(desktop.home, "unmounted/Vesk Backups"), folder),
        () => symlinkSync(folder, folder),
      ]) {
        rmSync(folder, { recursive: true, force: true });
        takePlace();
        await app.click("#welcome-close");
        await app.click("#open-welcome");
        await settingsSettled(app);
        await shows(
          app,
          "#backup-state",
          /^Backing up to Dropbox, in Vesk Backups\. That folder isn't there: /,
        );
      }

      rmSync(dirname(folder), { recursive: true });
      await act(app, "back-up");
      await shows(app, "#backup-status.error", /^Backup failed: /);
      await app.click("#welcome-close");
      await app.click("#backup-failed");
      await settingsSettled(app);
      await act(app, "backups-off");
      await shows(app, "#backup-failed, #backup-actions .btn", "Choose folder…");
    },
  );

  await step("an export is imported on another computer", async () => {
    const bundle = join(desktop.home, "moving.vesk");
    await app.click("#export-data");
    await desktop.choose("Export Vesk data", bundle);
    await shows(app, "#data-status", /^Saved 1 tracked homes, .*moving\.vesk/);
    await eventually(() => existsSync(bundle));

    const other = await launch();
    try {
      await settingsSettled(other);
      await other.click("#import-data");
      await other.desktop.choose("Import Vesk data", bundle);
      await other.reload(() => other.desktop.accept("Import Vesk data?"));
      await shows(
        other,
        "#data-status",
        /^Added 1 tracked home, 0 findings, .* A backup of what was here before/,
      );
      await other.click("#welcome-close");
      await shows(other, ".listing-title", "12 Alder Row");
    } finally {
      await other.desktop.stop();
    }
  });

  await noScriptErrors(app);
});
