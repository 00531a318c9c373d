// Updates, from a server on loopback. The two programs are Vesk with other build settings (tests/CMakeLists.txt):
// they trust a key that the build made, and reach their server through the desktop's proxy setting.

import assert from "node:assert/strict";
import { once } from "node:events";
import fs from "node:fs";
import { createServer } from "node:http";
import { dirname, join } from "node:path";
import { e2e, eventually, PROGRAM } from "./harness/index.js";
import { descendantsOf, nameOf } from "./harness/processes.js";
import { endOfRun, prepareResearch } from "./harness/research.js";

const SERVER = "http://updates.test";
const built = (name) => join(dirname(PROGRAM), "update-test", name);

/** Serves the folder `published`; `answer(response, bytes)` takes over the sending of packages. */
const server = { checks: 0 };
const options = { files: { "sources.json": { sources: [] } }, prepare };

function respond(request, response) {
  const file = join(server.published, new URL(request.url).pathname);
  const isManifest = request.url === `${SERVER}/latest.json`;
  if (isManifest) server.checks++;
  if (!request.url.startsWith(SERVER) || !fs.existsSync(file)) response.writeHead(404).end();
  else if (!isManifest && server.answer) server.answer(response, fs.readFileSync(file));
  else response.end(fs.readFileSync(file));
}

async function prepare(desktop) {
  server.published = join(desktop.folder, "published");
  const listener = createServer(respond).listen(0, "127.0.0.1").unref();
  await once(listener, "listening");
  listener.on("connection", (socket) => socket.unref());
  options.env = { http_proxy: `http://127.0.0.1:${listener.address().port}` };
  options.program = desktop.write("bin/vesk-app", fs.readFileSync(built("vesk-1.0.0")), 0o755);
}

