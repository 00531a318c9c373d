import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { once } from "node:events";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import { isRunning, outerPid, tellOwnNumber } from "../e2e/harness/processes.js";
import { eventually } from "../e2e/harness/wait.js";
import { start } from "./program.js";

const ping = '{"id":1,"method":"ping"}';
const pong = '{"id":1,"jsonrpc":"2.0","result":{}}';
const toolCall = (name, args) =>
  JSON.stringify({ id: 1, method: "tools/call", params: { name, arguments: args } });

function run(t, options, input) {
  const { child, ended } = start(t, options);
  child.stdin.end(input);
  return ended;
}

test("goes on after lines that are huge, deep or no JSON, and ends with its input", async (t) => {
  const huge = toolCall("add_question", { text: "x".repeat(50e6) });
  const deep = `{"id":${"[".repeat(100_000)}${"]".repeat(100_000)}}`;
  const { code, stdout } = await run(
    t,
    ["--listing", "alder"],
    `${huge}\n${deep}\nnot json\n \n${ping}\r\n${ping}`,
  );
  const replies = stdout.split("\n");
  assert.match(replies[0], /longer than 500 characters.*"isError":true/);
  assert.match(replies[1], /^{"error":{"code":-32700,"message":"parse error: .*"id":null/);
  assert.match(replies[2], /"code":-32700/);
  assert.deepEqual([code, ...replies.slice(3)], [0, pong, pong, ""]);
});

test("lets no other process of its user look into it", {
  skip: process.getuid() !== 0 && "for root",
}, async (t) => {
  // As nobody, on a home folder of nobody's.
  const nobody = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"];
  const parent = ["sh", "-c", `chown -R 65534:65534 "$VESK_HOME" && exec ${nobody.join(" ")} "$@"`, "sh"];
  const { child, ended, printed } = start(t, ["--listing", "alder"], {}, parent);
  child.stdin.write(`${ping}\n`);
  await eventually(() => printed.stdout.includes(pong));
  for (const file of ["environ", "mem", "fd/0"]) {
    const looked = spawnSync(nobody[0], [...nobody.slice(1), "cat", `/proc/${child.pid}/${file}`]);
    assert.match(String(looked.stderr), /Permission denied/, file);
  }
  child.stdin.end();
  assert.equal((await ended).code, 0);
});

test("fails with one line on standard error", async (t) => {
  const failure = (text) => ({ code: 1, stdout: "", stderr: `error: ${text}\n` });
  assert.deepEqual(await run(t, ["--thread", "x"], ping), failure(`--thread takes a topic's id, not "x"`));
  assert.deepEqual(await run(t, [], Buffer.from([0xff])), failure("mcp: stream did not contain valid UTF-8"));
});

test("ends when its reader goes away, even while it waits for the user", async (t) => {
  const bridge = net.createServer();
  await once(bridge.listen(0, "127.0.0.1"), "listening");
  t.after(() => bridge.close());
  const variables = { VESK_BROWSE: `127.0.0.1:${bridge.address().port}`, VESK_BROWSE_TOKEN: "t" };
  const { child, ended } = start(t, [], variables);

  child.stdin.write(`${toolCall("browser_ask_user", { ask: "Sign in." })}\n`);
  const [connection] = await once(bridge, "connection");
  connection.resume();
  child.stdout.destroy();
  assert.deepEqual(await ended, { code: 1, stdout: "", stderr: "error: mcp: Broken pipe\n" });
});

test("ends with the program that started it, though its input stays open, and so does its Blender", async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "vesk-blender-"));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const blender = path.join(folder, "blender");
  fs.writeFileSync(blender, `#!/bin/sh\n${tellOwnNumber} > ${folder}/pid\nexec sleep 1000\n`, {
    mode: 0o755,
  });
  // The shell hands the server its own input, names it, and waits.
  const parent = 'exec 3<&0; "$0" "$@" <&3 3<&- & echo $! >&2; wait';
  const { child, printed } = start(t, ["--listing", "alder"], { VESK_BLENDER: blender }, [
    "sh",
    "-c",
    parent,
  ]);
  child.stdin.write(`${toolCall("blender", { script: "pass" })}\n`);
  const server = await eventually(() => Number(printed.stderr));
  t.after(() => isRunning(server) && process.kill(server, "SIGKILL"));
  const pidFile = path.join(folder, "pid");
  const started = await eventually(
    () =>
      fs.readFileSync(pidFile, { encoding: "utf8", flag: "a+" }).endsWith("\n") &&
      outerPid(fs.readFileSync(pidFile, "utf8")),
  );

  process.kill(child.pid, "SIGKILL");
  await eventually(() => !isRunning(server) && !isRunning(started), "the server and Blender to end");
});

test("lives on when the thread that started it ends, and ends with its input", async (t) => {
  // A client whose pool's thread starts the server, has a first answer and ends, as codex's does; then the
  // client passes lines on both ways.
  const client = `
import subprocess, sys, threading
started = []
def start():
    server = subprocess.Popen(sys.argv[1:], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    server.stdin.write(sys.stdin.readline().encode())
    server.stdin.flush()
    sys.stdout.write(server.stdout.readline().decode())
    started.append(server)
thread = threading.Thread(target=start)
thread.start()
thread.join()
server = started[0]
print(server.pid, file=sys.stderr, flush=True)
for line in sys.stdin:
    server.stdin.write(line.encode())
    server.stdin.flush()
    sys.stdout.write(server.stdout.readline().decode())
    sys.stdout.flush()
server.stdin.close()
sys.exit(server.wait())`;
  const { child, ended, printed } = start(t, ["--listing", "alder"], {}, ["python3", "-c", client]);
  child.stdin.write(`${ping}\n`);
  const server = await eventually(() => parseInt(printed.stderr, 10));
  t.after(() => isRunning(server) && process.kill(server, "SIGKILL"));

  child.stdin.write(`${ping}\n`);
  await eventually(() => printed.stdout.split("\n").length > 2 || !isRunning(server), "a second answer");
  child.stdin.end();
  const { code, stdout } = await ended;
  assert.deepEqual({ code, stdout }, { code: 0, stdout: `${pong}\n${pong}\n` });
});
