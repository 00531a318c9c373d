// The panel that adds a home to the project, by the link of its page or by its address.

import { $, on, onSubmit, show } from "../core/dom.js";
import { draw } from "../core/draw.js";
import { render } from "../core/redraw.js";
import { invoke } from "../core/shell.js";
import { currentProject, state } from "../core/state.js";
import { STAGES } from "../core/vocabulary.js";
import { openPage } from "../home/navigation.js";
import { loadTracked, switchView } from "../projects/tracked.js";
import { homeAddress, titleCase } from "../text/format.js";
import { html } from "../text/html.js";
import { trackedItem } from "./items.js";
import { focusSearchForm, wordOption } from "./search-form.js";

export function renderAddPanel() {
  const stages = currentProject()?.side === "selling" ? STAGES.selling : STAGES.buying;
  show("#add-panel", state.view === "tracked" && state.addOpen);
  $("#add-property").setAttribute("aria-expanded", state.addOpen);
  draw("#link-stage", html`${stages.map(wordOption)}`);
}

// `add` resolves with the home's key; `describe` names the home once the project's homes are reloaded.
async function addHome(add, describe) {
  const { recheck, project } = state;
  Object.assign(recheck, { error: null, added: null });
  try {
    const key = await add();
    await loadTracked();
    if (project !== state.project) return;
    recheck.added = `Added ${describe(key)}.`;
    state.addOpen = false;
    // Reading a link takes a while, and the user may have gone on to something else.
    if (state.view === "tracked" && state.page === null) openPage(key);
  } catch (error) {
    recheck.error = error;
  } finally {
    render();
  }
}

function describeLinkedHome(key) {
  const listing = trackedItem(key)?.listing;
  if (!listing) return key;
  return homeAddress(listing) + (listing.status ? ` (${titleCase(listing.status)})` : "");
}

async function addFromLink() {
  const url = $("#link-url").value.trim();
  const { recheck } = state;
  if (!url || recheck.adding) return;
  recheck.adding = true;
  render();
  await addHome(async () => {
    const key = await invoke("add_from_link", { url, stage: $("#link-stage").value });
    $("#link-url").value = "";
    state.rechanged.delete(key);
    return key;
  }, describeLinkedHome);
  recheck.adding = false;
}

function addTyped(form) {
  const { address, zip, own, ...fields } = Object.fromEntries(new FormData(form));
  const home = { address, zip };
  for (const [name, text] of Object.entries(fields)) {
    const value = form.elements[name].type === "number" ? Number(text) : text;
    home[name] = text === "" ? null : value;
  }
  const add = async () => {
    const key = await invoke("add_typed_home", { home, own: own !== undefined });
    form.reset();
    return key;
  };
  addHome(add, () => address.trim());
}

export function startAddPanel() {
  on("#add-property", "click", () => {
    state.addOpen = !state.addOpen;
    render(() => $("#link-url").focus());
  });
  on("#add-go-search", "click", () => {
    state.addOpen = false;
    switchView("results");
    render(focusSearchForm);
  });
  onSubmit("#add-link", addFromLink);
  onSubmit("#add-typed", addTyped);
}
