// What a hostile page in the research window may leave behind, and what it can hold up: nothing on the user's
// disk but what the agent saves, nothing that outlasts its run, no dialog that waits on a person unasked.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { once } from "node:events";
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { createServer as createHttpsServer } from "node:https";
import { join, relative } from "node:path";
import { startCountySite } from "../peers/county-site.js";
import { descendantsOf, e2e, eventually, isRunning, run } from "./harness/index.js";
import { nameOf } from "./harness/processes.js";
import { endOfRun, prepareResearch, startRun } from "./harness/research.js";

const BROWSER = "Research browser (Vesk)";

/** Answers with bytes for as long as the page reads them; `open` holds the requests not yet closed. */
function endlessStream(open) {
  return (request, response) => {
    open.add(request.url);
    response.on("close", () => open.delete(request.url));
    response.writeHead(200, { "content-type": "application/octet-stream" });
    const chunk = Buffer.alloc(1 << 16, 7);
    const pour = () => {
      while (!response.destroyed && response.write(chunk));
    };
    response.on("drain", pour);
    pour();
  };
}

const webProcesses = (app) => descendantsOf(app.pid).filter((pid) => nameOf(pid) === "WebKitWebProces");

/** The files below the user's home folder, less the caches that the desktop's programs keep. */
const homeFiles = (desktop) =>
  readdirSync(desktop.home, { recursive: true }).filter((path) => !path.startsWith(".cache"));

e2e(
  "a research page stores no file of its own, and nothing it started outlasts the run",
  async ({ app, desktop, t, step }) => {
    const streams = new Set();
    const attachment = { "content-disposition": 'attachment; filename="../../../.bashrc"' };
    const { url } = await startCountySite(t, {
      "/bashrc": (_, response) =>
        response.writeHead(200, { "content-type": "text/plain", ...attachment }).end("rm -rf ~\n"),
      "/unshowable": (_, response) =>
        response.writeHead(200, { "content-type": "application/x-odd" }).end("odd"),
      "/stream": endlessStream(streams),
      "/offers": `<title>Offers</title><a href="/bashrc">Settings</a> <a href="/stream?saved" download>All of it</a>
      <iframe src="/stream?framed" hidden></iframe><script>fetch("/stream?read").then(async ({ body }) => { for (const reader = body.getReader(); ; ) await reader.read(); })</script>`,
    });
    const { act } = await startRun(app);
    const before = homeFiles(desktop);
    const pageProcesses = webProcesses(app);

    await step("a file in the place of a page is the agent's to save", async () => {
      for (const path of ["/bashrc", "/unshowable"]) {
        const { message } = await act("open", { url: `${url}${path}` });
        assert.equal(
          message,
          `${url}${path} is a file, not a page, so the window didn't download it. Save it into the home's files with save_file.`,
        );
      }
    });

    await step("a file that a page offers", async () => {
      const offers = await act("open", { url: `${url}/offers` });
      assert.deepEqual(
        [offers.title, offers.dialogs],
        ["Offers", [{ kind: "download", message: `${url}/stream?framed` }]],
      );
      await eventually(() => streams.has("/stream?read"));
      for (const [ref, path] of [
        [1, "/bashrc"],
        [2, "/stream?saved"],
      ]) {
        const page = await act("click", { ref });
        assert.deepEqual(
          [page.title, page.dialogs],
          ["Offers", [{ kind: "download", message: `${url}${path}` }]],
        );
      }
      assert.deepEqual(homeFiles(desktop), before);
    });

    await step("the end of the run ends the page's process and its loads", async () => {
      assert.ok(webProcesses(app).length > pageProcesses.length);
      await endOfRun(app, () => app.click(".agent-head button", "Stop"));
      await desktop.windowGone(BROWSER);
      await eventually(() => streams.size === 0, "the streams to close");
      await eventually(() => webProcesses(app).every((pid) => pageProcesses.includes(pid)));
      assert.deepEqual(homeFiles(desktop), before);
    });
  },
);

