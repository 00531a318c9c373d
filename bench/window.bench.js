// The window shell against a bare WebKitGTK window: a command's round trip, the GUI thread during a large
// export, and the processor time used while idle.

import { randomBytes } from "node:crypto";
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { Desktop, descendantsOf, launch, PROGRAM } from "../tests/e2e/harness/index.js";
import { startSession } from "../tests/e2e/harness/webdriver.js";
import { bestOf, report } from "./measure.js";

const BARE_WINDOW = join(dirname(PROGRAM), "bare_window");
const IDLE_SECONDS = 10;
const EXPORTED_FILES = 8;
const FILE_SIZE = 128 << 20;

/** The mean time of a call in the page, in milliseconds; the page's clock is too coarse for a single one. */
function roundTrip(session, call, count = 2000) {
  const script = `return (async () => {
    const start = performance.now();
    for (let round = 0; round < ${count}; round++) await ${call};
    return (performance.now() - start) / ${count};
  })()`;
  return session.post("execute/sync", { script, args: [] });
}

async function measureRoundTrip(app) {
  const bare = await startSession(app.desktop, BARE_WINDOW, [], {
    VESK_AUTOMATION: "1",
  });
  const echo = () => roundTrip(bare, `webkit.messageHandlers.echo.postMessage("{}")`);
  const command = () => roundTrip(app.webDriver, `shell.invoke("project_homes", { project: 1 })`);
  report(
    "a small command's round trip, against a bare echo",
    await bestOf(7, command),
    await bestOf(7, echo),
    2,
  );
  await app.desktop.close(/^bare_window$/);
}

async function measureExport(app) {
  const paths = Array.from({ length: EXPORTED_FILES }, (_, n) =>
    app.desktop.write(`${n}.bin`, randomBytes(FILE_SIZE)),
  );
  await app.invoke("add_files", { key: "home", paths });

  // The version is answered by the GUI thread itself.
  const guiThread = () => roundTrip(app.webDriver, "shell.version()", 500);
  const mean = (times) => times.reduce((sum, time) => sum + time) / times.length;
  const idle = [];
  while (idle.length < 20) idle.push(await guiThread());

  let exporting = true;
  const exported = app.invoke("export_data").finally(() => {
    exporting = false;
  });
  await app.desktop.choose("Export Vesk data", join(app.desktop.home, "all.vesk"));
  const busy = [];
  while (exporting) busy.push(await guiThread());
  if ((await exported).bytes < EXPORTED_FILES * FILE_SIZE) throw new Error("the export is too small");
  report("the GUI thread's answer during a 1 GiB export, against idle", mean(busy), mean(idle), 2);
}

/** Of a process and all below it, in milliseconds. */
function processorTime(pid) {
  const threads = [pid, ...descendantsOf(pid)].flatMap((process) =>
    readdirSync(`/proc/${process}/task`).map((thread) => `/proc/${process}/task/${thread}/schedstat`),
  );
  return threads.reduce((sum, file) => sum + Number.parseInt(readFileSync(file, "utf8"), 10) / 1e6, 0);
}

// Not zero even for the bare window: WebKit keeps an eye on the machine's memory.
async function idleTime(program) {
  const desktop = await Desktop.start();
  const { pid } = desktop.start(program);
  await sleep(2 * IDLE_SECONDS * 1000); // until the start's garbage is collected
  return bestOf(3, async () => {
    const before = processorTime(pid);
    await sleep(IDLE_SECONDS * 1000);
    const used = processorTime(pid) - before;
    return used < 0 ? Infinity : used; // a thread ended, and took its time along
  }).finally(() => desktop.stop());
}

const [ours, floor] = await Promise.all([PROGRAM, BARE_WINDOW].map(idleTime));
report(`processor time in ${IDLE_SECONDS} idle seconds, against a bare window`, ours, floor, 1.5);

const app = await launch({ files: { "sources.json": { sources: [] } } });
try {
  await measureRoundTrip(app);
  await measureExport(app);
} finally {
  await app.desktop.stop();
}
