// Finding homes, by clicks and keys: projects, searches, saved searches, adding and rechecking.

import assert from "node:assert/strict";
import { e2e, eventually } from "./harness/index.js";
import { listing, openMarket } from "./page/market.js";
import {
  act,
  addByAddress,
  createProject,
  enter,
  isFocused,
  isLoaded,
  noScriptErrors,
  settingsSettled,
  shows,
} from "./page/steps.js";

const market = await openMarket();
const place = { latitude: 39.63, longitude: -105.31, photo_url: `${market.address}/photo/alder.png` };
const alder = listing("12 Alder Row", {
  price: 500_000,
  beds: 3,
  url: "https://example.com/alder",
  ...place,
});
const birch = listing("7 Birch Ln", { price: 420_000, beds: 4, broker: "Front Range" });
const cedar = listing("3 Cedar Ct", { price: 610_000, beds: 2 });
market.replies.mls = { listings: [alder, birch], warnings: ["only the first page was read"] };
market.replies.county = [{ ...alder, address: "12 ALDER ROW", price: 490_000, sqft: 2000 }, cedar];

const sources = [
  market.source("mls", "MLS"),
  market.source("county", "County"),
  market.source("broken", "Broken"),
  { ...market.site, enabled: false },
];

e2e("finding homes", { files: { "sources.json": { sources } } }, async ({ app, desktop, step }) => {
  const rows = (...streets) => shows(app, ".listing-title", ...streets.map((name) => new RegExp(name, "i")));
  const openHome = (number) => app.click("#rows .listing-title", number);

  await step("the first start opens Settings, then asks for a project", async () => {
    await app.text("#welcome .w-item", "Off · Redfin provider");
    await app.press("Escape");
    await app.click("#first-project");
    await enter(app, "#project-form [name=name]", "Our first home");
    await shows(app, "#projects li", "Our first home 0 homes");
    await shows(app, "#empty", /^No homes in Our first home yet/);
  });

  await step("a search merges its sources, and names those that had trouble", async () => {
    await app.click("#views .tab", "Search");
    await enter(app, "#search [name=zip]", "80439");
    await shows(app, "#summary", "3 homes");
    await rows("birch", "alder", "cedar");
    await shows(app, "#rows tr:nth-child(2) .chip", "County", "MLS $500,000");
    await app.text("#rows tr:nth-child(2)", "$245");
    await shows(app, "#source-problems li", "MLS: only the first page was read", /^Broken: .*503/);
    await app.click(".chip", "MLS $500,000");
    await eventually(() => desktop.opened().includes(alder.url));
  });

  await step("rows sort and filter", async () => {
    await app.click("#columns button", "Beds");
    await rows("cedar", "alder", "birch");
    await app.press("Enter");
    await rows("birch", "alder", "cedar");
    await app.press("/", ..."range LN");
    await rows("birch");
    await shows(app, "#summary", "1 of 3 homes");
    await app.fill("#filter", "");
  });

  await step("a saved search later shows what is new, changed and gone", async () => {
    await app.click("#save");
    assert.equal(await app.answerPrompt("Evergreen"), "Name this search");
    await shows(app, "#watch-summary", /^Evergreen · no changes/);
    market.replies.mls = [alder, { ...birch, price: 400_000 }, listing("9 Dogwood Dr", { beds: 5 })];
    market.replies.county.pop();
    await app.click(".saved-search");
    await shows(app, "#watch-summary", "Evergreen · 1 new · 1 price drop · 1 off market");
    await app.click("#changes-only");
    await shows(app, "#rows .badge", "NEW", "↓ $20,000", "OFF MARKET");
    await shows(app, "#saved .changes, .project-meta b", "3 new", "3");
    await app.click("#mark-seen");
    await rows();
    await shows(app, "#watch-summary", /^Evergreen · no changes since /);
    await shows(app, "#saved .changes, .project-meta b");
    await app.click("#changes-only");
  });

  await step("a home's page has its photo and map, and the keys step through the list", async () => {
    await app.evaluate((address) => {
      document.querySelector("meta[name=map-tiles]").content = address;
    }, market.address);
    await openHome("12");
    await isLoaded(app, ".page-photo[src^=photo]");
    await isLoaded(app, ".leaflet-tile");
    assert.ok(market.requests.includes("/ArcGIS/rest/services/World_Topo_Map/MapServer/tile/16/24898/13596"));
    await app.click("[data-layer=satellite]");
    await isLoaded(app, ".leaflet-tile[src*=World_Imagery]");
    await app.click("#map-open");
    await app.click("#page-map a", "Esri");
    await eventually(() => desktop.opened().length === 3);
    assert.deepEqual(desktop.opened().slice(1).sort(), [
      "https://www.esri.com",
      "https://www.google.com/maps/search/?api=1&query=39.63,-105.31",
    ]);

    await act(app, "add-to-project");
    await app.text(".membership", "Remove from project");
    await app.press("ArrowLeft");
    await shows(app, "#page-pos, #page-head h2, #map-empty", "2 of 4", "7 Birch Ln", /^No source gave/);
    await app.press("Escape");
    await isFocused(app, "#rows tr:nth-child(2)");
    await act(app, "add-to-project");
    await shows(app, "#rows .in-project", "✓ In project", "✓ In project");
  });

  await step("a changed search leaves the saved one", async () => {
    await enter(app, "#search [name=beds_min]", "4");
    await app.gone("#watchbar");
    await app.click("#saved .delete");
    await shows(app, "#saved li", "None yet");
  });

  await step("a number between two steps is taken, and what is no number is not saved", async () => {
    const searches = (await app.events("search-done")).length;
    await app.type("#search [name=baths_min]", "1.75");
    await enter(app, "#search [name=price_max]", "455000");
    await app.waitFor((index) => window.recordedEvents["search-done"][index], searches);
    await app.fill("#search [name=price_max]", "455k");
    await app.click("#save");
    await isFocused(app, "[name=price_max]");
    await app.click("#clear-filters");
  });

  await step("homes are added by link and by address, and rechecked", async () => {
    await app.click("#views .tab", "Properties");
    await app.click("#add-property");
    await enter(app, "#link-url", market.homeLink);
    await shows(app, "#track-status .bad", /^None of your sources/);
    await app.click("#open-welcome");
    await settingsSettled(app);
    await app.click("[data-act=toggle-source][data-id=redfin]");
    await app.text("[data-act=toggle-source][data-id=redfin]", "Disconnect");
    await app.click("#welcome-close");

    market.siteHome = listing("40 Elm St", { price: 390_000 });
    await app.click("#add-link button");
    await shows(app, "#page-head h2", "40 Elm St");
    await app.click("[data-nav=back]");
    await shows(app, "#track-status", "Added 40 Elm St (For Sale).");
    await addByAddress(app, "5 Fir Way");
    await app.press("Escape");

    market.siteHome.price = 375_000;
    await app.click("#recheck");
    await shows(
      app,
      "#track-status",
      /^Checked 1 home\. 1 changed: 40 Elm St.*\$390,000 → \$375,000 3 have no link/,
    );
    await shows(app, "#tracked-count, #rows .down", "4 · 1 changed", "↓ $15,000");
  });

  await step("a passed home leaves the list when its page closes", async () => {
    await openHome("5 Fir");
    await act(app, "stage", "Passed");
    await shows(app, ".page-title .stage", "Passed");
    await app.press("Escape");
    await shows(app, "#summary", "3 of 4 homes in Our first home · 1 passed hidden");
    await app.click("#hide-passed");
    await shows(app, "#summary", "4 homes in Our first home");
  });

  await step("only an empty project can be deleted", async () => {
    const deleteOpenProject = async () => {
      await app.click("#edit-project");
      await app.click("#project-delete", "Delete project");
      await app.click("#project-delete", "Really delete?");
    };
    await deleteOpenProject();
    await shows(app, "#project-error, #project-delete", /still has 4 homes/, "Delete project");
    await app.click("#project-cancel");
    await createProject(app, "A mistake");
    await deleteOpenProject();
    await shows(app, "#summary", "4 homes in Our first home");
  });

  await step("preferences outlast a restart, also those under the former name", async () => {
    await createProject(app, "Newer");
    await app.click(".project-link", "Our first home");
    await app.evaluate(() => {
      localStorage.setItem("quendrix.pageTab", '"files"');
      localStorage.setItem("quendrix.hidePassed", "true");
    });
    await noScriptErrors(app);
    await app.restart();
    await shows(app, "#summary", "4 homes in Our first home");
    await openHome("12");
    await app.text(".tab-library");
    await app.click("[data-tab=overview]");
    await shows(app, ".map-layers [aria-pressed=true]", "Satellite");
    assert.doesNotMatch(await app.evaluate(() => Object.keys(localStorage).join()), /quendrix/);
  });
});