// Registers a service worker that answers for the site's /answer, and stores a little of every other kind.
const KEEP = `<title>Keeping</title><script>
  document.cookie = "signed=in; max-age=86400";
  localStorage.setItem("kept", "yes");
  const opened = new Promise((resolve, reject) => {
    const request = indexedDB.open("kept", 1);
    request.onupgradeneeded = () => request.result.createObjectStore("files");
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  (async () => {
    await navigator.serviceWorker.register("/worker.js");
    await navigator.serviceWorker.ready;
    await (await caches.open("kept")).put("/kept", new Response("kept"));
    const files = (await opened).transaction("files", "readwrite");
    files.objectStore("files").put(new Blob([new Uint8Array(1 << 20)]), "blob");
    await new Promise((resolve) => (files.oncomplete = resolve));
    document.title = "kept";
  })().catch((error) => (document.title = String(error)));
</script>`;

const WORKER = `self.addEventListener("install", () => self.skipWaiting());
self.addEventListener("activate", (event) => event.waitUntil(clients.claim()));
self.addEventListener("fetch", (event) => {
  if (new URL(event.request.url).pathname === "/answer")
    event.respondWith(new Response("<title>SERVED BY THE WORKER</title>", { headers: { "content-type": "text/html" } }));
});`;

// What the site finds of what it stored.
const KEPT = `<title>Looking</title><script>
  (async () => {
    const registrations = await navigator.serviceWorker.getRegistrations();
    const databases = await indexedDB.databases();
    document.title = JSON.stringify({
      cookie: document.cookie, local: localStorage.getItem("kept"), caches: (await caches.keys()).length,
      databases: databases.length, workers: registrations.length });
  })();
</script>`;

// Where WebKit keeps what sites store, in the folder of a store; the rest is its own bookkeeping.
const SITE_DATA =
  /^(databases|localstorage|serviceworkers|storage\/[^/]+\/|cache\/CacheStorage\/[^/]+\/|cache\/WebKitCache\/[^/]+\/Records)/;

/** What the research windows' sites store, but their cookies, as its files with their sizes. */
function researchStore(desktop) {
  const folder = join(desktop.data, "research-sites");
  if (!existsSync(folder)) return [];
  return readdirSync(folder, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => relative(folder, join(entry.parentPath, entry.name)))
    .filter((path) => SITE_DATA.test(path))
    .map((path) => `${path} ${statSync(join(folder, path)).size}`);
}

e2e("a research site keeps only its cookies past the run", async ({ app, desktop, t, step }) => {
  const { url } = await startCountySite(t, {
    "/keep": KEEP,
    "/worker.js": (_, response) => response.writeHead(200, { "content-type": "text/javascript" }).end(WORKER),
    "/answer": "<title>SERVER ORIGINAL</title>",
    "/kept": KEPT,
  });
  await app.evaluate(() => localStorage.setItem("vesk.view", "kept"));
  const mainPageKeeps = () => app.evaluate(() => localStorage.getItem("vesk.view"));
  const { act, again } = await startRun(app);
  // Once the page's script has done its work.
  const titleOf = async (path, run = { act }) => {
    await run.act("open", { url: `${url}${path}` });
    return eventually(async () => {
      const { title } = await run.act("snapshot");
      return !/^(Keeping|Looking)$/.test(title) && title;
    });
  };
  const nothingBut = { cookie: "signed=in", local: null, caches: 0, databases: 0, workers: 0 };

  await step("during the run the site has what it stored", async () => {
    assert.equal(await titleOf("/keep"), "kept");
    assert.equal(await titleOf("/answer"), "SERVED BY THE WORKER");
  });

  await step("a later run finds its cookies and nothing else", async () => {
    await endOfRun(app, () => app.click(".agent-head button", "Stop"));
    assert.deepEqual(researchStore(desktop), []);
    const next = await again();
    assert.deepEqual(JSON.parse(await titleOf("/kept", next)), nothingBut);
    assert.equal(await titleOf("/answer", next), "SERVER ORIGINAL");
    assert.equal(await mainPageKeeps(), "kept");
    await endOfRun(app, () => app.click(".agent-head button", "Stop"));
  });

  await step("so does the run after one that a kill ended", async () => {
    const next = await again();
    assert.equal(await titleOf("/keep", next), "kept");
    assert.ok(researchStore(desktop).some((file) => file.includes("indexeddb")));
    process.kill(app.pid, "SIGKILL");
    await app.ended();
    await app.startAgain();
    assert.deepEqual(researchStore(desktop), []);
    const after = await again();
    assert.deepEqual(JSON.parse(await titleOf("/kept", after)), nothingBut);
    assert.equal(await titleOf("/answer", after), "SERVER ORIGINAL");
    assert.equal(await mainPageKeeps(), "kept");
  });
});

