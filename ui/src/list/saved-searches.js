// Saved searches: their list in the sidebar, the open one with its changes, and the search form's two
// buttons, since what they do depends on the open one.

import { $, on, onClick, onSubmit, validate } from "../core/dom.js";
import { draw } from "../core/draw.js";
import { forgetPreference, storePreference } from "../core/preferences.js";
import { render } from "../core/redraw.js";
import { invoke } from "../core/shell.js";
import { state } from "../core/state.js";
import { loadProjects, NONE_YET } from "../projects/sidebar.js";
import { counted } from "../text/format.js";
import { html } from "../text/html.js";
import { sameQuery, suggestName } from "./query.js";
import { runSearch } from "./search.js";
import { readQuery, writeQuery } from "./search-form.js";

function savedItem({ id, name, query, changes }) {
  const count = html`<span class="changes" title="${counted(changes, "change")} since last marked seen">${changes}</span>`;
  return html`<li class="side-item ${id === state.watch?.id && "active"}">
    <button type="button" class="saved-search" data-id="${id}" title="${JSON.stringify(query)}">
      <span class="nav-name">${name}</span>${changes > 0 && count}
    </button>
    <button type="button" class="icon delete" data-id="${id}" title="Delete ${name}">×</button>
  </li>`;
}

export async function renderSaved() {
  const { project } = state;
  try {
    const saved = project === null ? [] : await invoke("saved_searches");
    if (project === state.project) state.saved = saved;
  } catch (error) {
    console.error(error);
  }
  draw("#saved", html`${state.saved.length > 0 ? state.saved.map(savedItem) : NONE_YET}`);
}

// The projects' "new" counts are sums over their saved searches.
const refreshSidebar = () => Promise.all([renderSaved(), loadProjects({ pick: false })]);

export function leaveSaved() {
  state.watch = null;
  forgetPreference("lastSaved");
  render();
}

export async function loadChanges() {
  const { watch } = state;
  if (!watch) return;
  try {
    const { last_run_at, seen_at, changes, gone } = await invoke("watch_changes", { id: watch.id });
    if (watch !== state.watch) return;
    const dropped = gone.filter((home) => home.unseen).map(({ key }) => ({ key, gone: true }));
    const byKey = new Map([...changes, ...dropped].map((change) => [change.key, change]));
    Object.assign(watch, { last_run_at, seen_at, gone, changes: byKey });
  } catch (error) {
    console.error(error);
  }
  render();
  await refreshSidebar();
}

async function searchFromForm() {
  const { watch } = state;
  const isLatest = await runSearch(readQuery(), watch?.id ?? null);
  if (isLatest && watch === state.watch) await loadChanges();
}

function submitSearch() {
  if (state.watch && !sameQuery(readQuery(), state.watch.query)) {
    leaveSaved();
    renderSaved();
  }
  searchFromForm();
}

function openSaved(savedId) {
  const saved = state.saved.find((search) => search.id === savedId);
  if (!saved) return;
  const { id, name, query, seen_at, last_run_at } = saved;
  state.watch = { id, name, query: { ...query }, changes: new Map(), gone: [], seen_at, last_run_at };
  storePreference("lastSaved", id);
  writeQuery(query);
  searchFromForm();
  loadChanges();
}

async function saveSearch() {
  if (!validate($("#search"))) return;
  const query = readQuery();
  const { watch } = state;
  const name = watch
    ? prompt(`Keep the name to update "${watch.name}", or enter a new name to save a copy`, watch.name)
    : prompt("Name this search", suggestName(query));
  if (!name?.trim()) return;
  try {
    const updates = name.trim() === watch?.name;
    if (updates) await invoke("update_search", { id: watch.id, name: watch.name, query });
    const id = updates ? watch.id : await invoke("save_search", { name, query });
    await renderSaved();
    openSaved(id);
  } catch (error) {
    alert(error);
  }
}

async function deleteSaved(id) {
  try {
    await invoke("delete_search", { id });
  } catch (error) {
    return alert(error);
  }
  if (state.watch?.id === id) leaveSaved();
  await refreshSidebar();
}

export function startSavedSearches() {
  onSubmit("#search", submitSearch);
  on("#save", "click", saveSearch);
  onClick("#saved", {
    ".saved-search": (button) => openSaved(Number(button.dataset.id)),
    ".delete": (button) => deleteSaved(Number(button.dataset.id)),
  });
}
