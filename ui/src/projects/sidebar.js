// The list of projects in the sidebar, and the open project's name in the app bar.

import { show } from "../core/dom.js";
import { draw } from "../core/draw.js";
import { invoke } from "../core/shell.js";
import { currentProject, state } from "../core/state.js";
import { counted } from "../text/format.js";
import { html } from "../text/html.js";

const SIDE_LABELS = { buying: "buying", selling: "selling", both: "buying & selling" };

export const NONE_YET = html`<li class="muted">None yet</li>`;

function projectItem({ id, name, side, homes, changes }) {
  return html`<li class="side-item ${id === state.project && "active"}">
    <button type="button" class="project-link" data-project="${id}" title="${name}: ${SIDE_LABELS[side]}">
      <span class="project-name">${name}</span>
      <span class="project-meta">${counted(homes, "home")}${changes > 0 && html` · <b>${changes} new</b>`}</span>
    </button>
  </li>`;
}

export function renderProjects() {
  const project = currentProject();
  draw("#projects", html`${state.projects.length > 0 ? state.projects.map(projectItem) : NONE_YET}`);
  draw("#crumb", project ? html`<span class="muted">/</span> ${project.name}` : "");
  show("#saved-nav", project);
}

// With `pick`, the first project is opened when the open one is not among them.
export async function loadProjects({ pick }) {
  try {
    state.projects = await invoke("projects");
  } catch (error) {
    console.error(error);
    return;
  }
  if (pick && !currentProject()) state.project = state.projects[0]?.id ?? null;
  renderProjects();
}
