// A desktop of a test's own: an X server with a window manager, a session bus and a user's home folder, cut off
// from everything beyond loopback. Its methods do what a user does outside the page.

import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { run, start } from "./processes.js";
import { eventually } from "./wait.js";

export const PROGRAM = resolve(process.env.VESK_APP ?? "build/release/vesk-app");
/** The other programs of a desktop, as far as the tests need them: tests/peers/desktop_peer.cpp. */
const PEER = join(dirname(PROGRAM), "desktop_peer");

const OPENED_TYPES = [
  ...["http", "https", "mailto", "tel", "ftp"].map((scheme) => `x-scheme-handler/${scheme}`),
  ...["inode/directory", "text/plain", "application/pdf", "image/png"],
];

// With no service folders, so that it starts none of the machine's programs.
const busConfiguration = (socket) => `<busconfig>
  <type>session</type>
  <listen>unix:path=${socket}</listen>
  <policy context="default"><allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/></policy>
</busconfig>`;

export class Desktop {
  folder = mkdtempSync(join(tmpdir(), "vesk-e2e-"));
  /** The user's home folder, and VESK_HOME. */
  home = join(this.folder, "user");
  data = join(this.folder, "vesk");
  /** The screen's pixels as they are right now, in the format of xwd. */
  screenFile = join(this.folder, "Xvfb_screen0");
  env = {
    PATH: process.env.PATH,
    LANG: "C.UTF-8",
    HOME: this.home,
    VESK_HOME: this.data,
    SHELL: "/bin/true",
    XDG_RUNTIME_DIR: this.folder,
    DBUS_SESSION_BUS_ADDRESS: `unix:path=${this.folder}/bus`,
    GSETTINGS_BACKEND: "memory",
    GIO_USE_VFS: "local",
    NO_AT_BRIDGE: "1",
    // Without a graphics card, imitating one only costs time.
    WEBKIT_DISABLE_COMPOSITING_MODE: "1",
    // Nothing listens there: map tiles and update checks fail at once.
    http_proxy: "http://127.0.0.1:1",
    https_proxy: "http://127.0.0.1:1",
    no_proxy: "127.0.0.0/8,localhost",
    ASAN_OPTIONS: "detect_leaks=0",
  };
  #programs = [];
  #portal;

