// End-to-end tests: the built program (VESK_APP) in its real window, on a desktop of each test's own.
//
//     e2e("a tag can be added", { files: { "sources.json": { sources: [] } } }, async ({ app, desktop }) => {
//       await app.click("button", "Add tag");
//     });
//
// app.js drives the page and desktop.js everything around it. A failure leaves a screenshot beside the program,
// in screenshots/. VESK_TEST_PATIENCE=5 makes waits give up after five seconds, for writing tests.

import { dirname, join } from "node:path";
import { test } from "node:test";
import { App } from "./app.js";
import { Desktop, PROGRAM } from "./desktop.js";

export { descendantsOf, isRunning, outerPid, run } from "./processes.js";
export { eventually } from "./wait.js";
export { App, Desktop, PROGRAM };

/**
 * Starts a desktop and the application on it; `app.desktop.stop()` ends both. The options:
 * - `files`: what VESK_HOME holds at the start, by name; a value that is no text or buffer is written as JSON
 * - `env`: further environment variables of the application
 * - `prepare(desktop)`: awaited before the application starts
 * - `program`: another executable than VESK_APP
 * - `trust`: a file in the desktop's folder, made by `prepare`, of the only certificate authorities it trusts
 */
export async function launch(options = {}) {
  const desktop = await Desktop.start();
  try {
    for (const [name, content] of Object.entries(options.files ?? {})) {
      const isBytes = typeof content === "string" || Buffer.isBuffer(content);
      desktop.write(join(desktop.data, name), isBytes ? content : JSON.stringify(content));
    }
    await options.prepare?.(desktop);
    const app = new App(desktop, options);
    await app.start();
    return app;
  } catch (error) {
    await desktop.stop();
    throw error;
  }
}

/** A test with an application of its own. Its body gets `app`, `desktop`, `t` and `step(name, body)`. */
export function e2e(name, options, body) {
  if (!body) return e2e(name, {}, options);
  test(name, { skip: options.skip }, async (t) => {
    const app = await launch(options);
    const { desktop } = app;

    async function withEvidence(context, work) {
      try {
        await work();
      } catch (error) {
        const picture = join(dirname(PROGRAM), "screenshots", `${context.name.replace(/\W+/g, "-")}.png`);
        await desktop.screenshot(picture).catch(() => {});
        context.diagnostic(`screenshot: ${picture}`);
        for (const line of app.stderr.split("\n").filter(Boolean)) context.diagnostic(line);
        throw error;
      }
    }

    // Steps share the application, which saves starting one for each.
    const step = (title, work) => t.test(title, (context) => withEvidence(context, work));
    await withEvidence(t, () => body({ app, desktop, t, step })).finally(() => desktop.stop());
  });
}
