// One research run from the click to the report, with nothing replaced but the model: the agent starts the real
// tool server, which drives the real research window, and the user steps in with the mouse.

import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { PERMIT_PDF, startCountySite } from "../peers/county-site.js";
import { e2e, eventually } from "./harness/index.js";
import { endOfRun, prepareResearch } from "./harness/research.js";

const BROWSER = "Research browser (Vesk)";
const asking = (ask) => `${ask} (click Done in Vesk when finished)`;

// Runs in the agent, where `site` and `notes` are constants. It notes what each call answered under a name.
const turn = async (agent) => {
  const answers = {};
  const call = async (name, tool, args, leadsTo = "") => {
    answers[name] = (await agent.call(tool, args)).text;
    // On a busy machine a page may begin to load only after the call has answered.
    while (!answers[name].includes(leadsTo)) answers[name] = (await agent.call("browser_snapshot")).text;
    agent.fs.writeFileSync(`${notes}.part`, JSON.stringify(answers));
    agent.fs.renameSync(`${notes}.part`, notes);
    return answers[name];
  };
  const numberOf = (label, page) => Number(page.match(new RegExp(`\\[(\\d+)\\] \\S+ "${label}"`))[1]);
  const pdf = { url: `${site}/permit.pdf`, name: "Septic permit 1998" };

  agent.plan({
    "Read the home": "completed",
    "Search the county's records": "in_progress",
    Report: "pending",
  });
  await call("home", "get_home");
  const form = await call("form", "browser_open", { url: site });
  agent.say("Searching the permits.");
  await agent.gate("search");

  await call("chosen", "browser_fill", { ref: numberOf("Record.*", form), text: "permits" });
  const search = { ref: numberOf("Address", form), text: "12 Elm St", submit: true };
  const results = await call("results", "browser_fill", search, "Title: Results");
  await call("parcel", "browser_click", { ref: numberOf("Parcel 7", results) }, "Title: Parcel 7");
  const back = await call("back", "browser_back", {}, "Title: Results");
  await call("check", "browser_click", { ref: numberOf("Septic permit", back) }, "Title: Just a moment");
  await call("refused", "save_file", pdf);

  await call("skipped", "browser_ask_user", { ask: "Sign in." });
  await call("done", "browser_ask_user", { ask: "Solve the captcha." });
  await call("saved", "save_file", pdf);
  await call("closed", "browser_ask_user", { ask: "Look it over." });
  await agent.gate("closed");
  await call("gone", "browser_snapshot");

  const summary = "Septic is permitted for 3 bedrooms";
  await call("finding", "record_finding", {
    topic: "utilities",
    severity: "high",
    summary,
    sources: [pdf.url],
  });
  await call("question", "add_question", { text: "Was the septic enlarged?", who: "seller" });
  await call("link", "add_link", { url: `${site}/parcel`, label: "Parcel record" });
  const command = "pdftotext permit.pdf";
  const option = await agent.permission({ kind: "execute", title: command, rawInput: { command } });
  agent.say(`# Report\n\nThe septic system is too small. (${option})`);
};

e2e("a whole research run", async ({ app, desktop, t, step }) => {
  const county = await startCountySite(t);
  const notes = join(desktop.folder, "answers.json");
  const answer = (name) =>
    eventually(() => JSON.parse(readFileSync(notes, "utf8"))[name], `the call "${name}"`);
  const { agent } = await prepareResearch(app, ["12 Elm St"]);
  agent.script({ turn }, { site: county.url, notes });
  await app.click("#rows td", "12 Elm St");

  await step("the agent reads the home and opens its window, and the panel shows it", async () => {
    await app.click("button", "Research this home");
    await app.text(".run-line", "Researching…");
    await app.click(".run-line button", "Watch in Due diligence");
    assert.match(await answer("home"), /12 Elm St, Lakeview/);
    assert.match(await answer("form"), /Title: County records\n.*\(options: Deeds \| Permits\)/s);
    await desktop.window(BROWSER);
    assert.equal(await desktop.focusedTitle(), "Vesk");
    await app.text(".agent-plan .in_progress", "Search the county's records");
    await app.text(".agent-tools .completed", "browser_open");
    await app.text(".agent-text", "Searching the permits.");
    await app.click("button", "Show browser");
    await eventually(async () => (await desktop.focusedTitle()) === BROWSER);
  });

  await step("it fills in the form, clicks, goes back and meets a human check", async () => {
    agent.open("search");
    assert.match(await answer("results"), /Permits for 12 Elm St/);
    assert.match(await answer("parcel"), /Owner: Pat Doe/);
    assert.match(await answer("back"), /Permits for 12 Elm St/);
    assert.match(await answer("check"), /This page may be showing a "verify you're human" check/);
    assert.match(await answer("refused"), /permit\.pdf returned 403 Forbidden\. If it needs a sign-in/);
    await app.text(".agent-tools .failed", "save_file");
  });

  await step("the user skips one request", async () => {
    assert.match(
      await app.text(".agent-browse", "Sign in."),
      /Sam needs you in its browser window.*\/permit/s,
    );
    await app.click(".agent-browse button", "Skip");
    assert.match(await answer("skipped"), /^The buyer didn't do this \(the buyer skipped it\)/);
  });

  await step("passes the check for the next, whose cookie then fetches the PDF", async () => {
    const window = await desktop.focus(asking("Solve the captcha."));
    await desktop.run("xdotool", "mousemove", "--window", window, 500, 400, "click", 1);
    await eventually(() => county.seen.includes("/permit-is-shown"));
    await app.click(".agent-browse button", "Done");
    assert.match(await answer("done"), /Approved for 3 bedrooms/);
    const [, path] = (await answer("saved")).match(/^Saved Septic permit 1998\.pdf .* Read it from (.*)$/);
    assert.equal(readFileSync(path, "utf8"), PERMIT_PDF);
    await app.waitForEvent("research-event", ({ event }) => event.research?.files.length === 1);
  });

  await step("and closes the window on the third", async () => {
    await desktop.close(asking("Look it over."));
    assert.match(await answer("closed"), /Approved for 3 bedrooms/);
    await app.gone(".agent-browse");
    await app.gone("button", "Show browser");
    agent.open("closed");
    assert.match(await answer("gone"), /^the browser window was closed; open a page with browser_open/);
  });

  await step("the report is posted, with what the run raised credited to it", async () => {
    await app.text(".agent-perm", "Sam wants to run a command:");
    const { research } = await endOfRun(app, () => app.click(".agent-perm .primary", "Allow"));
    const [run] = research.runs;
    assert.deepEqual([run.outcome, run.links_added, run.files_added], ["done", 1, 1]);
    const raised = [...research.findings, ...research.questions, ...research.files];
    assert.deepEqual(
      raised.map((item) => item.note_id),
      [run.note_id, run.note_id, run.note_id],
    );

    const post = await app.text(".post", "The septic system is too small. (allow)");
    for (const text of ["Septic permit 1998.pdf", "permitted for 3 bedrooms", "Was the septic enlarged?"])
      assert.ok(post.includes(text), text);
    await eventually(() => agent.running().length === 0);
    assert.deepEqual(await app.scriptErrors(), []);
  });
});
