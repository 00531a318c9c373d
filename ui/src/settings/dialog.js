// The Settings dialog's listeners, and the start of each of its sections.

import { $, closeOnBackdrop, on, onClick } from "../core/dom.js";
import { storePreference } from "../core/preferences.js";
import { CONNECTION_ACTIONS, startConnections } from "./agents.js";
import { BACKUP_ACTIONS, startBackups } from "./backup.js";
import { openSetup, startSetupDialog } from "./source-setup.js";
import { SOURCE_ACTIONS } from "./sources.js";
import { TOOL_ACTIONS } from "./tools.js";
import { startTransfer } from "./transfer.js";
import { startUpdates } from "./updates.js";
import { openWelcome, openWelcomeAt } from "./welcome.js";

const ACTIONS = {
  ...CONNECTION_ACTIONS,
  ...SOURCE_ACTIONS,
  ...TOOL_ACTIONS,
  ...BACKUP_ACTIONS,
  "open-setup": ({ id }) => openSetup(id),
};

export function startSettings() {
  on("#open-welcome", "click", openWelcome);
  on("#backup-failed", "click", () => openWelcomeAt("#backup-status"));
  on("#update-available", "click", () => openWelcomeAt("#updates"));
  on("#welcome-close", "click", () => $("#welcome").close());
  on("#welcome", "close", () => storePreference("welcomed", true));
  onClick("#welcome", { "[data-act]": ({ dataset }) => ACTIONS[dataset.act](dataset) });
  closeOnBackdrop($("#welcome"));

  startConnections();
  startSetupDialog();
  startTransfer();
  startBackups();
  startUpdates();
}
