// The "Property data" section of Settings: the listing sources, each one on or off and ready or not.

import { render } from "../core/redraw.js";
import { invoke } from "../core/shell.js";
import { state } from "../core/state.js";
import { html, withMark } from "../text/html.js";
import { settingsButton, settingsRow } from "./row.js";
import { loadSetup } from "./source-setup.js";
import { renderWelcome } from "./welcome.js";

const BACKEND_LABELS = new Map([
  ["redfin", "Redfin"],
  ["command", "Command"],
  ["http", "HTTP"],
  ["mock", "Mock"],
]);

function readiness({ id, backend, enabled, setup }) {
  if (!enabled) return ["none", `Off · ${BACKEND_LABELS.get(backend) ?? backend} provider`];
  if (!setup) return ["ok", "Ready."];
  const status = state.setup.get(id);
  if (!status) return ["waiting", "Checking…"];
  return [status.ready ? "ok" : "bad", status.summary];
}

function sourceRow(source) {
  const { id, name, enabled, setup } = source;
  const [mark, detail] = readiness(source);
  return settingsRow(mark, name, detail, [
    enabled && setup && settingsButton("open-setup", "Set up…", { id }),
    settingsButton("toggle-source", enabled ? "Disconnect" : "Connect", { id }),
  ]);
}

export function sourcesSection() {
  const none = settingsRow("bad", "No providers", "Add one to the config file below.");
  const note = html`<p class="w-note muted">Vesk reads each address through a property-data provider. Redfin needs no
    setup; if you have paid MLS access, add it as a provider in <code>${state.configPath}</code>, then
    ${withMark(settingsButton("reload-sources", "Reload", { look: "link" }), ".")}</p>`;
  return html`<h3>Property data</h3>${state.sources.length > 0 ? state.sources.map(sourceRow) : none}${state.configPath && note}`;
}

// The set-up statuses follow behind: one can take a minute, and nothing else should wait for it.
async function takeSources(reply, failure) {
  try {
    const { sources, config_path } = await reply;
    Object.assign(state, { sources, configPath: config_path });
  } catch (error) {
    alert(`${failure}\n\n${error}`);
  }
  render();
  renderWelcome();
  for (const { id, setup } of state.sources) if (setup) loadSetup(id);
}

export function loadSources({ reload = false } = {}) {
  return takeSources(invoke(reload ? "reload_sources" : "list_sources"), "Could not load sources.json:");
}

function toggleSource(sourceId) {
  const enabled = !state.sources.find(({ id }) => id === sourceId).enabled;
  return takeSources(invoke("set_source_enabled", { sourceId, enabled }), "Could not update sources.json:");
}

export const SOURCE_ACTIONS = {
  "toggle-source": ({ id }) => toggleSource(id),
  "reload-sources": () => loadSources({ reload: true }),
};
