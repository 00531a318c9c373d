// A county's records site on loopback: a search form, its results, and a permit behind a human check.

import { once } from "node:events";
import { createServer } from "node:http";

export const PERMIT_PDF = `%PDF-1.4
1 0 obj <</Type/Catalog/Pages 2 0 R>> endobj
2 0 obj <</Type/Pages/Kids[3 0 R]/Count 1>> endobj
3 0 obj <</Type/Page/Parent 2 0 R/MediaBox[0 0 300 100]/Contents 4 0 R
/Resources<</Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>>>>> endobj
4 0 obj <</Length 50>> stream
BT /F 18 Tf 20 50 Td (Septic permit 1998) Tj ET
endstream endobj
trailer <</Root 1 0 R>>
%%EOF`;

const PAGES = {
  "/": () => `<title>County records</title><h1>County records</h1>
    <form action="/results" target="_blank">
      <label>Record <select name="kind"><option>Deeds<option>Permits</select></label>
      <label>Address <input name="address"></label>
    </form>`,
  "/results": (query) => `<title>Results</title><p>${query.get("kind")} for ${query.get("address")}</p>
    <a href="/parcel" target="_blank">Parcel 7</a> <a href="/permit">Septic permit</a>`,
  "/parcel": () => "<title>Parcel 7</title>Owner: Pat Doe",
  "/permit": () => `<title>Permit</title>Approved for 3 bedrooms. <a href="/permit.pdf">Scan</a>
    <script>fetch("/permit-is-shown")</script>`,
};

// The button is the whole page, so that a click anywhere in the window finds it.
const HUMAN_CHECK = `<title>Just a moment…</title>
  <form method="post"><button style="position: fixed; inset: 0">Verify you are human</button></form>`;

/**
 * Gives its `url` and the paths `seen`. `pages` are further ones, by path: their markup, or a function that
 * answers the request itself. It runs until the test ends.
 */
export async function startCountySite(t, pages = {}) {
  const seen = [];
  const server = createServer((request, response) => {
    const { pathname, searchParams } = new URL(request.url, "http://county");
    seen.push(pathname);
    const send = (status, body, headers) =>
      response.writeHead(status, { "content-type": "text/html; charset=utf-8", ...headers }).end(body);
    const isHuman =
      request.headers.cookie === "human=yes" && request.headers["user-agent"].includes("WebKit");

    if (typeof pages[pathname] === "function") pages[pathname](request, response);
    else if (request.method === "POST")
      send(303, "", { location: pathname, "set-cookie": "human=yes; HttpOnly" });
    else if (pathname.startsWith("/permit") && !isHuman) send(403, HUMAN_CHECK);
    else if (pathname === "/permit.pdf") send(200, PERMIT_PDF, { "content-type": "application/pdf" });
    else send(200, pages[pathname] ?? PAGES[pathname]?.(searchParams));
  });
  await once(server.listen(0, "127.0.0.1"), "listening");
  t.after(() => {
    server.close();
    server.closeAllConnections();
  });
  return { url: `http://127.0.0.1:${server.address().port}`, seen };
}