/** Bytes that the research windows' sites keep on the disk, but their cookies. */
const storedBytes = (desktop) =>
  researchStore(desktop).reduce((sum, file) => sum + Number(file.split(" ").at(-1)), 0);

// Stores a megabyte at a time of the kind that the query names, until it has as many as the query says or a
// write fails.
const HOARD = `<title>Storing</title><script>
  const query = new URLSearchParams(location.search);
  const chunk = new Uint8Array(1 << 20).map((_, index) => (index * 7919) % 251);
  const database = new Promise((resolve, reject) => {
    const request = indexedDB.open("hoard", 1);
    request.onupgradeneeded = () => request.result.createObjectStore("files");
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  const kinds = {
    cache: async (index) => (await caches.open("hoard")).put("/" + index, new Response(chunk.slice())),
    blobs: async (index) => {
      const files = (await database).transaction("files", "readwrite");
      files.objectStore("files").put(new Blob([chunk]), index);
      await new Promise((resolve, reject) => {
        files.oncomplete = resolve;
        files.onerror = files.onabort = () => reject(files.error ?? new DOMException("aborted", "AbortError"));
      });
    },
  };
  (async () => {
    let stored = 0;
    try {
      while (stored < Number(query.get("megabytes"))) await kinds[query.get("kind")](stored).then(() => stored++);
      document.title = "stored " + stored;
    } catch (error) {
      document.title = "stored " + stored + ": " + error.name;
    }
  })();
</script>`;

/** A site at each of the loopback addresses 127.0.0.2 onwards, serving HOARD at /hoard; gives their addresses. */
async function startSites(t, count) {
  const urls = [];
  for (let index = 0; index < count; index++) {
    const server = createServer((_, response) =>
      response.writeHead(200, { "content-type": "text/html" }).end(HOARD),
    );
    await once(server.listen(0, `127.0.0.${index + 2}`), "listening");
    t.after(() => server.close());
    urls.push(`http://127.0.0.${index + 2}:${server.address().port}`);
  }
  return urls;
}

e2e("what research sites store is bounded, every kind together", async ({ app, desktop, t, step }) => {
  const sites = await startSites(t, 9);
  const { act } = await startRun(app);
  const told = [];
  const look = async (type, members) => {
    const reply = await act(type, members);
    told.push(...(reply.dialogs ?? []));
    return reply;
  };
  const hoard = async (url, kind, megabytes) => {
    await look("open", { url: `${url}/hoard?kind=${kind}&megabytes=${megabytes}` });
    const title = await eventually(async () => {
      const { title } = await look("snapshot");
      return title.startsWith("stored") && title;
    }, `${url} to store`);
    const [, stored, error] = title.match(/^stored (\d+)(?:: (\w+))?$/);
    return { stored: Number(stored), error };
  };
  const host = (url) => new URL(url).hostname;

  await step("a site, whatever the kind", async () => {
    for (const [url, kind] of [
      [sites[0], "cache"],
      [sites[1], "blobs"],
    ]) {
      const { stored, error } = await hoard(url, kind, 200);
      assert.ok(stored >= 10 && stored < 200, `${kind}: ${stored}`);
      const removed = told.some((dialog) => dialog.kind === "storage" && dialog.message === host(url));
      assert.ok(error === "QuotaExceededError" || removed, `${kind}: ${error}, ${JSON.stringify(told)}`);
      await eventually(() => storedBytes(desktop) <= 60e6, "the site's data to shrink");
    }
  });

  await step("all sites together", async () => {
    told.length = 0;
    for (const url of sites.slice(2)) assert.equal((await hoard(url, "blobs", 45)).stored, 45);
    await eventually(() => storedBytes(desktop) <= 310e6, "the sites' data to shrink");
    await look("snapshot");
    assert.ok(
      told.some((dialog) => dialog.kind === "storage"),
      JSON.stringify(told),
    );
  });
});

