// The listing site, read through the application's own windows.

import assert from "node:assert/strict";
import { readdirSync } from "node:fs";
import { join } from "node:path";
import { ListingSite } from "../peers/listing-site.js";
import { e2e, eventually } from "./harness/index.js";

const VISIT = /^Redfin .* close this window/;
const HTML = { "Content-Type": "text/html" };

const site = await ListingSite.start();
const files = { "sources.json": { sources: [site.entry] } };
const requestsFor = (pattern) => site.requests.filter((request) => pattern.test(request.url));

let searchId = 100;
async function search(app, query) {
  await app.invoke("search", { searchId: ++searchId, query });
  return (await app.events("search-source")).find((outcome) => outcome.search_id === searchId);
}

/** Puts the markup into the next page of homes, and keeps that page loading until the work is done. */
function whileLoading(markup, work) {
  site.markup = `${markup}<script src="/held"></script>`;
  return new Promise((resolve) => {
    site.routes["/held"] = (_, response) => {
      site.markup = "";
      resolve(work().finally(() => response.writeHead(200, { "Cache-Control": "no-store" }).end()));
    };
  });
}

/** Runs in a page of the site: every way to the application that it can think of, and what each gave. */
async function intrude(photo) {
  const bytes = new Uint8Array([1, 2, 3]);
  const form = new FormData();
  form.append("file", new Blob([bytes]));
  const bodies = [
    undefined,
    "text",
    bytes,
    bytes.buffer,
    new Blob([bytes]),
    form,
    new URLSearchParams("a=b"),
  ];
  const urls = ["app://localhost/index.html", "attachment://localhost/1", `photo://localhost/${photo}`];
  const fetches = urls.flatMap((url) =>
    bodies.flatMap((body) =>
      ["cors", "no-cors"].map((mode) => fetch(url, { method: body && "POST", body, mode })),
    ),
  );
  const pictures = urls.map((src) => Object.assign(new Image(), { src }).decode());
  const command = async () =>
    window.webkit.messageHandlers.shell.postMessage(["", "json", "list_sources", "{}", ""]);
  const fromWorkers = urls.map((url) => {
    const attempt = `fetch("${url}", { method: "POST", body: new Blob(["x"]), mode: "no-cors" })`;
    const script = `${attempt}.then(() => true, () => false).then(postMessage)`;
    return new Promise((resolve, reject) => {
      new Worker(URL.createObjectURL(new Blob([script]))).onmessage = ({ data }) =>
        (data ? resolve : reject)();
    });
  });
  const tried = await Promise.allSettled([...fetches, ...pictures, ...fromWorkers, command()]);
  print();
  alert("Nobody can answer this.");
  const gained = tried.filter((attempt) => attempt.status === "fulfilled").length;
  await fetch(`/report?shell=${typeof window.shell}&tried=${tried.length}&gained=${gained}`);
}

