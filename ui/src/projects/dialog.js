// The dialog that creates, edits and deletes a project.

import { $, on, onSubmit, setText, show } from "../core/dom.js";
import { render } from "../core/redraw.js";
import { invoke } from "../core/shell.js";
import { currentProject, state } from "../core/state.js";
import { loadProjects } from "./sidebar.js";
import { enterProject, switchProject } from "./switching.js";

const DELETE_LABEL = "Delete project";
const CONFIRM_LABEL = "Really delete?";

let editedId = null;

// Without a project, the dialog makes a new one.
function openProjectDialog(project) {
  const { elements } = $("#project-form");
  editedId = project?.id ?? null;
  elements.name.value = project?.name ?? "";
  elements.side.value = project?.side ?? "buying";
  setText("#project-dialog-title", project ? "Project settings" : "New project");
  setText("#project-save", project ? "Save" : "Create");
  setText("#project-delete", DELETE_LABEL);
  setText("#project-error", "");
  show("#project-delete", project);
  $("#project-dialog").showModal();
  elements.name.focus();
}

async function saveProject({ elements }) {
  const fields = { name: elements.name.value, side: elements.side.value };
  const isNew = editedId === null;
  try {
    const saved = await (isNew
      ? invoke("create_project", fields)
      : invoke("update_project", { id: editedId, ...fields }));
    $("#project-dialog").close();
    await loadProjects({ pick: false });
    if (isNew) switchProject(saved.id);
    else render();
  } catch (error) {
    setText("#project-error", error);
  }
}

async function deleteProject() {
  if ($("#project-delete").textContent !== CONFIRM_LABEL) return setText("#project-delete", CONFIRM_LABEL);
  try {
    await invoke("delete_project", { id: editedId });
  } catch (error) {
    setText("#project-error", error);
    setText("#project-delete", DELETE_LABEL);
    return;
  }
  state.project = null;
  $("#project-dialog").close();
  await loadProjects({ pick: true });
  await enterProject();
}

export function startProjectDialog() {
  on("#new-project, #first-project", "click", () => openProjectDialog());
  on("#edit-project", "click", () => openProjectDialog(currentProject()));
  on("#project-cancel", "click", () => $("#project-dialog").close());
  on("#project-delete", "click", deleteProject);
  onSubmit("#project-form", saveProject);
}