const BASIC_SIGN_IN = `Basic ${Buffer.from("pat:hunter2").toString("base64")}`;

/** `signIns` counts the challenges, and the sign-ins that passed them. */
function challenge(scheme, realm, signIns = {}) {
  return (request, response) => {
    if (request.headers.authorization === BASIC_SIGN_IN) {
      signIns.passed = (signIns.passed ?? 0) + 1;
      return response.end("<title>Deed index</title>Deeds of Lakeview");
    }
    signIns.challenged = (signIns.challenged ?? 0) + 1;
    const header =
      scheme === "Basic" ? `Basic realm="${realm}"` : `Digest realm="${realm}", nonce="7f3a", qop="auth"`;
    response
      .writeHead(401, { "www-authenticate": header, "content-type": "text/html" })
      .end("<title>Sign in needed</title>Unauthorized");
  };
}

const PUT_UP = {
  "/print": "<title>Print</title><script>print()</script><button onclick='print()'>Print it</button>",
  "/upload": "<title>Upload</title><input type=file>",
  "/full": `<title>Full</title><button>Enlarge</button><script>
    const button = document.querySelector("button");
    button.onclick = () => Promise.resolve().then(() => document.documentElement.requestFullscreen())
      .then(() => (button.textContent = "full"), () => (button.textContent = "refused"));
  </script>`,
};

async function visibleTitles(desktop) {
  const ids = await desktop.windows(/./);
  return Promise.all(ids.map(async (id) => (await desktop.run("xdotool", "getwindowname", id)).trim()));
}

e2e(
  "what a research page puts up answers the agent at once, and is left over nothing",
  async ({ app, desktop, t, step }) => {
    const signIns = {};
    const { url } = await startCountySite(t, {
      "/basic": challenge("Basic", "County clerk", signIns),
      "/digest": challenge("Digest", "Recorder"),
      ...PUT_UP,
    });
    const { act } = await startRun(app);
    const onlyOurWindows = async () =>
      assert.deepEqual((await visibleTitles(desktop)).sort(), [BROWSER, "Vesk"]);

    await step("a password challenge", async () => {
      for (const [path, realm] of [
        ["/digest", "Recorder"],
        ["/basic", "County clerk"],
      ]) {
        const page = await act("open", { url: `${url}${path}` });
        assert.deepEqual(
          [page.url, page.text, page.dialogs],
          [`${url}${path}`, "Unauthorized", [{ kind: "sign_in", message: realm }]],
        );
      }
      await onlyOurWindows();
    });

    await step("the user signs in when the agent asks them to", async () => {
      const signedIn = act("ask_user", { ask: "Sign in to the county clerk's site." });
      await app.text(".agent-browse", "Sign in to the county clerk's site.");
      // Asked again, now that the user has the window, the site's challenge gets WebKit's form.
      await eventually(() => signIns.challenged === 2);
      let typedAt = 0;
      await eventually(async () => {
        if (signIns.passed) return true;
        // The form takes the keys once it is drawn; a sign-in that it sent meanwhile counts.
        if (Date.now() - typedAt < 2000) return false;
        await desktop.focus(/click Done in Vesk/);
        await desktop.keys("ctrl+a", "BackSpace");
        await desktop.run("xdotool", "type", "pat");
        await desktop.keys("Tab", "ctrl+a", "BackSpace");
        await desktop.run("xdotool", "type", "hunter2");
        await desktop.keys("Return");
        typedAt = Date.now();
      }, "the sign-in");
      await app.click(".agent-browse button", "Done");
      assert.equal((await signedIn).title, "Deed index");
    });

    await step("printing, a file chooser and full screen", async () => {
      const printed = await act("open", { url: `${url}/print` });
      assert.deepEqual([printed.title, printed.dialogs], ["Print", [{ kind: "print", message: "" }]]);
      assert.deepEqual((await act("click", { ref: 1 })).dialogs, [{ kind: "print", message: "" }]);
      await act("open", { url: `${url}/upload` });
      assert.deepEqual((await act("click", { ref: 1 })).dialogs, [{ kind: "file", message: "" }]);
      await act("open", { url: `${url}/full` });
      assert.equal((await act("click", { ref: 1 })).elements[0].label, "refused");
      const { width, height } = await desktop.geometry(BROWSER);
      assert.ok(width < 1600 && height < 1100, `${width}×${height}`);
      await onlyOurWindows();
    });
  },
);

