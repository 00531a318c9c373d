// Everything the page knows. Every view is drawn from this one record.

import { preference } from "./preferences.js";

export const state = {
  // Projects
  projects: [],
  project: null, // the open project's id
  view: "tracked", // "tracked", "results" or "notes"
  tracked: [],
  members: new Set(),
  noteTopic: null,

  // The list of homes
  nextSearchId: 0,
  results: {
    searchId: 0,
    query: {},
    items: new Map(),
    status: new Map(),
    sort: { key: "price", descending: false },
  },
  filter: "",
  hidePassed: true,
  saved: [],
  watch: null, // the open saved search
  changesOnly: false,
  addOpen: false,
  recheck: {},
  rechanged: new Map(),

  // A home's page
  page: null, // the open home's key
  pageTab: "overview",
  pageTopic: null,
  detailStatus: new Map(),

  // Research records, and what the user is doing to them
  research: new Map(),
  drafts: new Map(),
  pending: new Map(),
  researchError: null,
  confirming: null,
  copied: null,
  renaming: null,
  answering: null,
  addingItem: null,
  newTopicKind: null,
  libFilter: "all",
  attaching: new Map(), // by home: the files that wait for another program to let go of them, by id
  allTopicFiles: new Set(),
  allItems: new Set(),
  allConcerns: new Set(),
  allFindings: new Set(),
  showSettled: new Set(),
  findingHistory: new Set(),
  findingDetails: new Set(),

  // Agents
  agents: [], // those that are installed
  allAgents: [],
  runs: new Map(),
  connecting: new Map(),
  connectErrors: new Map(),

  // Listing sources
  sources: [],
  configPath: null,
  setup: new Map(),
  setupDialog: null,
};

// Sections of a home's page as earlier versions stored them.
const FORMER_SECTIONS = new Map([
  ["new", { pageTab: "overview" }],
  ["research", { pageTab: "topic", pageTopic: "Due diligence" }],
  ["notes", { pageTab: "topic", pageTopic: "Notes" }],
  ["files", { pageTab: "library" }],
]);

export function restorePreferences() {
  state.hidePassed = preference("hidePassed", true);
  state.project = preference("project", null);
  state.pageTab = preference("pageTab", "overview");
  state.pageTopic = preference("pageTopic", null);
  Object.assign(state, FORMER_SECTIONS.get(state.pageTab));
}

// The key of something kept per home and per field, topic or source.
export const within = (key, part) => `${key}|${part}`;

export const currentProject = () => state.projects.find((project) => project.id === state.project);
export const projectName = () => currentProject()?.name ?? "this project";
export const notesKey = () => `project:${state.project}`;

const nameIn = (records, id) => records.find((record) => record.id === id)?.name || id;

export const sourceName = (id) => (id === "you" ? "Added by you" : nameIn(state.sources, id));
export const authorName = (id) => (id === "you" ? id : nameIn(state.allAgents, id));