  static async start() {
    const desktop = new Desktop();
    mkdirSync(desktop.data);
    desktop.#registerOpener();
    await Promise.all([desktop.#startDisplay(), desktop.#startBus()]);
    return desktop;
  }

  async stop() {
    for (const program of this.#programs.reverse()) await program.stop();
    rmSync(this.folder, { recursive: true, force: true, maxRetries: 5 });
  }

  /** Starts a program on this desktop, which ends with it. */
  start(program, args = [], { env, input } = {}) {
    const child = start(program, args, { env: { ...this.env, ...env }, input });
    this.#programs.push(child);
    return child;
  }

  /** As `start`, and waits until it has printed a line. */
  async startAndWait(program, args, options) {
    const child = this.start(program, args, options);
    const failed = child.ended.then((status) =>
      assert.fail(`${program} ended with ${status}: ${child.stderr}`),
    );
    await Promise.race([eventually(() => child.stdout.includes("\n"), program), failed]);
    return child;
  }

  /** Runs a program on this desktop and gives its output; a failure throws. */
  async run(program, ...args) {
    const { status, stdout, stderr } = await run(program, args.map(String), { env: this.env });
    assert.equal(status, 0, `${program} ${args.join(" ")}: ${stderr}`);
    return stdout;
  }

  /** Writes a file below the user's home folder (or at an absolute path) and gives its path. */
  write(name, content, mode) {
    const path = resolve(this.home, name);
    mkdirSync(dirname(path), { recursive: true });
    writeFileSync(path, content, { mode });
    return path;
  }

  // Windows

  /** The ids of the visible windows with this title: the whole text, or a regular expression. */
  async windows(title) {
    const pattern = title instanceof RegExp ? title.source : `^${title.replace(/[^\w\s]/g, "[$&]")}$`;
    // Asking for the desktop leaves out the toolkit's own windows, which the window manager never sees.
    const search = ["search", "--all", "--onlyvisible", "--desktop", "0", "--name", pattern];
    // A window that goes during the search makes xdotool fail with no output, as if none matched; finding
    // none fails too, but quietly.
    const found = await eventually(async () => {
      const { status, stderr, stdout } = await run("xdotool", search, { env: this.env });
      assert.ok(status === 0 || !stderr, `xdotool ${search.join(" ")}: ${stderr}`);
      return { stdout };
    }, "a search of the windows");
    return found.stdout.split("\n").filter(Boolean);
  }

  /** Waits for the window and gives its id. */
  window(title) {
    return eventually(async () => (await this.windows(title))[0], `the window "${title}"`);
  }

  windowGone(title) {
    return eventually(async () => (await this.windows(title)).length === 0, `the window "${title}" to go`);
  }

  async focus(title) {
    const id = await this.window(title);
    await eventually(async () => {
      await this.run("xdotool", "windowactivate", id);
      return (await this.run("xdotool", "getwindowfocus")).trim() === id;
    }, `the focus in "${title}"`);
    return id;
  }

  async focusedTitle() {
    return (await this.run("xdotool", "getwindowfocus", "getwindowname")).trim();
  }

  /** Where the window's inside is on the screen. */
  async geometry(title) {
    const report = await this.run("xwininfo", "-id", await this.window(title));
    const read = (name) => Number(report.match(new RegExp(`${name}: +(-?\\d+)`))[1]);
    return {
      x: read("Absolute upper-left X"),
      y: read("Absolute upper-left Y"),
      width: read("Width"),
      height: read("Height"),
    };
  }

  async resize(title, width, height) {
    await this.run("xdotool", "windowsize", await this.window(title), width, height);
  }

  /** As the close button of its title bar does. */
  close(title) {
    return this.#pressUntilGone(title, "alt+F4");
  }

  /** Real key presses, in xdotool's names, to the window with the focus: "ctrl+v", "Return". */
  keys(...keys) {
    return this.run("xdotool", "key", ...keys);
  }

  screenshot(path) {
    mkdirSync(dirname(path), { recursive: true });
    return this.run(PEER, "screenshot", path);
  }

  // Native dialogs

  /** Types a path into the file, folder or save dialog with this title, and accepts it. */
  async choose(title, path) {
    await this.focus(title);
    // Pasted whole, as typing would race with the dialog's completion.
    await this.copy(path);
    await this.keys("ctrl+l", "ctrl+a", "ctrl+v");
    await this.#pressUntilGone(title, "Return");
  }

  accept(title) {
    return this.#pressUntilGone(title, "Return");
  }

  cancel(title) {
    return this.#pressUntilGone(title, "Escape");
  }

  // The clipboard, drags, the opener and the colour scheme

  async copy(content, type = "UTF8_STRING") {
    const owner = this.start("xclip", ["-quiet", "-selection", "clipboard", "-t", type], { input: content });
    await eventually(() => owner.stderr.includes("Waiting"), "xclip");
  }

  clipboardText() {
    return this.run("xclip", "-selection", "clipboard", "-o");
  }

  /**
   * Drags addresses from another program to a point on the screen. `release` is awaited there before the button
   * is let go, and may move on with xdotool.
   */
  async drag(uris, { x, y }, release) {
    const source = await this.startAndWait(PEER, ["drag", ...uris]);
    const from = await this.geometry("Drag source");
    await this.run("xdotool", "mousemove", from.x + 10, from.y + 10, "mousedown", 1);
    let step = 0;
    const wiggle = (left, top) => this.run("xdotool", "mousemove", left + (step++ % 2), top);
    await eventually(async () => (await wiggle(from.x + 40, from.y + 40)) || source.stdout.includes("began"));
    await eventually(
      async () => (await wiggle(x, y)) || source.stdout.includes("over"),
      "the drag to arrive",
    );
    await release?.();
    await this.run("xdotool", "mouseup", 1);
    await eventually(() => source.stdout.includes("ended"), "the drag to end");
    await source.stop();
  }

  /** What the default programs were asked to open so far: paths and addresses. */
  opened() {
    const log = join(this.folder, "opened");
    return existsSync(log) ? readFileSync(log, "utf8").split("\n").slice(0, -1) : [];
  }

  /**
   * Takes a lease on the file as a file server does, which it keeps until `letGo()`; `opened()` waits until a
   * program opens the file, which then waits for the lease.
   */
  async holdLease(file) {
    const holder = await this.startAndWait(PEER, ["lease", file]);
    return {
      opened: () => eventually(() => holder.stdout.includes("asked"), "the leased file to be opened"),
      letGo: () => holder.stdin.end(),
    };
  }

  /** Sets the preference as a desktop does, through its portal. */
  async preferDark(dark = true) {
    this.#portal ??= await this.startAndWait(PEER, ["portal"]);
    const told = this.#portal.stdout.length;
    this.#portal.stdin.write(dark ? "1\n" : "0\n");
    await eventually(() => this.#portal.stdout.length > told, "the portal");
  }

  // A dialog ignores the key until it has looked at what was entered, and a busy window manager can miss it.
  async #pressUntilGone(title, key) {
    const id = await this.focus(title);
    let pressedAt = 0;
    await eventually(async () => {
      if (!(await this.windows(title)).includes(id)) return true;
      if (Date.now() - pressedAt < 1000) return false;
      await this.run("xdotool", "windowactivate", id);
      if ((await this.run("xdotool", "getwindowfocus")).trim() !== id) return false;
      pressedAt = Date.now();
      await this.keys(key);
    }, `the window "${title}" to close`);
  }

  async #startDisplay() {
    const screen = ["-screen", "0", "1600x1100x24", "-fbdir", this.folder];
    const server = await this.startAndWait("Xvfb", ["-displayfd", "1", "-noreset", ...screen]);
    this.env.DISPLAY = `:${server.stdout.trim()}`;
    await this.startAndWait("openbox", ["--sm-disable", "--startup", "echo ready"]);
  }

  async #startBus() {
    const configuration = this.write(join(this.folder, "bus.conf"), busConfiguration(`${this.folder}/bus`));
    await this.startAndWait("dbus-daemon", ["--nofork", "--print-address", "--config-file", configuration]);
  }

  #registerOpener() {
    const script = this.write(".local/bin/opener", `#!/bin/sh\necho "$1" >> ${this.folder}/opened\n`, 0o755);
    const entry = `[Desktop Entry]\nType=Application\nName=Opener\nExec=${script} %u\n`;
    this.write(".local/share/applications/opener.desktop", entry);
    const defaults = OPENED_TYPES.map((type) => `${type}=opener.desktop\n`).join("");
    this.write(".config/mimeapps.list", `[Default Applications]\n${defaults}`);
  }
}
