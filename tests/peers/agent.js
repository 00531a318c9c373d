// A stand-in for an AI agent: it speaks the Agent Client Protocol, and a script takes the model's place.
//
//     node agent.js SCRIPT.mjs [login]
//
// The script's default export is an object, all of whose members are optional:
//
//     turn(agent)    plays the prompt with the methods of `Turn` below; may give a stop reason
//     start(agent)   runs before anything is read
//     answers        by method, the result to send or a function (params, agent) that gives it or throws
//     signIn(agent)  makes the agent one that starts signed out; run by its "login" command
//     ignoresCancel  the turn goes on after `session/cancel`
//     authStatus     what it reports of its sign-in while signed in; by default an account, pat@example.com
//
// Beside the script it leaves SCRIPT.mjs.log, with every line received, and SCRIPT.mjs.pids, with its own
// process id and those of the tool servers and of the programs it detached. agent-script.js writes scripts and
// reads both files.
import fs from "node:fs";
import readline from "node:readline";
import { pathToFileURL } from "node:url";

const [scriptFile, subcommand] = process.argv.slice(2);
const script = (await import(pathToFileURL(scriptFile))).default;
const accountFile = `${scriptFile}.account`;
const sessionId = "session-1";

const permissionOptions = [
  { optionId: "always", name: "Always allow", kind: "allow_always" },
  { optionId: "allow", name: "Allow", kind: "allow_once" },
  { optionId: "reject", name: "Reject", kind: "reject_once" },
];

const send = (message) => process.stdout.write(`${JSON.stringify({ jsonrpc: "2.0", ...message })}\n`);
// With the namespace of its numbers and its start: in a PID namespace of a keeper's, /proc counts as the
// namespace does, and a namespace's name may come again once it has ended.
const startOf = (pid) => fs.readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ")[19];
const notePid = (pid) =>
  fs.appendFileSync(`${scriptFile}.pids`, `${fs.readlinkSync("/proc/self/ns/pid")} ${pid} ${startOf(pid)}\n`);

class Turn {
  /** The parameters of `session/new`, and the text of the prompt. */
  session;
  prompt;
  fs = fs;
  /** Settles when the client cancels the turn. */
  cancelled = new Promise((resolve) => {
    this.cancel = resolve;
  });
  #waiting = new Map();
  #clients = new Map();
  #count = 0;

  notify(method, params) {
    send({ method, params });
  }