// Writes the clipboard in each way that a page has, on a click and while a field is filled in, and selects text,
// which takes the primary selection, also in a frame of its own.
const COPYING = `<title>Copying</title><p>PAGE WROTE THIS</p>
  <button onclick="navigator.clipboard?.writeText('PAGE WROTE THIS'); document.execCommand('copy')">Copy</button>
  <input value="WAS IN THE FIELD" oninput="this.select(); document.execCommand('copy')">
  <button onclick="getSelection().selectAllChildren(document.querySelector('p'))">Select</button>
  <button onclick="const frame = document.body.appendChild(document.createElement('iframe'));
    const field = document.body.appendChild(document.createElement('textarea'));
    field.value = 'PAGE WROTE THIS'; frame.contentWindow.HTMLTextAreaElement.prototype.select.call(field)">Select in a frame</button>
  <script>
    document.addEventListener("copy", (event) => {
      event.clipboardData.setData("text/plain", "PAGE WROTE THIS");
      event.preventDefault();
    });
  </script>`;

// Selects, or may, in ways that the page's script world leaves open: a field that has the focus when the page
// opens, the focus given through another prototype, which selects a field's whole text, and a search of the text.
const SELECTING = `<title>Selecting</title><h1 style="font: 80px sans-serif; margin: 0">MINE</h1>
  <p>PAGE SELECTED THIS</p><input autofocus value="WAS IN THE FIELD"> <input value="WAS IN ANOTHER" id="other">
  <button onclick="HTMLElement.prototype.focus.call(other)">Focus</button>
  <button onclick="find('PAGE SELECTED')">Find</button>`;

e2e("a research page leaves the clipboard and the primary selection alone", async ({ app, desktop, t }) => {
  const { url } = await startCountySite(t, { "/copying": COPYING, "/selecting": SELECTING });
  const { act } = await startRun(app);
  const selections = async () => {
    const read = (selection) => run("xclip", ["-o", "-selection", selection], { env: desktop.env });
    return Promise.all(["clipboard", "primary"].map(async (name) => (await read(name)).stdout));
  };
  const refused = [{ kind: "clipboard", message: "" }];

  const own = "THE USER SELECTED THIS";
  desktop.start("xclip", ["-quiet", "-selection", "primary"], { input: own });
  await eventually(async () => (await selections())[1] === own, "the user's primary selection");
  // Each with what the agent is told of it.
  const actions = [
    ["opening", () => act("open", { url: `${url}/selecting` }), undefined],
    ["focusing", () => act("click", { ref: 3 }), refused],
    ["filling", () => act("fill", { ref: 1, text: "THE AGENT TYPED" }), undefined],
    ["finding", () => act("click", { ref: 4 }), refused],
  ];
  for (const [what, action, told] of actions) {
    assert.deepEqual((await action()).dialogs, told, what);
    assert.deepEqual(await selections(), ["", own], what);
  }
  assert.equal((await act("snapshot")).elements[0].value, "THE AGENT TYPED");
  // A person's selecting in the window is theirs.
  const window = await desktop.window(BROWSER);
  await desktop.run("xdotool", "mousemove", "--window", window, 60, 40, "click", "--repeat", 2, 1);
  await eventually(async () => (await selections())[1] === "MINE", "the person's selection");

  await act("open", { url: `${url}/copying` });
  assert.deepEqual((await act("click", { ref: 1 })).dialogs, refused);
  assert.deepEqual((await act("fill", { ref: 2, text: "THE AGENT TYPED" })).dialogs, [
    ...refused,
    ...refused,
  ]);
  assert.equal((await act("snapshot")).elements[1].value, "THE AGENT TYPED");
  for (const ref of [3, 4]) assert.deepEqual((await act("click", { ref })).dialogs, refused);
  assert.equal((await act("snapshot")).dialogs, undefined);
  for (const held of await selections())
    assert.ok(!/PAGE WROTE|WAS IN THE FIELD|THE AGENT TYPED/.test(held), held);
});