e2e("updates", options, async ({ app, desktop, step }) => {
  const { program } = options;
  const manifest = join(server.published, "latest.json");
  const small = desktop.write("small", "A package that never runs. ".repeat(10_000));
  const installed = fs.statSync(program).ino;
  // The program runs its keeper from its own bytes in memory, and writes nothing beside itself.
  const keepersRunFromMemory = () => {
    const keepers = descendantsOf(app.pid).filter((pid) => nameOf(pid) === "vesk-keeper");
    return (
      keepers.length > 0 && keepers.every((pid) => fs.readlinkSync(`/proc/${pid}/exe`).startsWith("/memfd:"))
    );
  };
  let research;

  async function publish(file, version, { key = built("secret.key"), notes = "" } = {}) {
    await desktop.run("node", "scripts/sign-update.js", file, version, key, SERVER, server.published, notes);
    server.answer = null;
  }
  const editManifest = (changes) =>
    desktop.write(manifest, JSON.stringify({ ...JSON.parse(fs.readFileSync(manifest)), ...changes }));

  async function isRefused(error) {
    await assert.rejects(app.invoke("install_update"), { message: error });
    assert.equal(fs.statSync(program).ino, installed);
    // Nothing is left of the download, and nothing else was put there.
    assert.deepEqual(fs.readdirSync(dirname(program)), ["vesk-app"]);
    assert.equal(await app.evaluate(() => window.shell.version()), "1.0.0");
  }

  await step("only a greater version is offered", async () => {
    assert.equal(
      await app.errorOf("check_update"),
      "couldn't check for updates: the server answered 404 Not Found",
    );
    await publish(small, "1.0.0");
    assert.equal(await app.invoke("check_update"), null);
    await isRefused("Vesk is already up to date");
    editManifest({ version: "newest" });
    await isRefused(/^couldn't check for updates: the update manifest can't be read/);
    await publish(small, "1.1.0");
    assert.deepEqual(await app.invoke("check_update"), { version: "1.1.0", notes: null });
  });

  await step("a changed byte is refused; without a declared length, progress has no total", async () => {
    server.answer = (response, bytes) => {
      bytes[1000] ^= 1;
      response.write(bytes);
      response.end();
    };
    await isRefused("couldn't install 1.1.0: the package doesn't match its signature");
    assert.deepEqual((await app.events("update-progress")).at(-1), [270_000, null]);
  });

  await step("a download that is cut off or missing is refused", async () => {
    server.answer = (response, bytes) =>
      response
        .writeHead(200, { "content-length": bytes.length })
        .write(bytes.subarray(1), () => response.destroy());
    await isRefused(/^couldn't install 1\.1\.0: (?!.*signature)/);
    server.answer = (response) => response.writeHead(503).end();
    await isRefused("couldn't install 1.1.0: the server answered 503 Service Unavailable");
  });

  await step("another key is refused", async () => {
    const key = join(desktop.home, "other.key");
    await desktop.run("minisign", "-G", "-W", "-p", `${key}.pub`, "-s", key);
    await publish(small, "1.1.0", { key });
    await isRefused("couldn't install 1.1.0: the package was signed with another key");
  });

  await step("an old package under a new number is refused", async () => {
    await publish(small, "0.9.0");
    editManifest({ version: "1.1.0" });
    await isRefused('couldn\'t install 1.1.0: the package was signed as "vesk 0.9.0", not as this version');
  });

  await step("nothing is asked of the server while a run is going", async () => {
    research = await prepareResearch(app, ["12 Elm St", "14 Elm St"]);
    const { agent, keys, send } = research;
    await app.text("#update-available", "Update to 1.1.0");
    const { checks } = server;
    agent.script({ turn: (agent) => agent.cancelled });
    await send("start_research", { key: keys[0], agentId: "sam" });
    await eventually(keepersRunFromMemory, "the run's keeper, run from memory");
    await isRefused("1 research run is going; updating restarts Vesk, so let it finish or stop it first");
    await send("start_research", { key: keys[1], agentId: "sam" });
    await isRefused(
      "2 research runs are going; updating restarts Vesk, so let them finish or stop them first",
    );
    assert.equal(server.checks, checks);
    for (const key of keys) await endOfRun(app, () => send("cancel_research", { key }));
  });

  await step("Settings offers the update, shows its progress, and the new version starts", async () => {
    await publish(built("vesk-1.1.0"), "1.1.0", { notes: desktop.write("notes.md", "- **Faster** maps") });
    await app.click("#update-available");
    await app.text("#update-version", "This is Vesk 1.0.0.");
    await app.click("#check-update");
    await app.text("#update-notes", "Faster maps");

    let sendRest;
    server.answer = (response, bytes) => {
      response.writeHead(200, { "content-length": bytes.length }).write(bytes.subarray(0, 1e6));
      sendRest = () => response.end(bytes.subarray(1e6));
    };
    await app.click("#install-update");
    await app.text("#update-status", "Downloading 1.1.0… 1.0 of ");
    const { checks } = server;
    sendRest();

    const running = `/proc/${app.pid}/exe`;
    await eventually(() => fs.statSync(running).ino !== installed, "the restart");
    assert.ok(fs.readFileSync(running).equals(fs.readFileSync(built("vesk-1.1.0"))));
    await eventually(() => server.checks > checks, "the new page's own check");
    // The driver has lost its window, so it takes another start to look into the page.
    await app.restart();
    assert.equal(await app.evaluate(() => window.shell.version()), "1.1.0");
    assert.equal(await app.invoke("check_update"), null);
    assert.equal((await app.invoke("projects")).length, 1);

    const { agent, keys, send } = research;
    agent.script({
      turn: async (agent) => {
        await agent.call("get_home");
        agent.say("Done.");
      },
    });
    const done = await endOfRun(app, () => send("start_research", { key: keys[0], agentId: "sam" }));
    const { outcome, error } = done.research.runs.at(-1);
    assert.deepEqual([outcome, error], ["done", null]);
    assert.deepEqual(fs.readdirSync(dirname(program)), ["vesk-app"]);
  });
});
