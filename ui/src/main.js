// Starts the page: preferences, every view's listeners, the timers, and the first data.

import { startReportReader } from "./agents/report.js";
import { loadAgents, startRuns } from "./agents/runs.js";
import { moveFormerPreferences, preference } from "./core/preferences.js";
import { startRedrawing } from "./core/redraw.js";
import { restorePreferences, state } from "./core/state.js";
import { renderFrame, startFrame } from "./frame.js";
import { loadMapLibrary, startMap } from "./home/map.js";
import { startPage } from "./home/page.js";
import { startAddPanel } from "./list/add-home.js";
import { renderSaved, startSavedSearches } from "./list/saved-searches.js";
import { startSearch } from "./list/search.js";
import { startSearchForm } from "./list/search-form.js";
import { startList } from "./list/table.js";
import { recheckTracked, startTrackbar } from "./list/track-bar.js";
import { startWatchbar } from "./list/watch-bar.js";
import { startProjectDialog } from "./projects/dialog.js";
import { startNotes } from "./projects/notes.js";
import { loadProjects } from "./projects/sidebar.js";
import { startProjectSwitching } from "./projects/switching.js";
import { loadTracked, loadTrackedEarly } from "./projects/tracked.js";
import { startImageViewer } from "./research/image-viewer.js";
import { startIncomingFiles } from "./research/incoming-files.js";
import { startResearchInputs } from "./research/inputs.js";
import { startSelectionBar } from "./research/selection.js";
import { startSettings } from "./settings/dialog.js";
import { loadSources } from "./settings/sources.js";
import { openWelcome } from "./settings/welcome.js";

const STARTERS = [
  startFrame,
  startProjectSwitching,
  startProjectDialog,
  startNotes,
  startSearchForm,
  startSearch,
  startSavedSearches,
  startWatchbar,
  startTrackbar,
  startAddPanel,
  startList,
  startPage,
  startMap,
  startResearchInputs,
  startIncomingFiles,
  startImageViewer,
  startSelectionBar,
  startRuns,
  startReportReader,
  startSettings,
];

async function loadFirstData() {
  await Promise.all([loadSources(), loadProjects({ pick: true })]);
  await Promise.all([loadTracked(), renderSaved()]);
  // The tool server writes to the same database from its own process.
  window.addEventListener("focus", loadTracked);
  if (state.projects.length === 0 && preference("welcomed", false) !== true) openWelcome();
  if (state.tracked.length > 0) recheckTracked({ auto: true });
}

moveFormerPreferences();
restorePreferences();
loadTrackedEarly();
startRedrawing(renderFrame);
for (const start of STARTERS) start();
loadAgents();
loadFirstData().finally(loadMapLibrary);
