// The test's side of the stand-in agent (agent.js): writes its script and reads what it left.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { isRunning, outerPid } from "../e2e/harness/processes.js";

export const standInProgram = fileURLToPath(new URL("agent.js", import.meta.url));

function source(value) {
  if (typeof value === "function") return String(value);
  if (value?.constructor !== Object) return JSON.stringify(value);
  const members = Object.entries(value).map(([name, member]) => `${JSON.stringify(name)}: ${source(member)}`);
  return `{${members.join(",\n")}}`;
}

export class StandIn {
  constructor(folder, id = "stand-in", name = "Stand-in") {
    this.scriptFile = path.join(folder, `${id}.mjs`);
    /** For agents.json. */
    this.entry = { id, name, command: process.execPath, args: [standInProgram, this.scriptFile] };
    this.script({});
  }

  /**
   * Sets what the agent does from its next start on. The script's functions must be arrow functions. They run
   * in the agent's process, where nothing of the test is in scope but the members of `constants`.
   */
  script(script, constants = {}) {
    const declarations = Object.entries(constants).map(
      ([name, value]) => `const ${name} = ${source(value)};\n`,
    );
    fs.mkdirSync(path.dirname(this.scriptFile), { recursive: true });
    fs.writeFileSync(this.scriptFile, `${declarations.join("")}export default ${source(script)};\n`);
    return this;
  }

  /** Lets the agent past `agent.gate(name)`. */
  open(gate) {
    fs.writeFileSync(`${this.scriptFile}.gate-${gate}`, "");
  }

  /** The parameters of each message of that method that it has received. */
  received(method) {
    const messages = this.#lines("log").map((line) => JSON.parse(line));
    return messages.filter((message) => message.method === method).map((message) => message.params);
  }

  /** The ids of its processes and its tool servers that are still running, as our /proc counts them. */
  running() {
    return this.#lines("pids")
      .map(outerPid)
      .filter((pid) => pid !== 0 && isRunning(pid));
  }

  #lines(suffix) {
    const file = `${this.scriptFile}.${suffix}`;
    return fs.existsSync(file) ? fs.readFileSync(file, "utf8").split("\n").slice(0, -1) : [];
  }
}
