// A session of WebKitWebDriver, which starts the program that it drives.

import { request } from "node:http";
import { createServer } from "node:net";
import { setTimeout as sleep } from "node:timers/promises";
import { eventually, PATIENCE } from "./wait.js";

const TIME_TO_ATTACH = 6000;

async function freePort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

function send(port, method, path, body) {
  return new Promise((resolve, reject) => {
    const options = { host: "127.0.0.1", port, method, path, agent: false, timeout: 3 * PATIENCE };
    const sent = request(options, async (response) => {
      try {
        const { value } = JSON.parse(Buffer.concat(await response.toArray()));
        if (response.statusCode === 200) resolve(value);
        else reject(new Error(`${value.error}: ${value.message}`));
      } catch (error) {
        reject(error);
      }
    });
    sent.on("timeout", () => sent.destroy(new Error(`no answer to ${path}`)));
    sent.on("error", reject).end(body && JSON.stringify(body));
  });
}

// Another test may take the port between our look and the driver's start.
async function startDriver(desktop, env) {
  return eventually(async () => {
    const port = await freePort();
    const driver = desktop.start("WebKitWebDriver", [`--port=${port}`], { env });
    const listens = async () =>
      (await desktop.run("ss", "-Htlnp", `sport = :${port}`)).includes(`pid=${driver.pid},`);
    await eventually(() => driver.stderr.includes("Unable to listen") || listens(), "WebKitWebDriver");
    return (await listens()) && { port, driver };
  }, "WebKitWebDriver");
}

// Now and then the driver never gets in touch with a program that is up, and it does not say so. A program
// that shows no window is not excused.
async function unlessDriverIsLost(answer, desktop) {
  for (let hadWindow = false; ; hadWindow = (await desktop.windows("Vesk")).length > 0) {
    const session = await Promise.race([answer, sleep(TIME_TO_ATTACH, null, { ref: false })]);
    if (session || hadWindow) return session ?? {};
  }
}

/** Gives the driver's process, which also prints what the program prints, and the session's `get` and `post`. */
export async function startSession(desktop, binary, args, env, attempts = 3) {
  const { port, driver } = await startDriver(desktop, env);
  const alwaysMatch = {
    "webkitgtk:browserOptions": { binary, args },
    unhandledPromptBehavior: "ignore",
    timeouts: { script: 2 * PATIENCE },
  };
  const answer = send(port, "POST", "/session", { capabilities: { alwaysMatch } }).catch((error) => {
    throw new Error(`${error.message}\n${driver.stderr}`);
  });
  const { sessionId } = await unlessDriverIsLost(answer, desktop);
  if (!sessionId) {
    console.warn(`WebKitWebDriver did not find the running program; starting again. ${driver.stderr}`);
    await driver.stop();
    if (attempts === 1) throw new Error("WebKitWebDriver never found the program");
    return startSession(desktop, binary, args, env, attempts - 1);
  }
  return {
    driver,
    get: (path) => send(port, "GET", `/session/${sessionId}/${path}`),
    post: (path, body = {}) => send(port, "POST", `/session/${sessionId}/${path}`, body),
  };
}
