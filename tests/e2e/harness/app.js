// The running application, driven through its main window.

import { chmodSync, existsSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { PROGRAM } from "./desktop.js";
import { descendantsOf, isRunning, nameOf } from "./processes.js";
import { eventually } from "./wait.js";
import { startSession } from "./webdriver.js";

const TITLE = "Vesk";
/** The certificate authorities that GnuTLS, and so WebKit, trusts. */
const SYSTEM_AUTHORITIES = "/etc/ssl/certs/ca-certificates.crt";

const EVENTS = [
  ...["search-source", "search-done", "recheck-progress", "setup-progress", "update-progress"],
  ...[
    "agent-connect",
    "research-event",
    "research-done",
    "drag-enter",
    "drag-over",
    "drag-drop",
    "drag-leave",
  ],
];

// biome-ignore format: a table
const KEYS = {
  Backspace: "\uE003", Tab: "\uE004", Enter: "\uE006", Shift: "\uE008", Control: "\uE009", Alt: "\uE00A",
  Escape: "\uE00C", Space: " ", End: "\uE010", Home: "\uE011", ArrowLeft: "\uE012", ArrowUp: "\uE013",
  ArrowRight: "\uE014", ArrowDown: "\uE015", Delete: "\uE017",
};

// The driver tells neither the process nor how it ended, and kills its own child when the window goes.
const LAUNCHER = '("$0" & echo $! > "$1/pid"; wait $!; echo $? > "$1/status") & wait';

/** Runs in the page: the shown elements that match, and hold the text if one is given. */
function shownElements(selector, text) {
  return [...document.querySelectorAll(selector)].filter(
    (element) => element.getClientRects().length > 0 && (!text || element.textContent.includes(text)),
  );
}

/** Runs in the page. The driver scrolls only the document, not the boxes within it that scroll. */
async function broughtIntoView(element) {
  if (!element) return null;
  // What the page does about a scroll, or about the last click, may move the element once more.
  const settled = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  await settled();
  if (element.getClientRects().length === 0) return null;
  const { x, y, width, height } = element.getClientRects()[0];
  if (element.contains(document.elementFromPoint(x + width / 2, y + height / 2))) return element;
  element.scrollIntoView({ block: "center" });
  await settled();
  return element;
}

/** Runs in the page. */
function startRecording(events, errors) {
  if (!window.shell || document.readyState !== "complete") return false;
  window.recordedErrors = errors;
  addEventListener("error", (event) => errors.push(event.message));
  addEventListener("unhandledrejection", (event) => errors.push(String(event.reason)));
  window.recordedEvents = Object.fromEntries(events.map((name) => [name, []]));
  for (const name of events)
    window.shell.listen(name, (payload) => window.recordedEvents[name].push(payload));
  return true;
}

export class App {
  #session;
  #options;

  constructor(desktop, options) {
    this.desktop = desktop;
    this.#options = options;
  }

  // The process

  /** Starts the program and waits for its page. */
  async start() {
    const { folder } = this.desktop;
    for (const name of ["pid", "status"]) rmSync(join(folder, name), { force: true });
    const args = ["-c", LAUNCHER, this.#program(), folder];
    const env = { VESK_AUTOMATION: "1", ...this.#options.env };
    this.#session = await startSession(this.desktop, "/bin/sh", args, env);
    this.pid = await eventually(() => Number(readFileSync(join(folder, "pid"), "utf8")));
    await this.#attach();
  }

  /**
   * With `trust`, a file of certificate authorities in the desktop's folder, the program trusts those alone: it
   * sees that file in place of the system's, in a mount namespace of its own, which takes root.
   */
  #program() {
    const program = this.#options.program ?? PROGRAM;
    if (!this.#options.trust) return program;
    const wrapper = join(this.desktop.folder, "trusting");
    const authorities = join(this.desktop.folder, this.#options.trust);
    writeFileSync(
      wrapper,
      `#!/bin/sh\nexec unshare --mount --propagation private sh -c 'mount --bind "$1" ${SYSTEM_AUTHORITIES} && exec "$0"' "${program}" "${authorities}"\n`,
    );
    chmodSync(wrapper, 0o755);
    return wrapper;
  }

  /** Waits until the process has ended, and gives its exit status. */
  async ended() {
    const file = join(this.desktop.folder, "status");
    return Number(
      await eventually(() => existsSync(file) && readFileSync(file, "utf8"), "the program to end"),
    );
  }

  /** Closes the main window as a user does, and gives the exit status. */
  async quit() {
    const storage = descendantsOf(this.pid).filter((pid) => nameOf(pid).startsWith("WebKitNetwork"));
    await this.desktop.close(TITLE);
    const status = await this.ended();
    // WebKit's own process writes the preferences and the cookies out, a moment after the program has gone.
    await eventually(() => !storage.some(isRunning), "WebKit's storage to end");
    return status;
  }

  /** Quits, runs `meanwhile` if it is given, and starts again with the same folders. */
  async restart(meanwhile) {
    await this.quit();
    await this.startAgain(meanwhile);
  }

  /** The same, for a program that has ended already. */
  async startAgain(meanwhile) {
    await this.#session.driver.stop();
    await meanwhile?.();
    await this.start();
  }

  /** What the program has written to standard error. */
  get stderr() {
    return this.#session?.driver.stderr ?? "";
  }

  // Scripts, commands and events

  /** Calls a function in the page with JSON arguments, and gives what it returns or resolves with. */
  async evaluate(script, ...args) {
    const outcome = await this.#session.post("execute/sync", {
      script: `return (async () => (${script})(...JSON.parse(arguments[0])))().then(
        (value) => JSON.stringify({ value }), (error) => JSON.stringify({ error: String(error) }))`,
      args: [JSON.stringify(args)],
    });
    // A prompt that opens cuts the wait short, with no outcome.
    const { value, error } = JSON.parse(outcome) ?? {};
    if (error !== undefined) throw new Error(error);
    return value;
  }

  /** Waits until a function in the page gives something truthy, and gives that. */
  waitFor(script, ...args) {
    return eventually(() => this.evaluate(script, ...args), `${script} ${JSON.stringify(args)}`);
  }

  /** A command's reply; its error text is thrown as the message. Others can run while one is pending. */
  invoke(name, args = {}) {
    return this.evaluate((name, args) => window.shell.invoke(name, args), name, args);
  }

  /** The error text of a command that is meant to fail. */
  errorOf(name, args) {
    return this.invoke(name, args).then(
      () => "(no error)",
      (error) => error.message,
    );
  }

  /** The payloads of this event since the page was loaded. */
  events(name) {
    return this.evaluate((name) => window.recordedEvents[name], name);
  }

  waitForEvent(name, matches = () => true) {
    return eventually(async () => (await this.events(name)).filter(matches).at(0), `${name} ${matches}`);
  }

  /** Uncaught errors, unhandled rejections and alerts at start-up, since the page was loaded. */
  scriptErrors() {
    return this.evaluate(() => window.recordedErrors);
  }

  /** Loads the page again; or, given an action that makes the page do so, waits for that. */
  async reload(action = () => this.#session.post("refresh")) {
    await action();
    await this.waitFor(() => !window.recordedEvents);
    await this.#attach();
  }

  // The page, as a user meets it. An element is the first shown one that matches a selector and holds the text,
  // if one is given; each of these waits for it.

  click(selector, text) {
    return this.#withElement(selector, text, (element) => this.#session.post(`element/${element}/click`));
  }

  /** Types at the end of what the field holds. */
  type(selector, text) {
    return this.#withElement(selector, null, (element) =>
      this.#session.post(`element/${element}/value`, { text }),
    );
  }

  /** Replaces what the field holds. */
  async fill(selector, text) {
    await this.click(selector);
    await this.press("Control+a", "Backspace");
    if (text) await this.type(selector, text);
  }

  /** Presses keys in turn, wherever the focus is: "Enter", "Control+Enter", "a". */
  async press(...chords) {
    const actions = chords.flatMap((chord) => {
      const values = chord.split(/\+(?=.)/).map((key) => KEYS[key] ?? key);
      const strokes = (type) => values.map((value) => ({ type, value }));
      return [...strokes("keyDown"), ...strokes("keyUp").reverse()];
    });
    await this.#session.post("actions", { actions: [{ type: "key", id: "keyboard", actions }] });
  }

  async text(selector, text) {
    const shown = async () => {
      const texts = await this.texts(selector, text);
      return texts.length > 0 && texts;
    };
    return (await eventually(shown, `${selector} ${text ?? ""}`))[0];
  }

  /** The texts of all that are shown right now, without waiting. */
  texts(selector, text) {
    return this.evaluate(
      `(...args) => (${shownElements})(...args).map((element) => element.innerText)`,
      selector,
      text,
    );
  }

  gone(selector, text) {
    return eventually(async () => (await this.texts(selector, text)).length === 0, `${selector} to go`);
  }

  /** Waits for the page's `alert`, `confirm` or `prompt`, answers it (false cancels) and gives its message. */
  async answerPrompt(answer = true) {
    const message = await eventually(() => this.#session.get("alert/text"), "a prompt");
    if (typeof answer === "string") await this.#session.post("alert/text", { text: answer });
    await this.#session.post(answer === false ? "alert/dismiss" : "alert/accept");
    return message;
  }

  /** Drags files from another program onto the middle of the window. */
  async drop(paths, beforeRelease) {
    const { x, y, width, height } = await this.desktop.geometry(TITLE);
    const uris = paths.map((path) => (path.startsWith("/") ? pathToFileURL(path).href : path));
    await this.desktop.drag(uris, { x: x + (width >> 1), y: y + (height >> 1) }, beforeRelease);
  }

  // The window

  async resize(width, height) {
    await this.desktop.resize(TITLE, width, height);
    await this.waitFor((width, height) => innerWidth === width && innerHeight === height, width, height);
  }

  async preferDark(dark = true) {
    await this.desktop.preferDark(dark);
    await this.waitFor((dark) => matchMedia("(prefers-color-scheme: dark)").matches === dark, dark);
  }

  /** Of the page alone; the desktop's has the dialogs and other windows too. */
  async screenshot(path) {
    this.desktop.write(path, Buffer.from(await this.#session.get("screenshot"), "base64"));
  }

  /** Any other request of the WebDriver protocol: `app.webDriver.post("actions", ...)`. */
  get webDriver() {
    return this.#session;
  }

  // An alert at start-up would block every script, so it is accepted and counted as an error.
  async #attach() {
    const alerts = [];
    await eventually(async () => {
      const alert = await this.#session.get("alert/text").catch(() => undefined);
      if (alert === undefined) return this.evaluate(startRecording, EVENTS, alerts);
      alerts.push(alert);
      await this.#session.post("alert/accept");
    }, "the page");
  }

  // A redraw may replace the element between finding and using it, so both are tried again.
  #withElement(selector, text, use) {
    return eventually(
      async () => {
        const script = `return (${broughtIntoView})((${shownElements})(...arguments)[0])`;
        const found = await this.#session.post("execute/sync", { script, args: [selector, text ?? null] });
        if (found) await use(Object.values(found)[0]);
        return Boolean(found);
      },
      `${selector} ${text ?? ""}`,
    );
  }
}
