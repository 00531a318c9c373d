// The "Your data" section of Settings: export and import.

import { on, setStatus } from "../core/dom.js";
import { invoke } from "../core/shell.js";
import { bundleContents, importedText } from "./bundle-texts.js";
import { openWelcomeAt } from "./welcome.js";

// Carries an import's summary across the reload that follows it.
const IMPORTED = "vesk.imported";

// `done` gets the bundle's summary, unless the user cancelled.
async function transfer(button, { command, failure, done }) {
  button.disabled = true;
  setStatus("#data-status", "");
  try {
    const summary = await invoke(command);
    if (summary) done(summary);
  } catch (error) {
    setStatus("#data-status", `${failure} ${error}`, { error: true });
  }
  button.disabled = false;
}

// Every view starts again from the merged data.
function reloadAfterImport(summary) {
  try {
    sessionStorage.setItem(IMPORTED, JSON.stringify(summary));
  } catch {
    // Only the report is lost; the import itself is done.
  }
  location.reload();
}

function takeImportReport() {
  try {
    const summary = JSON.parse(sessionStorage.getItem(IMPORTED));
    sessionStorage.removeItem(IMPORTED);
    return summary && importedText(summary);
  } catch {
    return null;
  }
}

const EXPORT = {
  command: "export_data",
  failure: "Export failed:",
  done: (summary) => setStatus("#data-status", `Saved ${bundleContents(summary)}`),
};
const IMPORT = { command: "import_data", failure: "Import failed:", done: reloadAfterImport };

export function startTransfer() {
  on("#export-data", "click", ({ target }) => transfer(target, EXPORT));
  on("#import-data", "click", ({ target }) => transfer(target, IMPORT));
  const report = takeImportReport();
  if (!report) return;
  setStatus("#data-status", report);
  openWelcomeAt("#data-status");
}
