// The "Your AI" section of Settings: whether each agent works, and connecting one.

import { loadAgents } from "../agents/runs.js";
import { invoke, invokeQuietly, listen, STOPPED } from "../core/shell.js";
import { state } from "../core/state.js";
import { html, joinMarkup, outsideLink, withMark } from "../text/html.js";
import { settingsButton, settingsRow } from "./row.js";
import { renderWelcome } from "./welcome.js";

const PLANS = new Map([
  ["claude", "your Claude plan"],
  ["codex", "your ChatGPT plan"],
]);

let agentChecks = null; // null while the agents are being checked
let checkError = null;
let latestCheck = 0;

// The native side puts commands between back-quotes.
function withCode(text) {
  return text.split(/`([^`]+)`/).map((part, index) => (index % 2 ? html`<code>${part}</code>` : part));
}

function connectingRow({ id, name }, { text, link }) {
  const fallback =
    link && html` If the page didn't open, ${withMark(outsideLink(link, "open it here"), ".")}`;
  return settingsRow("waiting", name, [text, fallback], settingsButton("stop-connecting", "Stop", { id }));
}

function otherWaysToSignIn({ id, hint }, methods) {
  if (methods.length === 0) return hint && [" ", withCode(hint)];
  const link = (method) => settingsButton("connect", method.name, { look: "link", id, method: method.id });
  if (methods.length < 2) return false;
  const others = methods.slice(1).map(link);
  return html` Or sign in with ${joinMarkup([...others.slice(0, -1), withMark(others.at(-1), ".")], " or ")}`;
}

export function agentRow(check) {
  const { id, name, managed, installed, works, account, error, hint } = check;
  if (state.connecting.has(id)) return connectingRow(check, state.connecting.get(id));

  const plan = PLANS.has(id) && `Uses ${PLANS.get(id)}.`;
  const why =
    state.connectErrors.has(id) &&
    html`<span class="w-error">${withCode(state.connectErrors.get(id))}</span>`;
  const connect = (label) => settingsButton("connect", label, { look: "btn primary", id });
  if (managed && !installed)
    return settingsRow("none", name, ["Not connected. ", plan, why], connect("Connect"));
  if (works && account) return settingsRow("ok", name, [`Connected · ${account}`, why]);
  if (works) {
    const methods = check.auth_methods.filter((method) => !method.api_key);
    const detail = ["Not signed in. ", plan, otherWaysToSignIn(check, methods), why];
    return settingsRow("bad", name, detail, methods.length > 0 && connect("Sign in"));
  }
  const detail = [error && withCode(`${error}. `), hint && withCode(hint), why];
  return settingsRow("bad", name, detail, managed && connect("Try again"));
}

function agentRows() {
  if (checkError) return settingsRow("bad", "Agents", withCode(`${checkError}. Check agents.json.`));
  if (!agentChecks) {
    return settingsRow(
      "waiting",
      "Checking…",
      "Starting each one briefly to see that it runs and is signed in.",
    );
  }
  if (agentChecks.length === 0) return settingsRow("bad", "No AI turned on", "Turn one on in agents.json.");
  return agentChecks.map(agentRow);
}

export function agentsSection() {
  const checking = !agentChecks && !checkError;
  return html`<h3>Your AI ${settingsButton("check-agents", "Check again", { look: "link", disabled: checking })}</h3>
    <p class="muted">Vesk researches homes with the AI plan you already pay for. Connect one and sign in in your
      browser; Vesk sets up the rest.</p>
    ${agentRows()}
    <p class="w-note muted">Using a different AI? It can be added in agents.json.</p>`;
}

export async function checkAgents() {
  const thisCheck = ++latestCheck;
  agentChecks = null;
  checkError = null;
  renderWelcome();
  // An agent added to agents.json by hand joins the composer as it shows up here.
  loadAgents();
  try {
    const checks = await invoke("check_agents");
    if (thisCheck === latestCheck) agentChecks = checks;
  } catch (error) {
    if (thisCheck === latestCheck) checkError = error;
  }
  renderWelcome();
}

// Resolves with the agent's check, or with nothing when connecting failed or was stopped.
async function tryConnecting(id, method) {
  try {
    return await invoke("connect_agent", { agentId: id, methodId: method });
  } catch (error) {
    if (error !== STOPPED) state.connectErrors.set(id, error);
  }
}

async function connectAgent(id, method = null) {
  if (state.connecting.has(id)) return;
  state.connecting.set(id, { text: "Starting…", link: null });
  state.connectErrors.delete(id);
  renderWelcome();
  const check = await tryConnecting(id, method);
  state.connecting.delete(id);
  if (!check || !agentChecks) return checkAgents();
  loadAgents();
  agentChecks = agentChecks.map((known) => (known.id === id ? check : known));
  renderWelcome();
}

function showProgress({ agent_id, text, link }) {
  const progress = state.connecting.get(agent_id);
  if (!progress) return;
  Object.assign(progress, { text, link: link ?? progress.link });
  renderWelcome();
}

export const CONNECTION_ACTIONS = {
  "check-agents": checkAgents,
  connect: ({ id, method }) => connectAgent(id, method),
  "stop-connecting": ({ id }) => invokeQuietly("cancel_connect", { agentId: id }),
};

export function startConnections() {
  listen({ "agent-connect": showProgress });
}
