// A stand-in for the listing site on loopback, with pages of the shapes that the real one serves.

import { createServer } from "node:http";

const PICTURE = Buffer.from("R0lGODlhAQABAAAAACH5BAEKAAEALAAAAAABAAEAAAICTAEAOw==", "base64");

const reply = (payload) => `{}&&${JSON.stringify({ resultCode: 0, payload })}`;
const pathOf = (home) => `/MN/Lakeview/${home.street.replaceAll(" ", "-")}-55001/home/${home.id}`;
const sharedFacts = (home) => ({
  city: "Lakeview",
  state: "MN",
  zip: "55001",
  beds: 3,
  searchStatus: home.status,
});

function pageWith(payloads, markup) {
  const entries = Object.entries(payloads).map(([path, payload]) => [
    path,
    { res: { text: reply(payload) } },
  ]);
  const state = JSON.stringify({ "ReactServerAgent.cache": { dataCache: Object.fromEntries(entries) } });
  // The page's own start-up may use the state up, so only what the server sent can be relied on.
  return `<!doctype html><meta charset="utf-8"><title>Homes</title>${markup}
    <script>window.__reactServerState = {}; __reactServerState.InitialContext = ${state};
    document.currentScript.remove(); delete window.__reactServerState;</script>`;
}

export class ListingSite {
  homes = [
    { id: 1, street: "12 Elm St", price: 425000, status: 1 },
    { id: 2, street: "40 Oak Ave", price: 610000, status: 1 },
  ];
  /** Put into every page of homes. */
  markup = "";
  /** By path, functions of the request and the response that answer in the site's place. */
  routes = {};
  /** The `url`, `headers` and `time` of each request so far. */
  requests = [];
  #server = createServer((request, response) => this.#answer(request, response));

  static async start() {
    const site = new ListingSite();
    await new Promise((resolve) => site.#server.listen(0, "127.0.0.1", resolve).unref());
    site.url = `http://127.0.0.1:${site.#server.address().port}`;
    return site;
  }

  stop() {
    this.#server.close();
    this.#server.closeAllConnections();
  }

  /** Its entry in sources.json. */
  get entry() {
    return { id: "redfin", name: "Redfin", backend: "redfin", base_url: this.url, timeout_secs: 300 };
  }

  linkTo(home) {
    return this.url + pathOf(home);
  }

  #answer(request, response) {
    const [path] = request.url.split("?");
    this.requests.push({ url: request.url, headers: request.headers, time: performance.now() });
    if (this.routes[path]) return this.routes[path](request, response);

    const send = (type, body) => response.writeHead(200, { "Content-Type": type }).end(body);
    const home = this.homes.find((home) => pathOf(home) === path);
    const city = { name: "Lakeview", url: "/city/9/MN/Lakeview" };
    if (home) send("text/html", this.#homePage(home));
    else if (/^\/(zipcode|city)\//.test(path)) send("text/html", this.#searchPage());
    else if (path.endsWith("autocomplete")) send("application/json", reply({ sections: [{ rows: [city] }] }));
    else if (path === "/photo.gif") send("image/gif", PICTURE);
    else response.writeHead(404).end("Not found");
  }

  #searchPage() {
    const homes = this.homes.map((home) => ({
      ...sharedFacts(home),
      propertyId: home.id,
      url: pathOf(home),
      streetLine: { value: home.street },
      price: { value: home.price },
    }));
    return pageWith({ "/stingray/api/gis?al=1": { homes } }, this.markup);
  }

  #homePage(home) {
    const addressSectionInfo = {
      ...sharedFacts(home),
      streetAddress: { assembledAddress: home.street },
      priceInfo: { amount: home.price, label: "Price" },
      primaryPhotoUrl: `${this.url}/photo.gif`,
    };
    const mainHouseInfo = { marketingRemarks: [{ marketingRemark: "A café-style kitchen." }] };
    const payloads = {
      "/stingray/api/home/details/aboveTheFold": { addressSectionInfo },
      "/stingray/api/home/details/mainHouseInfoPanelInfo": { mainHouseInfo },
    };
    return pageWith(payloads, this.markup);
  }
}
