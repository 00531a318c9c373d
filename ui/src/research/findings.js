// The panel of a home's findings: concerns first, the rest behind a toggle.

import { authorName, state } from "../core/state.js";
import { FINDING_TOPICS, SEVERITIES } from "../core/vocabulary.js";
import { counted, day, isWebAddress } from "../text/format.js";
import { html, outsideLink } from "../text/html.js";
import { actionLink, byline, fileButton, originLink, severityLabel } from "./controls.js";
import { isConcern, latestFirst, researchOf } from "./record.js";

const CONCERNS_SHOWN = 5;

function byWeight(one, other) {
  const bySeverity = SEVERITIES.indexOf(one.severity) - SEVERITIES.indexOf(other.severity);
  return one.dismissed - other.dismissed || bySeverity || latestFirst(one, other);
}

function hostName(url) {
  try {
    return new URL(url).hostname.replace(/^www\./, "");
  } catch {
    return url;
  }
}

function sourceView(key, source) {
  if (isWebAddress(source)) return outsideLink(source, hostName(source));
  const file = researchOf(key).files.find(({ name }) => name === source);
  return file ? fileButton(file) : html`<span>${source}</span>`;
}

function datesOf({ author, updated_by, created_at, updated_at, history }) {
  const created = byline(author, created_at);
  if (updated_at <= created_at || history.length === 0) return created;
  const editor = updated_by && updated_by !== author ? ` by ${authorName(updated_by)}` : "";
  return `${created} · updated ${day(updated_at)}${editor}`;
}

function findingLinks({ id, details, history, dismissed }) {
  const data = { id };
  const versions = state.findingHistory.has(id) ? "Hide history" : counted(history.length, "earlier version");
  const [label, title] = dismissed
    ? ["Restore", "Bring it back"]
    : ["Dismiss", "Set it aside: it's wrong, or doesn't matter to you"];
  return [
    details && actionLink("f-details", state.findingDetails.has(id) ? "Hide details" : "Details", { data }),
    history.length > 0 && actionLink("f-history", versions, { data }),
    actionLink("f-dismiss", label, { title, data: { id, dismissed: String(!dismissed) } }),
  ];
}

function historyView(history) {
  const version = ({ severity, summary, by, at }) =>
    html`<li>${severityLabel(severity)} ${summary} <span class="muted">${authorName(by)} · ${day(at)}</span></li>`;
  return html`<ul class="finding-history">${[...history].reverse().map(version)}</ul>`;
}

function findingView(key, finding) {
  const { id, topic, severity, summary, details, sources, dismissed, thread_id } = finding;
  const topicLabel =
    isConcern(finding) && html`<span class="finding-topic">${FINDING_TOPICS.get(topic) ?? topic}</span>`;
  return html`<li class="finding ${dismissed && "dismissed"}" data-id="${id}">
    ${severityLabel(severity)}
    <div class="entry">
      <p class="finding-summary">${topicLabel}${summary}</p>
      ${state.findingDetails.has(id) && html`<p class="finding-details">${details}</p>`}
      <div class="meta">
        ${sources.map((source) => sourceView(key, source))}
        <span>${datesOf(finding)}</span>${originLink(key, thread_id)}${findingLinks(finding)}
      </div>
      ${state.findingHistory.has(id) && historyView(finding.history)}
    </div>
  </li>`;
}

const findingList = (key, findings) =>
  html`<ul class="findings">${findings.map((finding) => findingView(key, finding))}</ul>`;

function concernsView(key, concerns) {
  if (concerns.length === 0) return html`<p class="muted">No concerns found.</p>`;
  const showAll = state.allConcerns.has(key);
  const beyond = concerns.length - CONCERNS_SHOWN;
  const toggle = actionLink("toggle-concerns", showAll ? "Fewer concerns" : counted(beyond, "more concern"));
  return html`${findingList(key, showAll ? concerns : concerns.slice(0, CONCERNS_SHOWN))}
    ${beyond > 0 && html`<div class="panel-links">${toggle}</div>`}`;
}

function restView(key, rest) {
  if (rest.length === 0) return "";
  const isOpen = state.allFindings.has(key);
  const kinds = rest.some((finding) => finding.dismissed) ? "minor, facts, dismissed" : "minor, facts";
  const group = ([topic, label]) => {
    const findings = rest.filter((finding) => finding.topic === topic);
    return findings.length > 0 && html`<h4 class="group-title">${label}</h4>${findingList(key, findings)}`;
  };
  return html`<div class="panel-links rest">
      ${actionLink("toggle-findings", isOpen ? "Hide the rest" : `${rest.length} more (${kinds})`)}
    </div>
    ${isOpen && [...FINDING_TOPICS].map(group)}`;
}

export function findingsPanel(key) {
  const findings = [...researchOf(key).findings].sort(byWeight);
  if (findings.length === 0) {
    return html`<p class="muted">Nothing yet. Research agents record what they establish here, concerns first.
      Select text in any post to raise a concern yourself.</p>`;
  }
  const rest = findings.filter((finding) => !isConcern(finding));
  return html`${concernsView(key, findings.filter(isConcern))}${restView(key, rest)}`;
}
