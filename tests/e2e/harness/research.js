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
 * sends an action to the bridge with the run's token and gives the reply, `request` gives the socket. `again()`
 * starts the next such run on the home, once this one has ended, also in a program started anew.
 */
export async function startRun(app) {
  const { agent, keys, send } = await prepareResearch(app, ["12 Elm St"]);
  const run = await nextRun(app, agent, "Research this home");
  const again = () => nextRun(app, agent, "Follow up");
  return { ...run, agent, key: keys[0], send, again };
}

async function nextRun(app, agent, button) {
  const earlier = agent.received("session/new").length;
  agent.script({ turn: (agent) => agent.cancelled.then(() => "cancelled") });
  const isFirst = button === "Research this home";
  // A page loaded afresh shows the home again, once it has read it.
  const shown = async () => (await app.texts("#page-nav button", "Due diligence")).length > 0;
  const listed = async () => (await app.texts("#rows td", "12 Elm St")).length > 0;
  await eventually(async () => (await shown()) || (await listed()), "the home or the list");
  if (isFirst || !(await shown())) await app.click("#rows td", "12 Elm St");
  if (!isFirst) await app.click("#page-nav button", "Due diligence");
  await app.click("button", button);
  if (isFirst) {
    await app.text(".run-line", "Researching…");
    await app.click(".run-line button", "Watch in Due diligence");
  }
  const { env } = await eventually(() => agent.received("session/new")[earlier]?.mcpServers[0]);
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
  return { act, request };
}
