// The list of a home's sections: the Overview, its topics, and the Library.

import { goingRun, runThread } from "../agents/run.js";
import { runningDot, unreadMark } from "../research/controls.js";
import { concernsOf, openItemsOf, researchOf } from "../research/record.js";
import { counted } from "../text/format.js";
import { attribute, html, pressed } from "../text/html.js";

function count(number, title) {
  return number > 0 && html`<span class="nav-count" ${attribute("title", title)}>${number}</span>`;
}

function overviewMarks(key) {
  const research = researchOf(key);
  const run = goingRun(key);
  const concerns = concernsOf(research);
  const anyHigh = concerns.some((finding) => finding.severity === "high");
  const open = openItemsOf(research).length;
  return [
    run && runThread(key, run) === null && runningDot("Research is running"),
    concerns.length > 0 &&
      html`<span class="nav-count concerns ${anyHigh && "high"}" title="${counted(concerns.length, "concern")}">⚠ ${concerns.length}</span>`,
    count(open, counted(open, "open item")),
  ];
}

function topicButton(key, topic, shown) {
  const run = goingRun(key);
  const isWorkedOn = run && runThread(key, run) === topic.id;
  return html`<button type="button" class="nav-sub nav-topic" data-tab="topic" data-topic="${topic.id}" ${pressed(topic === shown)}>
    <span class="nav-name">${topic.name}</span>${isWorkedOn ? runningDot("An agent is working here") : unreadMark(key, topic)}
  </button>`;
}

export function pageNav(key, section) {
  const { threads, files, links } = researchOf(key);
  const button = (classes, tab, name, marks) =>
    html`<button type="button" class="${classes}" data-tab="${tab}" ${pressed(section.tab === tab)}>
      <span class="nav-name">${name}</span>${marks}
    </button>`;
  return html`${button("nav-item", "overview", "Overview", overviewMarks(key))}
    <h3 class="section-title">Topics</h3>
    ${threads.map((topic) => topicButton(key, topic, section.topic))}
    ${button("nav-add nav-sub", "new", "+ New topic")}
    ${button("nav-item", "library", "Library", count(files.length + links.length))}`;
}
