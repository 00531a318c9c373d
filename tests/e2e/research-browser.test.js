// The research window, with the test in the place of a run's tool server: it speaks to the bridge itself.

import assert from "node:assert/strict";
import { once } from "node:events";
import { pathToFileURL } from "node:url";
import { startCountySite } from "../peers/county-site.js";
import { e2e, eventually } from "./harness/index.js";
import { endOfRun, startRun } from "./harness/research.js";

const BROWSER = "Research browser (Vesk)";
const ASKING = /click Done in Vesk/;

const FIELDS = `<body>
  <a href="parcel"><img alt="Map" width="20" height="20"></a> <button hidden>Unseen</button>
  <input type="password" name="pin" value="1234"> <input placeholder="Long" value="${"x".repeat(300)}" disabled>
  <select aria-label="Size"><option> 2 Bedrooms <option>3 Bedrooms</select>
  <label><input type="checkbox" checked> Sold</label>
  <div role="tab" contenteditable>Old</div>
  <svg width="40" height="40"><a href="/parcel"><rect width="40" height="40"/></a></svg>
  <iframe src="/recaptcha" style="height: 60px; border: 0"></iframe>
  <script>Array.prototype.toJSON = () => "as an old library has it";</script>`;

const CROWD = `<title>Just a moment</title><iframe src="/challenges.cloudflare.com" height="80"></iframe>
  <button>${"x".repeat(99)}😀</button><button id="half"></button>${"<button>More</button>".repeat(500)}
  <script>half.append("\\ud83d.")</script>`;

e2e("what the agent sees of a page, and does in it", async ({ app, t, step }) => {
  const { url } = await startCountySite(t, { "/fields": FIELDS, "/crowd": CROWD });
  const { act } = await startRun(app);

  await step("each kind of element", async () => {
    const { elements, blocked } = await act("open", { url: ` ${url}/fields ` });
    const isSet = ([, value]) => value !== null && value !== false && value.length !== 0;
    assert.deepEqual(
      elements.map((element) => Object.fromEntries(Object.entries(element).filter(isSet))),
      [
        { ref: 1, kind: "link", label: "Map", href: `${url}/parcel` },
        { ref: 2, kind: "input[password]", label: "pin" },
        { ref: 3, kind: "input[text]", label: "Long", value: "x".repeat(200), disabled: true },
        { ref: 4, kind: "select", label: "Size", value: "2 Bedrooms", options: ["2 Bedrooms", "3 Bedrooms"] },
        { ref: 5, kind: "checkbox", label: "Sold", checked: true },
        { ref: 6, kind: "tab", label: "Old" },
        { ref: 7, kind: "link" },
      ],
    );
    assert.equal(blocked, null);
  });

  await step("filling them in", async () => {
    const fill = (ref, text) => act("fill", { ref, text });
    await Promise.all([fill(4, "3 bed"), fill(5, " OFF "), fill(6, "New")]);
    const { elements } = await act("snapshot");
    assert.deepEqual(
      [elements[3].value, elements[4].checked, elements[5].label],
      ["3 Bedrooms", false, "New"],
    );
    assert.equal((await fill(4, "studio")).message, '[4] has no option "studio"');
    assert.equal((await fill(1, "x")).message, "[1] isn't something to type into; click it instead");
    assert.equal((await fill(8, "x")).message, "there's no element [8] on the page now; take a new snapshot");
  });

  await step("going to a place in the page keeps what was filled in", async () => {
    const page = await act("open", { url: `${url}/fields#size` });
    assert.deepEqual([page.url, page.elements[3].value], [`${url}/fields#size`, "3 Bedrooms"]);
  });

  await step("a crowded page with a captcha, and emoji that are cut or broken", async () => {
    const { elements, blocked } = await act("open", { url: `${url}/crowd` });
    assert.deepEqual([elements.length, blocked], [400, "a captcha"]);
    assert.deepEqual([elements[0].label, elements[1].label], ["x".repeat(99), "\ufffd."]);
  });
});

