// The main window and the page's way to the native side.

import assert from "node:assert/strict";
import { existsSync, readFileSync, rmSync, statSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { Desktop, descendantsOf, e2e, eventually, isRunning, PROGRAM } from "./harness/index.js";

e2e("the main window", async ({ app, desktop, step }) => {
  await step("opens at its size, and shrinks no further than its minimum", async () => {
    assert.deepEqual(await app.waitFor(() => innerWidth && [innerWidth, innerHeight]), [1320, 840]);
    await desktop.resize("Vesk", 100, 100);
    await app.waitFor(() => innerWidth === 360 && innerHeight === 400);
    await app.resize(1320, 840);
  });

  await step("draws its text in the system's sans-serif face, which the page loads as its own", async () => {
    const system = await desktop.run("fc-match", "-f", "%{file}", "sans-serif");
    const page = await app.evaluate(async () => {
      await document.fonts.ready;
      const sizes = [];
      for (const path of ["faces/0", "faces/99", "faces/x", "faces/0x", "faces/-0"]) {
        const reply = await fetch(path);
        sizes.push(reply.ok ? (await reply.arrayBuffer()).byteLength : reply.status);
      }
      const faces = [...document.fonts].map(({ weight, style, status }) => `${weight} ${style} ${status}`);
      return { family: getComputedStyle(document.body).fontFamily, faces, sizes };
    });
    assert.equal(page.family, '"System sans-serif", sans-serif');
    assert.ok(page.faces.includes("400 normal loaded"), page.faces.join());
    assert.ok(!page.faces.some((face) => face.endsWith("error")), page.faces.join());
    assert.deepEqual(page.sizes, [statSync(system).size, 404, 404, 404, 404]);
  });

  await step("follows the desktop's dark preference", async () => {
    await app.preferDark(true);
    await app.preferDark(false);
  });

  await step("shows the page's prompts", async () => {
    await app.evaluate(() => {
      setTimeout(() => {
        window.answer = prompt("Which name?");
      });
    });
    assert.equal(await app.answerPrompt("Roof"), "Which name?");
    assert.equal(await app.waitFor(() => window.answer), "Roof");
  });

  await step("hands web, mail and phone addresses to the desktop, and no others", async () => {
    const open = (url) => app.evaluate((url) => window.shell.openUrl(url), url);
    for (const url of ["file:///etc/passwd", "/etc/passwd", "ftp://example.com/", " javascript:1", ""])
      await assert.rejects(open(url), /only http, https, mailto and tel/);
    const allowed = ["https://example.com/a?b=c", "mailto:agent@example.com", "tel:+15125550100"];
    for (const [index, url] of allowed.entries()) {
      await open(url);
      await eventually(() => desktop.opened().length > index);
    }
    assert.deepEqual(desktop.opened(), allowed);
  });

  await step("reports dragged files with their paths", async () => {
    const paths = [desktop.write("survey 1.pdf", "%PDF"), desktop.write("toit é.png", "")];
    await app.drop(paths, () => app.waitForEvent("drag-enter"));
    const drop = await app.waitForEvent("drag-drop");
    assert.deepEqual(drop.paths, paths);
    assert.ok(Math.abs(drop.position.x - 660) <= 1 && drop.position.y === 420, JSON.stringify(drop));
    assert.deepEqual(await app.events("drag-leave"), []);

    await app.drop(paths, async () => {
      await app.waitFor(() => window.recordedEvents["drag-enter"].length === 2);
      await desktop.run("xdotool", "mousemove", 1595, 1095);
      await app.waitForEvent("drag-leave");
    });
    assert.equal((await app.events("drag-drop")).length, 1);
  });

  await step("never leaves its page, and lets no frame in", async () => {
    await app.drop(["http://127.0.0.1:1/dropped"]);
    for (const url of [
      "http://127.0.0.1:1/",
      "file:///etc/passwd",
      "attachment://localhost/1",
      "style.css",
    ]) {
      await app.evaluate((url) => Object.assign(document.createElement("a"), { href: url }).click(), url);
      await app.evaluate(() => window.shell.version());
    }
    const fromFrames = await app.evaluate(async () => {
      const frames = [{}, { srcdoc: "<script>parent.intruded = true</script>" }, { src: "app.js" }].map(
        (source) => document.body.appendChild(Object.assign(document.createElement("iframe"), source)),
      );
      const { shell, webkit } = frames[0].contentWindow;
      const forged = ["", "json", "tools_status", "{}"];
      const answers = [forged, null, "text", {}].map((message) =>
        webkit.messageHandlers.shell.postMessage(message),
      );
      const refusals = (await Promise.allSettled(answers)).map((answer) => answer.reason?.message);
      return {
        refusals,
        shell: typeof shell,
        shown: frames.map((frame) => frame.contentWindow.location.href),
      };
    });
    assert.deepEqual(fromFrames, {
      refusals: Array(4).fill("not allowed"),
      shell: "undefined",
      shown: Array(3).fill("about:blank"),
    });
    assert.equal((await app.events("drag-drop")).length, 1, "still the same page, and a link is no file");
  });

  await step("keeps the page's preferences over a restart", async () => {
    await app.evaluate(() => localStorage.setItem("vesk.hidePassed", "1"));
    await desktop.preferDark(true);
    await app.restart();
    assert.equal(await app.evaluate(() => localStorage.getItem("vesk.hidePassed")), "1");
    await app.waitFor(() => matchMedia("(prefers-color-scheme: dark)").matches);
  });

  await step("ends every process with it", async () => {
    const children = descendantsOf(app.pid);
    assert.ok(children.length > 0);
    assert.equal(await app.quit(), 0);
    await eventually(() => !children.some(isRunning), "WebKit's processes to end");
    assert.doesNotMatch(app.stderr, /CRITICAL/);
  });
});

// WebDriver's session does not outlive a crash, so the page is known by what it asks for: it lists the agents
// when it starts, which writes a missing agents.json.
test("a page that crashed is loaded again", async (t) => {
  const desktop = await Desktop.start();
  t.after(() => desktop.stop());
  const { pid } = desktop.start(PROGRAM);
  const agents = join(desktop.data, "agents.json");
  await eventually(() => existsSync(agents), "the page's start");

  const [page] = descendantsOf(pid).filter((child) =>
    /WebKitWebProc/.test(readFileSync(`/proc/${child}/comm`)),
  );
  process.kill(page, "SIGSTOP");
  rmSync(agents);
  process.kill(page, "SIGKILL");
  await eventually(() => existsSync(agents), "the page's second start");
});
