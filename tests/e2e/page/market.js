// The outside world of the page's tests, on loopback: listing sources, the listing site, photos and map tiles.

import { readFileSync } from "node:fs";
import { createServer } from "node:http";

export const PICTURE = readFileSync(new URL("../../../resources/icons/icon.png", import.meta.url));

export function listing(address, fields = {}) {
  return {
    id: address,
    address,
    city: "Evergreen",
    state: "CO",
    zip: "80439",
    status: "for_sale",
    ...fields,
  };
}

function sitePage({ address, city, state, zip, price }) {
  const addressSectionInfo = {
    streetAddress: { assembledAddress: address },
    status: { displayValue: "Active" },
    searchStatus: 1,
    priceInfo: { amount: price, label: "Price" },
    ...{ city, state, zip },
  };
  const text = `{}&&${JSON.stringify({ resultCode: 0, payload: { addressSectionInfo } })}`;
  const dataCache = { "/stingray/api/home/details/aboveTheFold": { res: { text } } };
  const context = JSON.stringify({ "ReactServerAgent.cache": { dataCache } });
  return `<script>var __reactServerState = {}; __reactServerState.InitialContext = ${context};</script>`;
}

class Market {
  /** By source id: its reply to a search. A source without one fails. */
  replies = {};
  /** The listing that the listing site shows at `homeLink`. */
  siteHome;
  /** The paths asked for so far. */
  requests = [];

  #server = createServer((request, response) => {
    this.requests.push(request.url);
    const [type, body] = this.#answer(request.url);
    request.resume();
    response.writeHead(body ? 200 : 503, { "Content-Type": type, Connection: "close" }).end(body);
  });

  async listen() {
    await new Promise((resolve) => this.#server.listen(0, "127.0.0.1", resolve).unref());
    this.address = `http://127.0.0.1:${this.#server.address().port}`;
    this.homeLink = `${this.address}/CO/Evergreen/A-Street-80439/home/7`;
    return this;
  }

  /** Entries for sources.json. */
  source(id, name) {
    return { id, name, backend: "http", url: `${this.address}/search/${id}` };
  }

  get site() {
    return { id: "redfin", name: "Redfin", backend: "redfin", base_url: this.address };
  }

  #answer(path) {
    const [, kind, id] = path.split("/");
    if (kind === "search") return ["application/json", JSON.stringify(this.replies[id])];
    if (kind === "CO") return ["text/html", sitePage(this.siteHome)];
    return ["image/png", PICTURE];
  }
}

export const openMarket = () => new Market().listen();