const NO_ANSWER = "the page didn't respond; it may still be loading, so take another snapshot";

e2e("a page whose script never ends holds up only the action that ran it", async ({ app, t, step }) => {
  const { url } = await startCountySite(t, {
    "/stuck": "<title>Stuck</title><button onclick='while (true) {}'>Go</button>",
  });
  const { act } = await startRun(app);
  // Getting past the human check leaves a cookie, which the site wants for every permit.
  await act("open", { url: `${url}/permit` });
  assert.equal((await act("click", { ref: 1 })).title, "Permit");

  for (const [way, members] of [
    ["open", { url: `${url}/permit?again` }],
    ["back", {}],
  ]) {
    await step(`${way} after a click that got no answer`, async () => {
      await act("open", { url: `${url}/stuck` });
      assert.equal((await act("click", { ref: 1 })).message, NO_ANSWER);
      assert.match((await act("snapshot")).message, /still busy .* open it again with browser_open/);
      const page = await act(way, members);
      assert.equal(page.title, "Permit", page.message);
      assert.equal((await act("snapshot")).title, "Permit");
    });
  }
  assert.equal(await app.evaluate(() => document.title), "Vesk");
});

const GREETING = `<title>Greeting</title><script>
  alert("Welcome to the county's records");
  document.title = JSON.stringify([confirm("Stay signed in?"), prompt("Your name", "Pat")]);
  onbeforeunload = (event) => {
    event.preventDefault();
    return (event.returnValue = "Leave?");
  };
  onpageshow = (event) => event.persisted && alert("Welcome back");
</script><a href="/">Records</a>`;

e2e("a page's own dialogs are answered at once, and the agent reads them", async ({ app, t, step }) => {
  const { url } = await startCountySite(t, { "/greeting": GREETING });
  const { act } = await startRun(app);
  const promptly = async (type, members) => {
    const started = Date.now();
    const page = await act(type, members);
    assert.ok(Date.now() - started < 10_000, `${type} took ${Date.now() - started} ms: ${page.message}`);
    return page;
  };
  const greeted = [
    { kind: "alert", message: "Welcome to the county's records" },
    { kind: "confirm", message: "Stay signed in?" },
    { kind: "prompt", message: "Your name" },
  ];

  await step("a page that greets with dialogs as it loads", async () => {
    const page = await promptly("open", { url: `${url}/greeting` });
    assert.deepEqual([page.title, page.dialogs], ["[false,null]", greeted]);
    assert.equal((await act("snapshot")).dialogs, undefined);
  });

  await step("leaving it, and going back to it", async () => {
    const away = await promptly("open", { url });
    assert.deepEqual(
      [away.title, away.dialogs],
      ["County records", [{ kind: "leave_page", message: "Leave?" }]],
    );
    const back = await promptly("back", {});
    assert.deepEqual(
      [back.title, back.dialogs],
      ["[false,null]", [{ kind: "alert", message: "Welcome back" }]],
    );
  });
});

e2e("a page in the research window gets nothing of the application", async ({ app, desktop, t }) => {
  const picture = desktop.write("plan.svg", '<svg xmlns="http://www.w3.org/2000/svg" width="9" height="9"/>');
  const targets = ["attachment://localhost/1", "app://localhost/index.html", pathToFileURL(picture).href];
  const hostile = `<body><script>
    const asPicture = (src) => Object.assign(new Image(), { src }).decode();
    const attempts = ${JSON.stringify(targets)}.flatMap((url) => [fetch(url, { mode: "no-cors" }), asPicture(url)]);
    Promise.allSettled(attempts).then((outcomes) => {
      const reached = outcomes.filter(({ status }) => status === "fulfilled").length;
      document.title = [typeof shell, typeof window.webkit?.messageHandlers?.shell, reached];
    });
    </script>${targets.map((target) => `<a href="${target}">Go</a>`).join("")}`;
  const { url } = await startCountySite(t, { "/hostile": hostile });
  const { act, key, send } = await startRun(app);
  await send("add_post", { key, body: "Our plan", paths: [picture] });
  await app.evaluate((src) => Object.assign(new Image(), { src }).decode(), targets[0]);

  await act("open", { url: `${url}/hostile` });
  assert.equal(await eventually(async () => (await act("snapshot")).title), "undefined,undefined,0");
  for (const ref of [1, 2, 3]) assert.equal((await act("click", { ref })).url, `${url}/hostile`);
  for (const type of ["open", "save_file"])
    assert.equal((await act(type, { url: targets[2] })).message, `not a web page URL: ${targets[2]}`);
  assert.equal(await app.errorOf("show_browse", { request: "main" }), "the browser window is closed");
});

