// The programs that a test starts. Each leads a process group, which ends with the test.

import { spawn } from "node:child_process";
import { readdirSync, readFileSync, readlinkSync } from "node:fs";

const groups = new Set();

function killGroup(pid) {
  groups.delete(pid);
  try {
    process.kill(-pid, "SIGKILL");
  } catch {
    // It has ended already.
  }
}

process.on("exit", () => groups.forEach(killGroup));
for (const signal of ["SIGINT", "SIGTERM"]) process.on(signal, () => process.exit(1));

/** A child with what it has printed so far, `ended` (a promise of its status) and `stop()`. */
export function start(program, args, { env, input } = {}) {
  const child = spawn(program, args, { env, detached: true });
  const started = { pid: child.pid, stdout: "", stderr: "", stdin: child.stdin };
  groups.add(child.pid);
  for (const stream of ["stdout", "stderr"]) {
    child[stream].setEncoding("utf8").on("data", (text) => {
      started[stream] += text;
    });
  }
  child.stdin.on("error", () => {});
  if (input !== undefined) child.stdin.end(input);

  started.ended = new Promise((resolve, reject) => {
    child.on("exit", (code, signal) => resolve(code ?? signal));
    child.on("error", (error) => reject(new Error(`${error.message}; scripts/test installs and builds it`)));
  });
  started.drained = new Promise((resolve) => child.on("close", resolve));
  started.stop = async () => {
    // Asked first, so that it can remove its sockets.
    child.kill();
    const lastResort = setTimeout(() => killGroup(child.pid), 5000);
    await started.ended.finally(() => clearTimeout(lastResort));
    killGroup(child.pid);
    child.stdout.destroy();
    child.stderr.destroy();
  };
  return started;
}

/** Runs a program to its end and gives its status and what it printed. */
export async function run(program, args, options) {
  const child = start(program, args, { input: "", ...options });
  const status = await child.ended;
  await child.drained;
  groups.delete(child.pid);
  return { status, stdout: child.stdout, stderr: child.stderr };
}

function statusOf(pid) {
  try {
    const [, name, state, parent] = readFileSync(`/proc/${pid}/stat`, "utf8").match(/\((.*)\) (\S) (\d+)/s);
    return { name, state, parent: Number(parent) };
  } catch {
    return undefined;
  }
}

export const nameOf = (pid) => statusOf(pid)?.name ?? "";

/** One that has ended but was not reaped yet does not count. */
export const isRunning = (pid) => (statusOf(pid)?.state ?? "Z") !== "Z";

export function descendantsOf(pid) {
  const parents = readdirSync("/proc")
    .map(Number)
    .filter(Boolean)
    .map((other) => [other, statusOf(other)?.parent]);
  const below = (ancestor) =>
    parents.filter(([, parent]) => parent === ancestor).flatMap(([child]) => [child, ...below(child)]);
  return below(pid);
}

/** What a shell line says to name its own process as `outerPid` takes it. */
export const tellOwnNumber = 'echo $(readlink /proc/$$/ns/pid) $$ $(cut -d" " -f22 /proc/$$/stat)';

/**
 * Our number for a process that told its own, "pid:[N] PID START" with its PID namespace and its start time (as
 * in /proc/PID/stat): in a PID namespace of a keeper's, /proc counts as the namespace does, and a namespace's
 * name may come again once it has ended. 0 once it has gone.
 */
export function outerPid(told) {
  const [namespace, inner, start] = told.trim().split(" ");
  for (const pid of readdirSync("/proc").map(Number).filter(Boolean)) {
    try {
      if (readlinkSync(`/proc/${pid}/ns/pid`) !== namespace) continue;
      const ids = readFileSync(`/proc/${pid}/status`, "utf8")
        .match(/^NSpid:\s*(.*)$/m)[1]
        .split(/\s+/);
      const started = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ")[19];
      if (Number(ids.at(-1)) === Number(inner) && started === start) return pid;
    } catch {
      // It has ended meanwhile.
    }
  }
  return 0;
}
