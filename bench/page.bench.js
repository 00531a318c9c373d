// The page: from the start to a drawn list, and how soon a large list answers a key or a click.

import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { eventually, launch, PROGRAM } from "../tests/e2e/harness/index.js";
import { bestOf, report } from "./measure.js";

const ROUNDS = 7;

// The colour of the "Toured" badge, which only a drawn row has, as the X server stores it.
const PURPLE = "#7c3aed";
const PURPLE_PIXEL = Buffer.from([0xed, 0x3a, 0x7c]);

/** Runs in the page. */
async function addHomes(count) {
  const { invoke } = window.shell;
  const { id: project } = await invoke("create_project", { name: `${count} homes`, side: "buying" });
  for (let number = 1; number <= count; number++) {
    const place = { address: `${number} Alder Row`, city: "Evergreen", state: "CO", zip: "80439" };
    const figures = { price: 300_000 + ((number * 7919) % 500) * 1000, beds: 1 + (number % 5), baths: 2 };
    const home = { ...place, ...figures, sqft: 900 + number, year_built: 1950 + (number % 70) };
    const key = await invoke("add_typed_home", { project, home });
    await invoke("set_stage", { project, key, stage: "toured" });
  }
  localStorage.setItem("vesk.project", project);
}

async function withHomes(count, measure) {
  const app = await launch({ files: { "sources.json": { sources: [] } } });
  try {
    await app.evaluate(addHomes, count);
    await app.reload();
    await app.text("#summary", `${count} homes`);
    // The first screenful shows first; the rest follow a frame or two later.
    await app.waitFor((rows) => document.querySelector("#rows").childElementCount === rows, count);
    await measure(app);
  } finally {
    await app.desktop.stop();
  }
}

/** By the screen's own pixels, with no driver attached. */
async function untilPurpleShows(desktop, program, args) {
  const shows = () => readFileSync(desktop.screenFile).includes(PURPLE_PIXEL);
  await eventually(() => !shows(), "the last window to go");
  const began = performance.now();
  const child = desktop.start(program, args);
  while (!shows()) await sleep(5);
  const elapsed = performance.now() - began;
  await child.stop();
  return elapsed;
}

async function measureStart(app) {
  await app.quit();
  const button = `data:text/html,${encodeURIComponent(`<button style="background: ${PURPLE}">Button</button>`)}`;
  const [ours, bare] = [[], []];
  // In turns, so that both meet the same load.
  for (let round = 0; round < ROUNDS; round++) {
    bare.push(await untilPurpleShows(app.desktop, join(dirname(PROGRAM), "bare_window"), [button]));
    ours.push(await untilPurpleShows(app.desktop, PROGRAM, []));
  }
  report("page: start to the list on screen, 200 homes", Math.min(...ours), Math.min(...bare), 1.5);
}

/** Runs in the page: the milliseconds from one kind of action to the end of the frame that shows it. */
async function timeOf(kind) {
  const $ = (selector) => document.querySelector(selector);
  const frameEnd = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
  const type = (field, value) =>
    Object.assign(field, { value }).dispatchEvent(new Event("input", { bubbles: true }));

  async function timed(action, isShown = () => true) {
    await new Promise((resolve) => setTimeout(resolve, 300));
    const began = performance.now();
    action();
    do await frameEnd();
    while (!isShown());
    return performance.now() - began;
  }

  const kinds = {
    async floor() {
      const rows = [...$("#rows").children];
      const copies = rows.map((row) => row.cloneNode(true));
      $("#rows").replaceChildren();
      const elapsed = await timed(() => $("#rows").append(...copies));
      $("#rows").replaceChildren(...rows);
      return elapsed;
    },
    // The dearest keystroke: from no rows to all of them.
    async filter() {
      await timed(() => type($("#filter"), "alderx"));
      return timed(
        () => type($("#filter"), "alder"),
        () => $("#rows").childElementCount === 1000,
      );
    },
    sort: () => timed(() => $("[data-sort=beds] button").click()),
    tag() {
      const tag = `tag ${Date.now()}`;
      type($("[data-field=tag]"), tag);
      const enter = new KeyboardEvent("keydown", { key: "Enter", bubbles: true });
      return timed(
        () => $("[data-field=tag]").dispatchEvent(enter),
        () => $(".badges").textContent.includes(tag),
      );
    },
  };
  return kinds[kind]();
}

async function measureList(app) {
  const best = (kind) => bestOf(ROUNDS, () => app.evaluate(timeOf, kind));
  const floor = await best("floor");
  report("page: a keystroke in the filter, 1,000 homes", await best("filter"), floor, 2);
  report("page: a sort, 1,000 homes", await best("sort"), floor, 2);
  await app.click("#rows .listing-title");
  await app.text("#page-head h2");
  report("page: adding a tag, 1,000 homes", await best("tag"), floor, 2);
}

await withHomes(200, measureStart);
await withHomes(1000, measureList);
