// Opening Settings, and drawing its three sections of rows.

import { $ } from "../core/dom.js";
import { draw } from "../core/draw.js";
import { html } from "../text/html.js";
import { agentsSection, checkAgents } from "./agents.js";
import { loadBackup } from "./backup.js";
import { sourcesSection } from "./sources.js";
import { loadTools, toolsSection } from "./tools.js";

export function renderWelcome() {
  if (!$("#welcome").open) return;
  const sections = [agentsSection(), sourcesSection(), toolsSection()];
  draw("#welcome-body", html`${sections.map((section) => html`<section>${section}</section>`)}`);
}

export function openWelcome() {
  if (!$("#welcome").open) $("#welcome").showModal();
  $(".welcome-scroll").scrollTop = 0;
  checkAgents();
  loadBackup();
  loadTools();
}

// The rows above keep arriving after the dialog has opened, so what lies below is followed until they have.
export function openWelcomeAt(selector) {
  const reveal = () => $(selector).scrollIntoView({ block: "nearest" });
  const observer = new ResizeObserver(reveal);
  for (const section of ["#welcome-body", "#data"]) observer.observe($(section));
  for (const type of ["wheel", "pointerdown", "keydown", "close"]) {
    $("#welcome").addEventListener(type, () => observer.disconnect(), { once: true });
  }
  openWelcome();
}
