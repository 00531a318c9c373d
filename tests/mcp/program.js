// `vesk-app mcp` on a home folder of its own, which knows one home.
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const command = process.env.VESK_APP;

/** No display, and nothing else of the test's own environment. */
function environmentFor(t) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "vesk-mcp-"));
  t.after(() => fs.rmSync(home, { recursive: true, force: true }));
  const env = { PATH: process.env.PATH, HOME: home, VESK_HOME: home };
  execFileSync(command, ["mcp"], { env });
  const addHome = "INSERT INTO listings VALUES ('addr:12 ALDER ST||98028', 1, 1)";
  execFileSync("sqlite3", [path.join(home, "vesk.sqlite3"), addHome]);
  return env;
}

/** The official client, connected. */
export async function connect(t, options, variables = {}) {
  const client = new Client({ name: "test", version: "1" });
  t.after(() => client.close());
  const env = { ...environmentFor(t), ...variables };
  await client.connect(new StdioClientTransport({ command, args: ["mcp", ...options], env }));
  return client;
}

/** The text of a tool's result; that of a failure begins with "! ". */
export async function call(client, name, args) {
  const result = await client.callTool({ name, arguments: args }, undefined, { timeout: 600_000 });
  return (result.isError ? "! " : "") + result.content[0].text;
}

/**
 * The bare process; `ended` gives its exit code and all that it printed. A `parent`, if given, is the command
 * line of a program that is handed the server's own after it, and starts it.
 */
export function start(t, options, variables = {}, parent = undefined) {
  const env = { ...environmentFor(t), ...variables };
  const args = ["mcp", ...options];
  const child = parent
    ? spawn(parent[0], [...parent.slice(1), command, ...args], { env })
    : spawn(command, args, { env });
  child.stdin.on("error", () => {});
  const printed = { stdout: "", stderr: "" };
  for (const stream of Object.keys(printed)) {
    child[stream].on("data", (bytes) => {
      printed[stream] += bytes;
    });
  }
  const ended = new Promise((resolve) => child.on("close", (code) => resolve({ code, ...printed })));
  return { child, ended, printed };
}
