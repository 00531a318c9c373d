// Attaching, pasting, opening and showing files, through the real dialogs, clipboard and schemes.

import assert from "node:assert/strict";
import { existsSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { basename, dirname, join } from "node:path";
import { e2e, eventually } from "./harness/index.js";
import { act, addByAddress, shows, startProject } from "./page/steps.js";

const PICTURE = readFileSync(new URL("../../resources/icons/icon.png", import.meta.url));
const LIMIT = 200 << 20;
const key = "home";

const names = (research) => research.files.map((file) => file.name);

/** What the page gets for an address: status, content type and the start of the text. */
function fetched(app, url) {
  return app.evaluate(async (url) => {
    const reply = await fetch(url);
    return [reply.status, reply.headers.get("content-type"), (await reply.text()).slice(0, 200)];
  }, url);
}

e2e("attached files", async ({ app, desktop, step }) => {
  const project = (await app.invoke("create_project", { name: "Move", side: "buying" })).id;
  const survey = desktop.write("papers/Survey.PDF", "%PDF-1.4");
  const notes = desktop.write("papers/notes", "plain words");
  const stored = (id, name) => join(desktop.data, "files", key, String(id), name);

  await step("a cancelled dialog changes nothing", async () => {
    for (const [command, title, nothing] of [
      ["attach_files", "Attach files to this home", null],
      ["pick_files", "Attach to this post", []],
    ]) {
      const [reply] = await Promise.all([app.invoke(command, { key, project }), desktop.cancel(title)]);
      assert.deepEqual(reply, nothing);
    }
    assert.deepEqual(await app.invoke("project_homes", { project }), []);
  });

  await step("picked files are named or attached, while other commands go on", async () => {
    const picked = app.invoke("pick_files");
    await desktop.window("Attach to this post");
    assert.equal((await app.invoke("projects")).length, 1);
    await desktop.choose("Attach to this post", notes);
    assert.deepEqual(await picked, [notes]);

    const attached = app.invoke("attach_files", { key, project });
    await desktop.choose("Attach files to this home", survey);
    assert.deepEqual(names(await attached), ["Survey.PDF"]);
    assert.equal((await attached).projects.length, 1);
  });

  await step("adding stops at the first failure and keeps what came before", async () => {
    const paths = [notes, desktop.home, survey];
    assert.equal(await app.errorOf("add_files", { key, paths }), `${desktop.home} isn't a file`);
    assert.deepEqual(names(await app.invoke("research_in", { key })), ["Survey.PDF", "notes"]);
  });

  await step("the attachment scheme serves them by id", async () => {
    const bad = [404, "text/plain", "bad attachment URL"];
    for (const [path, expected] of [
      ["/1", [200, "application/pdf", "%PDF-1.4"]],
      ["//+2?ignored", [200, "application/octet-stream", "plain words"]],
      ["/-3", [404, "text/plain", "no file with id -3"]],
      ...["", "/", "/-", "/1a", "/9223372036854775808"].map((path) => [path, bad]),
    ])
      assert.deepEqual(await fetched(app, `attachment://localhost${path}`), expected, path);
  });

  await step("files and the playbooks open in the desktop's programs", async () => {
    await app.invoke("open_file", { id: 1 });
    await eventually(() => desktop.opened().length === 1);
    await app.invoke("open_playbooks");
    await eventually(() => desktop.opened().length === 2);
    assert.deepEqual(desktop.opened(), [stored(1, "Survey.PDF"), join(desktop.data, "playbooks")]);
  });

  await step("one that is gone from the disk is reported, and can be removed", async () => {
    rmSync(stored(2, "notes"));
    assert.equal(await app.errorOf("open_file", { id: 2 }), `notes is missing from ${stored(2, "notes")}`);
    assert.deepEqual(await fetched(app, "attachment://localhost/2"), [
      404,
      "text/plain",
      "No such file or directory",
    ]);
    assert.deepEqual(names(await app.invoke("remove_file", { id: 2, project })), ["Survey.PDF"]);
    assert.ok(!existsSync(dirname(stored(2, "notes"))));
  });
});

e2e("a file that cannot be attached leaves no mark on the home or the project", async ({ app, desktop }) => {
  const sql = (statement) => desktop.run("sqlite3", join(desktop.data, "vesk.sqlite3"), statement);
  const project = (await app.invoke("create_project", { name: "Move", side: "buying" })).id;
  await app.invoke("add_tag", { key, tag: "seen" });
  await sql("UPDATE research SET updated_at = 1; UPDATE projects SET updated_at = 1");
  const missing = join(desktop.home, "gone.pdf");
  const survey = desktop.write("Survey.pdf", "%PDF-1.4");
  const obstacle = desktop.write(join(desktop.data, "files", key), "where the home's folder must go");

  for (const [command, args, error] of [
    ["add_files", { paths: [missing] }, `${missing}: No such file or directory`],
    ["add_files", { paths: [survey] }, `could not copy ${survey}: `],
    ["add_post", { body: "Look", paths: [missing] }, `${missing}: No such file or directory`],
    ["add_post", { body: "Look", paths: [survey] }, `could not copy ${survey}: `],
  ])
    assert.ok((await app.errorOf(command, { key, project, ...args })).startsWith(error), command);
  const marks = ["updated_at FROM research", "updated_at FROM projects", "count(*) FROM project_homes"];
  const counted = ["files", "notes", "threads"].map((table) => `count(*) FROM ${table}`);
  assert.equal(
    await sql([...marks, ...counted].map((what) => `SELECT ${what};`).join(" ")),
    "1\n1\n0\n0\n0\n0\n",
  );

  rmSync(obstacle);
  const attached = await app.invoke("add_files", { key, project, paths: [survey] });
  assert.deepEqual([names(attached), attached.projects.length], [["Survey.pdf"], 1]);
});

e2e("a file that another program holds keeps only its own attach waiting", async ({ app, desktop }) => {
  const deed = desktop.write("share/deed.pdf", "%PDF-1.4");
  const server = await desktop.holdLease(deed);
  let attached = false;
  const attaching = Promise.all([
    app.invoke("add_files", { key, paths: [deed] }),
    app.invoke("add_post", { key, body: "The deed", paths: [deed] }),
  ]).finally(() => {
    attached = true;
  });
  await server.opened();

  assert.deepEqual(await app.invoke("projects"), []);
  assert.equal((await app.invoke("add_note", { key, body: "Meanwhile" })).key, key);
  assert.equal(attached, false);
  server.letGo();
  await attaching;
  assert.deepEqual(names(await app.invoke("research_in", { key })), ["deed.pdf", "deed.pdf"]);

  // Quitting waits for no holder: the attach is given up, and stores nothing.
  const held = await desktop.holdLease(deed);
  const givenUp = app.invoke("add_files", { key, paths: [deed] }).catch(() => "given up");
  await held.opened();
  assert.equal(await app.quit(), 0);
  await givenUp;
  const sql = (statement) => desktop.run("sqlite3", join(desktop.data, "vesk.sqlite3"), statement);
  assert.equal(await sql("SELECT count(*) FROM files"), "2\n");
  held.letGo();
});

e2e(
  "a file that another program holds shows in the Library until its attach is stopped",
  async ({ app, desktop }) => {
    await startProject(app);
    await addByAddress(app, "12 Alder Row");
    await app.click("[data-tab=library]");
    await shows(app, ".library-empty", /^No files or links yet/);
    const home = await app.evaluate(() => document.querySelector(".tab-library").dataset.key);
    const deed = desktop.write("share/deed.pdf", "%PDF-1.4");
    const server = await desktop.holdLease(deed);
    await app.drop([deed]);
    await server.opened();

    await shows(
      app,
      ".library tbody tr",
      /^deed\.pdf waiting for another program to let go of deed\.pdf — Attaching… Cancel$/,
    );
    await shows(app, ".chip-filter", "All");
    await act(app, "attach-cancel", "Cancel");
    await shows(app, ".library-empty", /^No files or links yet/);
    assert.deepEqual(names(await app.invoke("research_in", { key: home })), []);
    assert.equal(await app.evaluate(() => document.querySelector(".research-error")), null);
    server.letGo();
  },
);

e2e("pasted files", async ({ app, desktop, step }) => {
  const paste = (headers, text = "bytes") =>
    app.evaluate(
      (headers, text) => window.shell.invokeRaw("save_pasted", new Blob([text]), headers),
      headers,
      text,
    );

  await step("are named by their header", async () => {
    for (const [headers, name] of [
      [{ "X-Name": "..%2Ftoit%20%C3%A9.png" }, "-toit é.png"],
      [{}, "Pasted image.png"],
      [{ "x-name": "é.png" }, "Pasted image 2.png"],
      [{ "x-name": "%C3" }, "Pasted image 3.png"],
    ])
      assert.equal(await paste(headers), join(desktop.data, "pasted", name));
    const atOnce = await app.evaluate(() =>
      Promise.all(["one", "two"].map((text) => window.shell.invokeRaw("save_pasted", new Blob([text])))),
    );
    assert.deepEqual(
      atOnce.map((path) => readFileSync(path, "utf8")),
      ["one", "two"],
    );
    await assert.rejects(paste({ "x-name": "" }), { message: `"" isn't a usable file name` });
    await assert.rejects(paste({ "x-name": "a" }, ""), { message: "a is empty; nothing was pasted" });
    assert.equal(await app.errorOf("save_pasted"), "expected the pasted file's bytes");
  });

  await step("may be as large as the limit", async () => {
    const path = await app.evaluate((size) => {
      const words = new Uint32Array(size / 4 + 2);
      for (let index = 0; index < words.length; index++) words[index] = index;
      // A view into a larger buffer: only its own bytes count.
      return window.shell.invokeRaw("save_pasted", new Uint8Array(words.buffer, 4, size));
    }, LIMIT);
    const stored = new Uint32Array(readFileSync(path).buffer);
    assert.deepEqual([stored.byteLength, stored.findIndex((word, index) => word !== index + 1)], [LIMIT, -1]);
  });

  await step("come from the real clipboard", async () => {
    await desktop.copy("only text");
    assert.equal(await app.invoke("paste_clipboard_image", { name: "Shot" }), null);

    await desktop.copy(PICTURE, "image/png");
    const path = await app.invoke("paste_clipboard_image", { name: "Shot" });
    assert.equal(basename(path), "Shot.png");
    // Encoded afresh, so only the signature, the size and the kind of pixels are the same.
    assert.deepEqual(readFileSync(path).subarray(0, 26), PICTURE.subarray(0, 26));

    // The toolkit cannot read this one, and xclip gives it as it is.
    await desktop.copy("RIFF....WEBP", "image/webp");
    const other = await app.invoke("paste_clipboard_image", { name: "Shot" });
    assert.deepEqual([basename(other), readFileSync(other, "utf8")], ["Shot.webp", "RIFF....WEBP"]);
  });
});

const withWaylandTool = {
  prepare(desktop) {
    const script = `[ "$1" = --list-types ] && printf 'text/plain\\nimage/gif\\r\\n image/jpeg \\n' || printf %s "$*"`;
    const tool = desktop.write("tools/wl-paste", `#!/bin/sh\n${script}\n`, 0o755);
    desktop.env.PATH = `${dirname(tool)}:${desktop.env.PATH}`;
  },
  env: { WAYLAND_DISPLAY: "", GDK_BACKEND: "x11" },
};

e2e("on Wayland, wl-paste is asked first, for the best type", withWaylandTool, async ({ app, desktop }) => {
  await desktop.copy(PICTURE, "image/png");
  const path = await app.invoke("paste_clipboard_image", { name: "Shot" });
  assert.deepEqual(
    [basename(path), readFileSync(path, "utf8")],
    ["Shot.jpg", "--no-newline --type image/jpeg"],
  );
});

e2e("photos are downloaded once, and a slow site holds up nothing else", async ({ app, desktop, t }) => {
  const asked = [];
  const site = createServer((request, response) => {
    asked.push(request.url);
    if (!request.url.startsWith("/slow")) response.end(request.url === "/page" ? "words" : PICTURE);
  });
  await new Promise((resolve) => site.listen(0, "127.0.0.1", resolve));
  t.after(() => {
    site.close();
    site.closeAllConnections();
  });
  const source = (path) =>
    app.evaluate(
      (url) => window.shell.schemeUrl(url, "photo"),
      `http://127.0.0.1:${site.address().port}${path}`,
    );
  const width = (src) =>
    app.evaluate(async (src) => {
      const image = Object.assign(new Image(), { src });
      await image.decode();
      return image.naturalWidth;
    }, src);

  const front = await source("/front.png?size=large");
  assert.equal(await width(front), 512);
  assert.equal(readdirSync(join(desktop.data, "photos")).length, 1);
  assert.deepEqual(await fetched(app, "photo://localhost/%C3"), [404, "text/plain", "bad photo URL"]);
  assert.match((await fetched(app, await source("/page"))).join(" "), /^404 text\/plain not an image/);

  await app.evaluate(
    (slow) => [...Array(20).keys()].forEach((n) => void fetch(slow + n)),
    await source("/slow"),
  );
  await eventually(() => asked.some((url) => url.startsWith("/slow")));
  const caching = await app.evaluate(
    async (src) => (await fetch(src)).headers.get("cache-control"),
    `${front}?again`,
  );
  assert.equal(caching, "max-age=31536000, immutable");
  assert.equal(asked.filter((url) => url.startsWith("/front")).length, 1);
  assert.equal(await app.quit(), 0, "downloads that hang do not keep the program");
});
