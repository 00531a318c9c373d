import assert from "node:assert/strict";
import { test } from "node:test";
import { factsOf } from "../../ui/src/home/facts.js";
import { pageStats } from "../../ui/src/home/head.js";
import { importedText } from "../../ui/src/settings/bundle-texts.js";
import { withoutExitStatus } from "../../ui/src/settings/source-setup.js";
import {
  day,
  fileFormat,
  fileSize,
  homeAddress,
  money,
  num,
  shorten,
  titleCase,
} from "../../ui/src/text/format.js";
import { attribute, html } from "../../ui/src/text/html.js";
import { textOf } from "./fixtures.js";

test("the template escapes everything but markup, at any depth", () => {
  const hostile = `"'><b>&`;
  const escaped = "&quot;&#39;&gt;&lt;b&gt;&amp;";
  const markup = html`<p ${attribute("title", hostile)}>${[hostile, [html`<i>${0}</i>`, null, false]]}</p>`;
  assert.equal(String(markup), `<p title="${escaped}">${escaped}<i>0</i></p>`);
  assert.equal(String(html`${{ text: "<b>" }}`), "[object Object]");
});

test("numbers are grouped as the en-US formatter groups them", () => {
  const formatter = new Intl.NumberFormat("en-US");
  const values = [
    0,
    -0,
    7,
    999,
    1000,
    -1000,
    12_345,
    999_999,
    1_000_000,
    -987_654_321,
    2 ** 53 - 1,
    2 ** 53,
    1.5,
    -0.25,
    1e21,
  ];
  for (const value of values) assert.equal(num(value), formatter.format(value), `${value}`);
  assert.equal(money(1_250_000), "$1,250,000");
  assert.equal(num(null), "—");
});

test("formats", () => {
  const cases = [
    [fileSize(1023), "1023 bytes"],
    [fileSize(1025), "2 KB"],
    [fileSize(1048576), "1.0 MB"],
    [["a.JPEG", "a.pdf", "a.backup", "a"].map(fileFormat).join(), "IMAGE,PDF,FILE,FILE"],
    [homeAddress({ address: "1 Elm St", unit: "4B" }), "1 Elm St #4B"],
    [homeAddress({ address: "1 Elm St", unit: "Apt 4" }), "1 Elm St Apt 4"],
    [homeAddress({ unit: "4" }), "(no address)"],
    [titleCase("under_contract"), "Under Contract"],
    [shorten("abc de", 5), "abc…"],
    [shorten("🏠🏠🏠", 3), "🏠🏠🏠"],
    [shorten("🏠🏠🏠", 2), "🏠…"],
    [day(9e18), "—"],
  ];
  for (const [actual, expected] of cases) assert.equal(actual, expected);
});

test("a lot is told in acres from one acre up", () => {
  const stats = (listing) => textOf(pageStats({ listing, offers: [] }));
  assert.equal(stats({ lot_sqft: 43560 }), "1.00 acres");
  assert.equal(stats({ lot_sqft: 43559, hoa_monthly: 0 }), "43,559 sqft lot");
});

test("facts keep their order and leave out what is empty or shown elsewhere", () => {
  const details = { remarks: "x", year: 2024, rooms: ["den", 2], taxes: { by_year: { 2024: 1 } }, none: [] };
  const listing = {
    view: "lake_front",
    price: 5,
    latitude: 1.5,
    tax_annual: 4200,
    beds: 0,
    broker: "",
    details,
  };
  assert.deepEqual(factsOf(listing), [
    ["beds", "0"],
    ["tax annual", "$4,200"],
    ["latitude", "1.50000"],
    ["view", "lake front"],
    ["year", "2024"],
    ["rooms", "den, 2"],
    ["taxes", 'by year: {"2024":1}'],
  ]);
});

test("an import tells what it added", () => {
  const added = { tracked: 1, findings: 2, notes: 0, links: 0, files: 0, saved_searches: 0 };
  assert.match(
    importedText({ added, backup: "~/b" }),
    /^Added 1 tracked home, 2 findings, 0 notes, 0 questions, 0 links, 0 files, and 0 saved searches\. A backup/,
  );
  assert.match(importedText({ added: { notes: 0 }, backup: "~/b" }), /^Nothing new to add: .* is in ~\/b\./);
  const left_out = ["a/b (its name would lead out of its folder)", "deed.pdf (the file doesn't hold it)"];
  assert.match(
    importedText({ added: { files: 0, left_out }, backup: "~/b" }),
    /^Added .*, 0 files, .*\. Couldn't take 2 files: a\/b \(its name would lead out of its folder\); deed\.pdf \(the file doesn't hold it\)\. A backup/,
  );
});

test("a failed set-up step shows the program's own words when it had any", () => {
  assert.equal(withoutExitStatus("`mls` exited with exit status: 2: bad key: abc"), "bad key: abc");
  assert.equal(withoutExitStatus("`mls` exited with signal: 9 (SIGKILL): out of memory"), "out of memory");
  assert.equal(withoutExitStatus("`mls` exited with exit status: 2"), "`mls` exited with exit status: 2");
});
