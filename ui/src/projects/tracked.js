// Loading the open project's homes and notes, which most actions do after a write.

import { render } from "../core/redraw.js";
import { invoke, invokeQuietly } from "../core/shell.js";
import { notesKey, state } from "../core/state.js";
import { loadProjects } from "./sidebar.js";

let alerting = false;

// Closing the alert gives the window its focus back, which loads the project again: without the pause a
// lasting failure would be an endless row of alerts.
function reportFailure(error) {
  if (alerting) return;
  alerting = true;
  alert(`Could not load the project:\n\n${error}`);
  setTimeout(() => {
    alerting = false;
  }, 2000);
}

// For a home outside the project; a failure leaves what the page had.
export async function loadResearch(key) {
  const { project } = state;
  const research = await invokeQuietly("research_in", { key });
  if (!research || project !== state.project) return;
  state.research.set(key, research);
  render();
}

export function setTracked(homes) {
  state.tracked = homes;
  state.members = new Set(homes.map((home) => home.key));
  state.research = new Map(homes.map((home) => [home.key, home.research]));
  render();
}

const readTracked = () => Promise.all([invoke("project_homes"), invoke("project_notes")]);

function showTracked([homes, notes]) {
  setTracked(homes);
  state.research.set(notesKey(), notes);
}

// The remembered project's homes are asked for before anything else and shown as soon as they come, so
// that the page's first frame has them. A project that has gone meanwhile is left to the later load.
let early = null;

export function loadTrackedEarly() {
  const { project } = state;
  if (project === null) return;
  early = { project, reply: readTracked() };
  early.reply.then(
    (reply) => project === state.project && showTracked(reply),
    () => {},
  );
}

export async function loadTracked() {
  const { project } = state;
  if (project === null) return setTracked([]);
  const asked = early?.project === project ? early.reply : readTracked();
  early = null;
  const reply = await asked.catch(reportFailure);
  if (!reply || project !== state.project) return;

  const openResearch = state.research.get(state.page);
  showTracked(reply);
  if (state.page !== null && !state.members.has(state.page)) {
    if (openResearch) state.research.set(state.page, openResearch);
    await loadResearch(state.page);
  }
  await loadProjects({ pick: false });
}

export function switchView(view) {
  if (view === state.view) return;
  state.view = view;
  state.page = null;
  render();
  if (view !== "results") loadTracked();
}

export async function addToProject(key, button) {
  button.disabled = true;
  try {
    state.research.set(key, await invoke("add_to_project", { key, stage: null }));
    state.members.add(key);
    render();
  } catch (error) {
    button.disabled = false;
    alert(error);
  }
  await loadTracked();
}