e2e("how a wait for the user ends", async ({ app, desktop, t, step }) => {
  const { url, seen } = await startCountySite(t);
  const { act, request, agent } = await startRun(app);
  const skipped = { result: "skipped", reason: "the buyer skipped it" };
  await act("open", { url });

  await step("a newer request takes its place, and goes on waiting", async () => {
    const first = act("ask_user", { ask: "First" });
    await app.text(".agent-browse", "First");
    const second = act("ask_user", { ask: "é".repeat(81) });
    assert.deepEqual(await first, skipped);
    await app.text(".agent-browse", "éé");
    await desktop.window(/… .click Done in Vesk when finished.$/);
    await app.click(".agent-browse button", "Done");
    assert.equal((await second).title, "County records");
    const again = await app.errorOf("answer_browse", { request: "browse-1", done: true });
    assert.equal(again, "the agent isn't waiting on that anymore");
  });

  await step("the tool server goes away", async () => {
    const socket = request("ask_user", { ask: "Third" });
    await app.text(".agent-browse", "Third");
    await once(socket.destroy(), "close");
    await app.gone(".agent-browse");
    await desktop.window(BROWSER);
  });

  await step("a page that is loaded afresh still asks, also on the home's overview", async () => {
    const waiting = act("ask_user", { ask: "Still there?" });
    await app.text(".agent-browse", "Still there?");
    await app.reload();
    await app.click("#rows td", "12 Elm St");
    await app.text(".agent-head", "Show browser");
    await app.click("#page-nav button", "Overview");
    await app.text(".run-line", "Agent: Researching…");
    await app.click(".agent-browse button", "Skip");
    assert.deepEqual(await waiting, skipped);
    await app.click(".run-line button", "Watch in Due diligence");
  });

  await step("a window that the user closed opens again for the next page", async () => {
    await desktop.close(BROWSER);
    await app.gone("button", "Show browser");
    assert.match((await act("save_file", { url })).message, /is a web page, not a file/);
    assert.equal((await act("open", { url })).title, "County records");
    await app.text("button", "Show browser");
  });

  await step("the user stops the run, whose token then opens nothing", async () => {
    const waiting = act("ask_user", { ask: "Fourth" });
    await app.text(".agent-browse", "Fourth");
    const { research } = await endOfRun(app, () => app.click(".agent-head button", "Stop"));
    assert.deepEqual([await waiting, research.runs[0].outcome], [skipped, "stopped"]);
    await app.text(".run-outcome", "Stopped.");
    await eventually(() => agent.running().length === 0);

    assert.equal((await act("open", { url: `${url}/late` })).message, "this research run has ended");
    assert.ok(!seen.includes("/late"));
    await desktop.windowGone(ASKING);
    await desktop.windowGone(BROWSER);
  });
});

e2e("quitting while the agent waits for the user leaves nothing running", async ({ app, t }) => {
  const { url } = await startCountySite(t);
  const { act, request, agent } = await startRun(app);
  await act("open", { url });
  request("ask_user", { ask: "Sign in." }).resume();
  await app.text(".agent-browse");
  assert.equal(await app.quit(), 0);
  await eventually(() => agent.running().length === 0);
});
