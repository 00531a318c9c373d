// What a research run needs around it: stand-in agents in agents.json, and a project with homes.

import { connect } from "node:net";
import { join } from "node:path";
import { text } from "node:stream/consumers";
import { StandIn } from "../../peers/agent-script.js";
import { eventually } from "./wait.js";

/** Makes these the application's agents. */
export function setAgents(desktop, entries) {
  desktop.write(join(desktop.data, "agents.json"), JSON.stringify({ agents: entries }));
}

/**
 * Gives the application one agent, "Sam", and a project with a home at each street address, and loads the page
 * afresh. `send` calls a command with that project open.
 */
export async function prepareResearch(app, addresses, side = "buying") {
  const agent = new StandIn(app.desktop.folder, "sam", "Sam");
  setAgents(app.desktop, [agent.entry]);
  const { id: project } = await app.invoke("create_project", { name: "Our move", side });
  const send = (name, args) => app.invoke(name, { project, ...args });
  const keys = [];
  for (const address of addresses) {
    const home = { id: address, address, city: "Lakeview", state: "MN", zip: "55001", price: 450_000 };
    keys.push(await send("add_typed_home", { home }));
  }
  await app.reload();
  return { agent, project, keys, send };
}

/** Awaits the action, and gives the "research-done" that follows it. */
export async function endOfRun(app, action) {
  const earlier = (await app.events("research-done")).length;
  await action();
  return app.waitFor((index) => window.recordedEvents["research-done"][index], earlier);
}

/**
 * Starts a run on "12 Elm St" whose agent does nothing, with the test in the place of its tool server: `act`
 * sends an action to the bridge with the run's token and gives the reply, `request` gives the socket.
 */
export async function startRun(app) {
  const { agent, keys, send } = await prepareResearch(app, ["12 Elm St"]);
  agent.script({ turn: (agent) => agent.cancelled.then(() => "cancelled") });
  await app.click("#rows td", "12 Elm St");
  await app.click("button", "Research this home");
  await app.text(".run-line", "Researching…");
  await app.click(".run-line button", "Watch in Due diligence");
  const { env } = await eventually(() => agent.received("session/new")[0].mcpServers[0]);
  const variable = (wanted) => env.find(({ name }) => name === wanted).value;

  function request(type, members) {
    const [host, port] = variable("VESK_BROWSE").split(":");
    const socket = connect(port, host);
    socket.write(
      `${JSON.stringify({ token: variable("VESK_BROWSE_TOKEN"), action: { type, ...members } })}\n`,
    );
    return socket;
  }
  const act = async (type, members) => JSON.parse(await text(request(type, members)));
  return { act, request, agent, key: keys[0], send };
}
