// Opening another project, and forgetting what belonged to the former one.

import { onClick } from "../core/dom.js";
import { storePreference } from "../core/preferences.js";
import { state } from "../core/state.js";
import { closePage } from "../home/navigation.js";
import { leaveSaved, renderSaved } from "../list/saved-searches.js";
import { renderProjects } from "./sidebar.js";
import { loadTracked, setTracked } from "./tracked.js";

export function enterProject() {
  Object.assign(state, { page: null, view: "tracked", noteTopic: null, addOpen: false, recheck: {} });
  leaveSaved();
  setTracked([]);
  renderProjects();
  return Promise.all([loadTracked(), renderSaved()]);
}

export function switchProject(id) {
  if (id === state.project) return closePage();
  state.project = id;
  storePreference("project", id);
  return enterProject();
}

export function startProjectSwitching() {
  onClick("#projects", { ".project-link": (link) => switchProject(Number(link.dataset.project)) });
}
