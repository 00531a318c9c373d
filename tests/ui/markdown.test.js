import assert from "node:assert/strict";
import { test } from "node:test";
import { markdownLite } from "../../ui/src/text/markdown.js";

const rendered = (text) => String(markdownLite(text));
const link = (url, label = url) => `<a href="#" data-url="${url}" title="${url}">${label}</a>`;

test("blocks", () => {
  const cases = [
    ["one\r\n two \r\rthree", "<p>one<br>two</p><p>three</p>"],
    ["### Roof\ntext\n####### no", '<div class="md-h">Roof</div><p>text<br>####### no</p>'],
    ["a\n* * *\nb", "<p>a</p><hr><p>b</p>"],
    ["1. a\n2) b\n- c\nd", "<ol><li>a</li><li>b</li></ol><ul><li>c</li></ul><p>d</p>"],
    ["- a\n  - b\n      1. c\n• d", "<ul><li>a<ol><li>b</li><li>c</li></ol></li><li>d</li></ul>"],
    ["> a\n> > b\nc", "<blockquote><p>a</p><blockquote><p>b</p></blockquote></blockquote><p>c</p>"],
    ["```js\n**a** <b> \n\n~~~\nb", "<pre><code>**a** &lt;b&gt; \n</code></pre><p>b</p>"],
    ["a\n```\n# open", "<p>a</p><pre><code># open</code></pre>"],
    ["|---|", ""],
  ];
  for (const [text, markup] of cases) assert.equal(rendered(text), markup, text);
});

test("tasks show their mark, and only top-level ones lose their bullet", () => {
  const markup = rendered("- [x] paid\n  - [ ] filed");
  assert.match(
    markup,
    /^<ul><li class="task"><span class="md-check done"[^>]*"done"><\/span>paid<ul><li><span/,
  );
  assert.match(markup, /class="md-check"[^>]*"to do"><\/span>filed/);
});

test("a table has a head only over a separator, and severity words become labels", () => {
  assert.match(rendered("| A | B |\n|:--|--|\n| **High** | higher |"), /<thead><tr><th>A<\/th><th>B<\/th>/);
  assert.match(rendered("| **High** | higher |"), /<table><tbody><tr><td><span class="sev sev-high">High</);
});

test("inline formatting", () => {
  const cases = [
    ["**a** __b__ *c*, ~~d~~", "<b>a</b> <b>b</b> <i>c</i>, <s>d</s>"],
    ["2*3*4 and * not *", "2*3*4 and * not *"],
    ["a *b *c* d (*e* f*)", "a *b <i>c</i> d (<i>e</i> f*)"],
    ["`**a** https://a.test` b", "<code>**a** https://a.test</code> b"],
    ["See https://a.test/x?y=1&z.", `See ${link("https://a.test/x?y=1&amp;z")}.`],
    ["(https://a.test/it's')", `(${link("https://a.test/it&#39;s&#39;")})`],
    ["[the **plat** `7`](http://a.test)", link("http://a.test", "the <b>plat</b> <code>7</code>")],
    ["**see https://a.test**", `<b>see ${link("https://a.test")}</b>`],
    ["[a](javascript:alert(1))", "[a](javascript:alert(1))"],
    ["<img src=x onerror=alert(1)> <0>", "&lt;img src=x onerror=alert(1)&gt; &lt;0&gt;"],
  ];
  for (const [text, markup] of cases) assert.equal(rendered(text), `<p>${markup}</p>`, text);
});

test("no later step reaches into a link", () => {
  const urls = ["http://a.test/(http://b/onmouseover=alert`1", "http://a.test/__a__/~~b~~/**c**/d"];
  for (const url of urls) {
    assert.equal(rendered(`[x](${url})`), `<p>${link(url, "x")}</p>`);
    assert.equal(rendered(url), `<p>${link(url)}</p>`);
  }
  assert.equal(rendered("http://a.test/`b`"), `<p>${link("http://a.test/")}<code>b</code></p>`);
});

test("thousands of quote marks neither overflow the stack nor lose the text", () => {
  assert.match(rendered(`${">".repeat(100_000)} deep`), /&gt; deep<\/p>(<\/blockquote>){16}$/);
});