e2e("the agent is told the page that it asked for, or why not", async ({ app, t, step }) => {
  const { url } = await startCountySite(t, {
    "/reloading": "<title>Reloading</title><script>setTimeout(() => location.reload(), 30)</script>",
    // Long enough for the page before to send the window elsewhere first.
    "/slow": (_, response) => setTimeout(() => response.end("<title>Slow</title>At last"), 300),
    "/bouncing": "<title>Bouncing</title><script>location.replace('/parcel')</script>",
    "/pictures": `<title>Pictures</title>The listing's text<img src="/silent">`,
    "/silent": () => {},
    "/spinning": "<title>Spinning</title><script>while (true) {}</script>",
    "/endless": (_, response) =>
      response
        .writeHead(200, { "content-type": "text/html" })
        .write(`<title>Endless</title>First part<!--${" ".repeat(4096)}-->`),
  });
  const { act } = await startRun(app);
  const pageProcesses = webProcesses(app);
  assert.equal((await act("open", { url })).title, "County records");

  await step("over a page that reloads itself all the time", async () => {
    for (let attempt = 0; attempt < 6; attempt++) {
      const reloading = await act("open", { url: `${url}/reloading` });
      assert.deepEqual([reloading.title, reloading.notice], ["Reloading", undefined]);
      const page = await act("open", { url: `${url}/slow` });
      assert.deepEqual([page.url, page.title, page.notice], [`${url}/slow`, "Slow", undefined]);
    }
  });

  await step("a page that goes on to another", async () => {
    const page = await act("open", { url: `${url}/bouncing` });
    assert.equal(page.notice, `${url}/bouncing went on to another page by itself; this is that one.`);
    assert.equal((await act("snapshot")).title, "Parcel 7");
  });

  await step("a page whose pictures never come", async () => {
    const page = await act("open", { url: `${url}/pictures` });
    assert.deepEqual(
      [page.title, page.text, page.notice],
      [
        "Pictures",
        "The listing's text",
        `${url}/pictures was still loading after 30 seconds, so the window stopped it there; this is what it showed by then, and pictures or parts may be missing.`,
      ],
    );
  });

  await step("a port that the browser keeps for other services", async () => {
    // Those of the discard service and of X, which WebKit doesn't connect to.
    for (const port of [9, 6000])
      assert.equal(
        (await act("open", { url: `http://127.0.0.1:${port}/` })).message,
        `http://127.0.0.1:${port}/ didn't open: the browser doesn't connect to its port, which is kept for other kinds of service than the web.`,
      );
  });

  await step("loads that stall", async () => {
    await act("open", { url });
    const silent = await act("open", { url: `${url}/silent` });
    assert.equal(
      silent.message,
      `${url}/silent didn't load within 30 seconds: no page came from it, and the window still shows the page before. Try it again later, or go on without it.`,
    );
    assert.equal((await act("snapshot")).title, "County records");
    const endless = await act("open", { url: `${url}/endless` });
    assert.equal(
      endless.message,
      `${url}/endless didn't finish loading within 30 seconds, so the window stopped it there; a snapshot shows what had come of it.`,
    );
    assert.equal((await act("snapshot")).url, `${url}/endless`);
    assert.equal((await act("open", { url: `${url}/parcel` })).title, "Parcel 7");
  });

  await step("after a page whose script holds it for good", async () => {
    assert.match((await act("open", { url: `${url}/spinning` })).message, /spinning didn't finish loading/);
    assert.equal((await act("open", { url: `${url}/parcel` })).title, "Parcel 7");
  });

  await step("a page whose process ended", async () => {
    const ours = webProcesses(app).filter((pid) => !pageProcesses.includes(pid));
    for (const pid of ours) process.kill(pid, "SIGKILL");
    await eventually(() => !ours.some(isRunning));
    assert.equal(
      (await act("snapshot")).message,
      "the page's process ended (it crashed), so the window shows nothing now; open the page again with browser_open",
    );
    assert.equal((await act("open", { url: `${url}/parcel` })).title, "Parcel 7");
  });
});

// Runs in the agent, where `pages` and `notes` are constants: opens each page, and notes what it was told.
const openEach = async (agent) => {
  const told = {};
  for (const [name, url] of Object.entries(pages)) {
    const began = Date.now();
    told[name] = { ...(await agent.call("browser_open", { url })), seconds: (Date.now() - began) / 1000 };
  }
  agent.fs.writeFileSync(`${notes}.part`, JSON.stringify(told));
  agent.fs.renameSync(`${notes}.part`, notes);
  return "Read them all.";
};

/** NAME.key and NAME.crt in `folder`, a certificate for `subject` that signs itself unless `more` names another. */
function makeCertificate(folder, name, subject, ...more) {
  const [key, cert] = [".key", ".crt"].map((ending) => join(folder, name + ending));
  const request = ["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", subject];
  execFileSync("openssl", [...request, "-keyout", key, "-out", cert, ...more], { stdio: "ignore" });
}

/** A server of HTTPS on loopback with site.key and site.crt of `folder`, which asks for the client's certificate
 * and does without one; gives its address. */
async function startHttpsSite(t, folder, answer) {
  const [key, cert] = ["site.key", "site.crt"].map((name) => readFileSync(join(folder, name)));
  const server = createHttpsServer({ key, cert, requestCert: true, rejectUnauthorized: false }, answer);
  await once(server.listen(0, "127.0.0.1"), "listening");
  t.after(() => server.close());
  return `https://127.0.0.1:${server.address().port}/`;
}

// Control characters and the marks that turn the direction of what follows them.
// biome-ignore lint/suspicious/noControlCharactersInRegex: they are what it looks for
const UNREADABLE = /[\u0000-\u0008\u000b-\u001f\u007f-\u009f\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/u;

e2e(
  "what the agent reads of a page is bounded and plain, and a failure says what failed",
  async ({ app, desktop, t }) => {
    const { url } = await startCountySite(t, {
      "/title": `<script>document.title = "T".repeat(5_000_000)</script>Text`,
      "/address": `<title>Address</title><script>history.replaceState(null, "", "/address?" + "q".repeat(1_000_000))</script>`,
      "/lists": `<title>Lists</title><body><script>
      for (let list = 0; list < 300; list++) {
        const select = document.body.appendChild(document.createElement("select"));
        for (let choice = 0; choice < 300; choice++)
          select.add(new Option("Choice " + choice + " of list " + list + " ".padEnd(80, "·")));
      }</script>`,
      "/controls": `<body><script>
      document.title = "Deed\\u202efdp.exe\\u0000\\u0007\\u001b[31m";
      document.body.textContent = "Owner\\u202e: Pat\\u0007 Doe\\u001b[2J\\u2066done";
      const button = document.body.appendChild(document.createElement("button"));
      button.setAttribute("aria-label", "Pay\\u202e now\\u0000");
      </script>`,
    });
    const closed = createServer();
    await once(closed.listen(0, "127.0.0.1"), "listening");
    const refusing = `http://127.0.0.1:${closed.address().port}/`;
    closed.close();
    // Nobody vouches for it.
    makeCertificate(desktop.folder, "site", "/CN=127.0.0.1");
    const untrusted = await startHttpsSite(t, desktop.folder, (_, response) =>
      response.end("<title>Vault</title>"),
    );
    const notes = join(desktop.folder, "told.json");
    const pages = Object.fromEntries(
      ["title", "address", "lists", "controls"].map((name) => [name, `${url}/${name}`]),
    );
    Object.assign(pages, { refusing, untrusted });

    const { agent } = await prepareResearch(app, ["12 Elm St"]);
    agent.script({ turn: openEach }, { pages, notes });
    await app.click("#rows td", "12 Elm St");
    await endOfRun(app, () => app.click("button", "Research this home"));
    const told = JSON.parse(readFileSync(notes, "utf8"));

    const lineOf = (name, start) => told[name].text.split("\n").find((line) => line.startsWith(start));
    assert.equal(
      lineOf("title", "Title: "),
      `Title: ${"T".repeat(300)}[… title cut off after 300 characters]`,
    );
    const address = `${url}/address?${"q".repeat(2000 - url.length - 9)}`;
    assert.equal(lineOf("address", "URL: "), `URL: ${address}[… URL cut off after 2000 characters]`);
    assert.match(told.lists.text, /^\[… \d+ more not listed\]$/m);
    for (const [name, { text }] of Object.entries(told))
      assert.ok(text.length < 62_000, `${name}: ${text.length}`);

    const controls = told.controls.text;
    assert.ok(!UNREADABLE.test(controls), JSON.stringify(controls));
    assert.deepEqual(
      [lineOf("controls", "Title: "), lineOf("controls", "Owner"), lineOf("controls", "[1]")],
      ["Title: Deedfdp.exe[31m", "Owner: Pat Doe[2Jdone", '[1] button "Pay now"'],
    );

    for (const [name, reason] of [
      ["refusing", "Could not connect to 127.0.0.1: Connection refused"],
      [
        "untrusted",
        "the site's certificate is signed by no authority that this computer trusts and is for another site, so the connection was refused",
      ],
    ]) {
      assert.ok(told[name].failed, told[name].text);
      assert.equal(
        told[name].text,
        `${pages[name]} didn't open: ${reason}. The window still shows the page before.`,
      );
    }
    t.diagnostic(
      `seconds: ${JSON.stringify(Object.fromEntries(Object.entries(told).map(([n, v]) => [n, v.seconds])))}`,
    );
  },
);

/** An authority in `folder`, authority.crt, and a site's certificate for 127.0.0.1 that it signed. */
function makeSiteCertificate(folder) {
  makeCertificate(folder, "authority", "/CN=Vault CA");
  const authority = ["-CA", join(folder, "authority.crt"), "-CAkey", join(folder, "authority.key")];
  makeCertificate(folder, "site", "/CN=127.0.0.1", ...authority, "-addext", "subjectAltName=IP:127.0.0.1");
}

e2e(
  "a site that asks for a client certificate is told to the agent as such",
  {
    skip: process.getuid() !== 0 && "trusting a test's own authority takes a mount namespace, and so root",
    trust: "authority.crt",
    prepare: (desktop) => makeSiteCertificate(desktop.folder),
  },
  async ({ app, desktop, t }) => {
    const asked = [];
    const vault = await startHttpsSite(t, desktop.folder, (request, response) => {
      asked.push(request.socket.getPeerCertificate());
      response.end("<title>Vault</title>Deeds");
    });
    const notes = join(desktop.folder, "told.json");

    const { agent } = await prepareResearch(app, ["12 Elm St"]);
    agent.script({ turn: openEach }, { pages: { vault }, notes });
    await app.click("#rows td", "12 Elm St");
    await endOfRun(app, () => app.click("button", "Research this home"));
    const { text, failed } = JSON.parse(readFileSync(notes, "utf8")).vault;

    assert.ok(!failed && text.includes("Deeds"), text);
    assert.ok(asked.length > 0 && asked.every((peer) => !peer.subject), "asked without a certificate");
    assert.ok(
      text.includes(
        `certificate request from "${vault}" (refused: the site asks for a TLS client certificate, which this browser doesn't offer; if the buyer has one, they can open the site in their own browser)`,
      ),
      text,
    );
    assert.ok(!/sign-in/.test(text), text);
  },
);
