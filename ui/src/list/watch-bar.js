// The bar above the results that tells what changed in the open saved search.

import { $, on, show } from "../core/dom.js";
import { draw } from "../core/draw.js";
import { render } from "../core/redraw.js";
import { invoke } from "../core/shell.js";
import { state } from "../core/state.js";
import { counted, joinPresent, when } from "../text/format.js";
import { html } from "../text/html.js";
import { priceMoved, statusMoved } from "./badges.js";
import { loadChanges } from "./saved-searches.js";
import { runningSources } from "./summary.js";

const stayed = (change) => !change.new && !change.gone;
const priceRise = (change) =>
  stayed(change) && priceMoved(change) ? change.price_to - change.price_from : 0;

const CHANGE_KINDS = [
  { one: "new", many: "new", applies: (change) => change.new },
  { one: "price drop", applies: (change) => priceRise(change) < 0 },
  { one: "price rise", applies: (change) => priceRise(change) > 0 },
  { one: "status change", applies: (change) => stayed(change) && statusMoved(change) },
  { one: "off market", many: "off market", applies: (change) => change.gone },
];

export function changesText({ changes, last_run_at, seen_at }) {
  if (last_run_at == null) return "first run sets the baseline";
  const counts = CHANGE_KINDS.map(({ one, many, applies }) => {
    const count = [...changes.values()].filter(applies).length;
    return count > 0 && counted(count, one, many);
  });
  return (joinPresent(counts, " · ") || "no changes") + (seen_at ? ` since ${when(seen_at)}` : "");
}

export function renderWatchbar() {
  const watch = state.view === "results" && state.watch;
  show("#watchbar", watch);
  if (!watch) return;
  const checking = runningSources() > 0;
  draw("#watch-summary", html`<b>${watch.name}</b> · ${checking ? "checking…" : changesText(watch)}`);
  $("#mark-seen").disabled = checking || watch.changes.size === 0;
  $("#changes-only").checked = state.changesOnly;
}

async function markAllSeen() {
  await invoke("mark_seen", { id: state.watch.id }).catch((error) => alert(error));
  await loadChanges();
}

export function startWatchbar() {
  on("#mark-seen", "click", markAllSeen);
  on("#changes-only", "change", ({ target }) => {
    state.changesOnly = target.checked;
    render();
  });
}
