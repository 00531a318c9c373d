// The map on a home's Overview. One map serves every home; its card is never redrawn.

import { $, markPressed, onClick, serviceAddress, show } from "../core/dom.js";
import { preference, storePreference } from "../core/preferences.js";
import { render } from "../core/redraw.js";
import { openUrl } from "../core/shell.js";
import { html, outsideLink } from "../text/html.js";

const LAYERS = new Map([
  ["map", { service: "World_Topo_Map", credit: "Map:" }],
  ["satellite", { service: "World_Imagery", credit: "Imagery: Maxar, Earthstar Geographics," }],
]);
const MARKER_STYLE = { radius: 9, weight: 3, color: "#fff", fillColor: "#e11d48", fillOpacity: 1 };
const HOME_ZOOM = 16;
const DEEPEST_ZOOM = 19;

let layerName = "map";
let map = null;
let tiles = null;
let marker = null;
let shownKey = null;
let library = "absent"; // then "loading", "loaded" or "failed"

// Leaflet takes longer to run than the list takes to draw, so the page starts without it and loads it
// afterwards. Until it is there a home's map waits, hidden.
export function loadMapLibrary() {
  if (library !== "absent") return;
  library = "loading";
  const script = Object.assign(document.createElement("script"), { src: "vendor/leaflet/leaflet.js" });
  const settle = (outcome) => () => {
    library = outcome;
    render();
  };
  script.addEventListener("load", settle("loaded"));
  script.addEventListener("error", settle("failed"));
  document.head.append(script);
}

function addTiles() {
  const { service, credit } = LAYERS.get(layerName);
  const url = `${serviceAddress("map-tiles")}/ArcGIS/rest/services/${service}/MapServer/tile/{z}/{y}/{x}`;
  const attribution = String(html`${credit} &copy; ${outsideLink(serviceAddress("map-provider"), "Esri")}`);
  tiles?.remove();
  tiles = window.L.tileLayer(url, { maxZoom: DEEPEST_ZOOM, attribution }).addTo(map);
}

function makeMap(position) {
  // The wheel scrolls the page, not the map.
  map = window.L.map($("#page-map"), { scrollWheelZoom: false });
  map.attributionControl.setPrefix(false);
  marker = window.L.circleMarker(position, MARKER_STYLE).addTo(map);
  addTiles();
}

export function showOnMap({ key, listing: { latitude, longitude } }) {
  const located = latitude != null && longitude != null;
  if (located) loadMapLibrary();
  const canShow = located && library === "loaded";
  show("#page-map", canShow);
  show(".map-bar", canShow);
  show("#map-empty", !located);
  if (!canShow) return;

  const position = [latitude, longitude];
  if (!map) makeMap(position);
  // It may have been laid out while hidden.
  map.invalidateSize();
  if (key === shownKey) return;
  shownKey = key;
  marker.setLatLng(position);
  map.setView(position, HOME_ZOOM, { animate: false });
}

function useLayer(name) {
  layerName = LAYERS.has(name) ? name : "map";
  markPressed(".map-layers button", (button) => button.dataset.layer === layerName);
  if (map) addTiles();
}

function setMapLayer(name) {
  storePreference("mapLayer", name);
  useLayer(name);
}

function openMapSearch() {
  const { lat, lng } = marker.getLatLng();
  openUrl(`${serviceAddress("map-search")}/maps/search/?api=1&query=${lat},${lng}`);
}

export function startMap() {
  useLayer(preference("mapLayer", "map"));
  onClick(".map-bar", {
    "[data-layer]": (button) => setMapLayer(button.dataset.layer),
    "#map-open": openMapSearch,
  });
}