e2e("the listing site", { files }, async ({ app, desktop, step, t }) => {
  t.after(() => site.stop());
  const [elm, oak] = site.homes;
  let row;

  await step("is searched by city in a hidden window, at a polite pace", async () => {
    const before = await desktop.windows(/./);
    // A picture that never comes holds nothing up.
    site.routes["/never"] = () => {};
    const shown = whileLoading('<img src="/never">', () => desktop.windows(/./));
    const outcome = await search(app, { city: "Lakeview", state: "MN", price_max: 500000 });

    assert.equal(outcome.error, null);
    [row] = outcome.rows;
    assert.deepEqual([outcome.rows.length, row.key], [1, "addr:12 ELM ST||55001"]);
    assert.deepEqual(await shown, before);
    const [lookUp, page] = requestsFor(/autocomplete|city/);
    assert.ok(page.time - lookUp.time >= 3000);
  });

  await step("gives a home's details, and its photo is kept", async () => {
    const listing = await app.invoke("fetch_details", { sourceId: "redfin", listing: row.listing });
    assert.equal(listing.details.remarks, "A café-style kitchen.");
    assert.equal(readdirSync(join(desktop.data, "photos")).length, 1);
  });

  await step("gives a home from its link, and its new price at the one recheck that may run", async () => {
    const key = await app.invoke("add_from_link", {
      url: ` ${site.linkTo(oak)}?from=mail `,
      stage: "toured",
    });
    assert.equal((await app.invoke("research_in", { key })).projects[0].stage, "toured");

    oak.price = 599000;
    assert.equal((await app.invoke("recheck_tracked", { all: false })).checked, 0);
    const second = whileLoading("", () => app.errorOf("recheck_tracked", { all: true }));
    const [change] = (await app.invoke("recheck_tracked", { all: true })).changes;
    assert.equal(await second, "already checking tracked homes");
    assert.deepEqual([change.key, change.price_from, change.price_to], [key, 610000, 599000]);
    assert.deepEqual((await app.events("recheck-progress")).at(-1), { done: 1, total: 1 });
  });

  await step("can get nothing of the application", async () => {
    const photo = encodeURIComponent(`${site.url}/photo.gif`);
    const markup = `<iframe src="attachment://localhost/1"></iframe><script>(${intrude})("${photo}")</script>`;
    const report = whileLoading(markup, () => eventually(() => requestsFor(/report/)[0]));
    assert.equal(await app.invoke("add_from_link", { url: site.linkTo(elm) }), row.key);
    assert.equal((await report).url, "/report?shell=undefined&tried=49&gained=0");
  });

  await step("is an error, not an empty result, when it cannot be reached", async () => {
    site.routes["/zipcode/55002"] = (request) => request.socket.destroy();
    assert.match((await search(app, { zip: "55002" })).error, /^couldn't reach Redfin: /);
  });

  await step("leaves a robot check to the user, in a window", async () => {
    site.routes["/zipcode/55001"] = (_, response) => response.writeHead(302, { Location: "/check" }).end();
    site.routes["/check"] = (_, response) => response.writeHead(202, HTML).end();
    assert.match((await search(app, { zip: "55001" })).error, /not a robot\. In Settings/);
    assert.equal((await app.invoke("source_setup", { sourceId: "redfin" })).ready, false);

    const visit = app.invoke("source_setup", { sourceId: "redfin", run: "open_site" });
    await eventually(() => requestsFor(/check/).length === 2);
    await desktop.close(VISIT);
    assert.equal((await visit).ready, true);
    site.routes = {};
  });

  await step("keeps the user signed in over a restart, also in the hidden window", async () => {
    const signIn = async (cookie) => {
      site.routes["/login"] = (_, response) =>
        response.writeHead(200, { ...HTML, "Set-Cookie": cookie }).end('<img src="/signed-in">');
      const visits = requestsFor(/signed-in/).length;
      const status = app.invoke("source_setup", { sourceId: "redfin", run: "sign_in" });
      await eventually(() => requestsFor(/signed-in/).length > visits);
      await desktop.close(VISIT);
      return (await status).message;
    };
    assert.equal(await signIn("RF_AUTH="), "The window was closed without signing in.");
    assert.equal(await signIn("RF_AUTH=token; Max-Age=3600; HttpOnly"), "You are signed in.");

    await app.restart();
    assert.equal((await app.invoke("source_setup", { sourceId: "redfin" })).steps[0].done, true);
    assert.equal((await search(app, { zip: "55001" })).rows.length, 2);
    assert.equal(requestsFor(/55001$/).at(-1).headers.cookie, "RF_AUTH=token");
  });

  await step("does not keep the application from ending in mid-load", async () => {
    site.routes["/zipcode/55003"] = () => {};
    await app.evaluate(() => void window.shell.invoke("search", { searchId: 1, query: { zip: "55003" } }));
    await eventually(() => requestsFor(/55003/)[0]);
    assert.equal(await app.quit(), 0);
  });
});
