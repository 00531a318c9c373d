// What a research run needs around it: stand-in agents in agents.json, and a project with homes.

import { join } from "node:path";
import { StandIn } from "../../peers/agent-script.js";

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