  /** Gives the client's whole answer. */
  request(method, params) {
    const id = `request-${++this.#count}`;
    send({ id, method, params });
    return new Promise((resolve) => this.#waiting.set(id, resolve));
  }

  answered(answer) {
    this.#waiting.get(answer.id)?.(answer);
  }

  update(sessionUpdate, members) {
    this.notify("session/update", { sessionId, update: { sessionUpdate, ...members } });
  }

  say(text) {
    this.update("agent_message_chunk", { content: { type: "text", text } });
  }

  think(text) {
    this.update("agent_thought_chunk", { content: { type: "text", text } });
  }

  /** Takes each step's status by its text. */
  plan(steps) {
    const entries = Object.entries(steps).map(([content, status]) => ({
      content,
      status,
      priority: "medium",
    }));
    this.update("plan", { entries });
  }

  /** Reports a tool call, by default a finished one, and gives its id. */
  tool(title, members = {}) {
    const toolCallId = `call-${++this.#count}`;
    this.update("tool_call", { toolCallId, title, kind: "other", status: "completed", ...members });
    return toolCallId;
  }

  /** Gives the id of the chosen option, or null when the request was cancelled. */
  async permission(toolCall, options = permissionOptions) {
    const params = { sessionId, toolCall: { toolCallId: `call-${++this.#count}`, ...toolCall }, options };
    const { result } = await this.request("session/request_permission", params);
    return result.outcome.optionId ?? null;
  }

  /** Calls a tool of a server that the session was handed, as Claude does: report, ask, call, report. */
  async call(tool, args = {}, server = "vesk") {
    const name = `mcp__${server}__${tool}`;
    const toolCallId = this.tool(name, { name, rawInput: args, status: "pending" });
    let result = { isError: true, content: [{ text: "The user refused this call." }] };
    if (["allow", "always"].includes(await this.permission({ toolCallId, name }))) {
      const client = await this.server(server);
      result = await client.callTool({ name: tool, arguments: args }, undefined, { timeout: 720_000 });
    }
    this.update("tool_call_update", { toolCallId, status: result.isError ? "failed" : "completed" });
    return { failed: Boolean(result.isError), text: result.content.map((piece) => piece.text).join("\n") };
  }

  /** The MCP client of that server, which is started on first use. */
  server(name = "vesk") {
    if (!this.#clients.has(name)) this.#clients.set(name, this.#startServer(name));
    return this.#clients.get(name);
  }

  async #startServer(name) {
    const { Client } = await import("@modelcontextprotocol/sdk/client/index.js");
    const { StdioClientTransport } = await import("@modelcontextprotocol/sdk/client/stdio.js");
    const { command, args, env } = this.session.mcpServers.find((server) => server.name === name);
    const variables = Object.fromEntries(env.map(({ name, value }) => [name, value]));
    const transport = new StdioClientTransport({ command, args, env: variables, cwd: this.session.cwd });
    const client = new Client({ name: "stand-in", version: "1.0.0" });
    await client.connect(transport);
    notePid(transport.pid);
    return client;
  }

  /** Starts a program in a session of its own, as Node's `detached` does, and lists its process id. */
  async detach(program, ...args) {
    const { spawn } = await import("node:child_process");
    const child = spawn(program, args, { detached: true, stdio: "ignore" });
    child.unref();
    notePid(child.pid);
  }

  /** Waits until the test opens the gate of that name. */
  async gate(name) {
    while (!fs.existsSync(`${scriptFile}.gate-${name}`)) await new Promise((go) => setTimeout(go, 10));
  }

  /** Waits for good. */
  hang() {
    return new Promise(() => setInterval(() => {}, 60_000));
  }

  /** Exits once everything written so far has left. */
  async exit(status) {
    for (const stream of [process.stdout, process.stderr])
      await new Promise((done) => stream.write("", done));
    process.exit(status);
  }
}

const agent = new Turn();

function initialize() {
  const signedIn = !script.signIn || fs.existsSync(accountFile);
  const account = script.authStatus ?? { kind: "account", label: "pat@example.com" };
  const authStatus = signedIn ? account : { kind: "none" };
  setImmediate(async () => {
    agent.notify("_auth/status_update", { authStatus });
    // The client would listen for some seconds more, in case someone turns out to be signed in.
    if (!signedIn) await agent.exit(0);
  });
  return {
    protocolVersion: 1,
    agentInfo: { name: "stand-in", title: "Stand-in", version: "1.0.0" },
    agentCapabilities: { sessionCapabilities: { additionalDirectories: {} } },
    authMethods: script.authMethods ?? [
      { id: "key", name: "API key", _meta: { "api-key": {} } },
      { id: "plan", name: "your plan", type: "terminal", args: ["login"] },
    ],
  };
}

async function playTurn({ prompt }) {
  agent.prompt = prompt[0].text;
  const played = Promise.resolve(script.turn?.(agent));
  const cancelled = agent.cancelled.then(() => "cancelled");
  return {
    stopReason: (await (script.ignoresCancel ? played : Promise.race([played, cancelled]))) ?? "end_turn",
  };
}

const answers = { initialize, "session/new": { sessionId }, "session/prompt": playTurn, ...script.answers };

async function attendTo({ id, method, params }) {
  if (method === "session/cancel") return agent.cancel();
  if (method === "session/new") agent.session = params;
  try {
    const answer = answers[method] ?? {};
    send({ id, result: typeof answer === "function" ? await answer(params, agent) : answer });
  } catch (error) {
    send({ id, error: error instanceof Error ? { code: -32603, message: error.stack } : error });
  }
}

notePid(process.pid);
if (subcommand === "login") {
  await script.signIn(agent);
  fs.writeFileSync(accountFile, "");
} else {
  await script.start?.(agent);
  for await (const line of readline.createInterface({ input: process.stdin })) {
    fs.appendFileSync(`${scriptFile}.log`, `${line}\n`);
    const message = JSON.parse(line);
    if (message.method) attendTo(message);
    else agent.answered(message);
  }
}
await agent.exit(0);
