// Keeping a home's record, by clicks and keys: tags, topics, posts with files, open items, the Library, notes.

import assert from "node:assert/strict";
import { e2e, eventually } from "./harness/index.js";
import { PICTURE } from "./page/market.js";
import {
  act,
  addByAddress,
  enter,
  field,
  holds,
  isFocused,
  isLoaded,
  noScriptErrors,
  shows,
  startProject,
} from "./page/steps.js";

e2e(
  "keeping a home's record",
  { files: { "sources.json": { sources: [] } } },
  async ({ app, desktop, step }) => {
    const pointer = (...actions) =>
      app.webDriver.post("actions", { actions: [{ type: "pointer", id: "mouse", actions }] });
    const [DOWN, UP] = ["pointerDown", "pointerUp"].map((type) => ({ type, button: 0 }));

    /** Moves to the first and to the last character of an element. */
    const endsOf = (selector) =>
      app.waitFor((selector) => {
        const range = document.createRange();
        document.querySelector(selector).scrollIntoView({ block: "center" });
        range.selectNodeContents(document.querySelector(selector));
        const { left, right, top, height } = range.getBoundingClientRect();
        const ends = [left + 1, right - 1].map((x) => ({
          type: "pointerMove",
          x: x | 0,
          y: (top + height / 2) | 0,
        }));
        // The head grows or shrinks after a scroll, so the place counts only once it has been seen twice.
        const before = window.lastEnds;
        window.lastEnds = JSON.stringify(ends);
        return new Promise((resolve) =>
          requestAnimationFrame(() => resolve(before === window.lastEnds && ends)),
        );
      }, selector);

    async function useSelection(selector, use) {
      const [start, end] = await endsOf(selector);
      await pointer(start, DOWN, end, UP);
      await app.click(`[data-sel=${use}]`);
    }

    /** As the tool server writes: behind the page's back, which notices when its window gets the focus. */
    async function tagFromOutside(tag) {
      const key = await app.evaluate(() => document.querySelector(".page-actions").dataset.key);
      await app.invoke("add_tag", { key, tag });
      await app.evaluate(() => dispatchEvent(new Event("focus")));
    }

    await startProject(app);
    await addByAddress(app, "12 Alder Row");

    await step("stage, role and tags", async () => {
      await act(app, "stage", "Toured");
      await enter(app, field("tag"), "Big Yard");
      await shows(app, ".badges > *", "Toured", "big yard");
      await holds(app, field("tag"), "");
      await isFocused(app, field("tag"));
      await act(app, "role", "Selling");
      await act(app, "stage", "Listed");
      await app.text(".badges", "Listed");
      await act(app, "untag");
      await shows(app, ".badges > *", "Your home", "Listed");
      await act(app, "stage", "Listed");
      await shows(app, ".badges > *", "Your home");
      await act(app, "role", "Buying");
      await shows(app, ".badges > *");
    });

    await step("a starting point fills in what the user has not written", async () => {
      await app.click("#page-nav [data-tab=new]");
      await act(app, "new-topic");
      await shows(app, ".research-error", "Give the topic a name, or pick a starting point.");
      await act(app, "topic-pick", "Inspection");
      await holds(app, "#new-topic-name", "Inspection");
      await app.fill("#new-topic-first", "The **basement** smelled damp.");
      await app.press("Enter", "Enter", ..."Call a roofer.");
      await act(app, "topic-pick", "Showing");
      await holds(app, "#new-topic-name", "Showing");
      await act(app, "new-topic");
      await shows(app, ".topic-head h2, .post-body b", "Showing", "basement");
    });

    await step("a post takes a picked, a pasted and a dropped file", async () => {
      await act(app, "pend-attach");
      await desktop.choose("Attach to this post", desktop.write("disclosure.pdf", "%PDF"));
      await app.text(".pending-files");
      await desktop.focus("Vesk");
      await app.click(field("post:"));
      await desktop.copy(PICTURE, "image/png");
      await desktop.keys("ctrl+v");
      await app.text(".pending-files", "Pasted image");
      await app.drop([desktop.write("deck.png", PICTURE)], () => app.text("#page.dropping"));
      await shows(app, ".pending-files .file-name", "disclosure.pdf", /^Pasted image .*\.png$/, "deck.png");

      await desktop.focus("Vesk");
      await app.click(field("post:"));
      await desktop.copy("From the visit");
      await desktop.keys("ctrl+v");
      await holds(app, field("post:"), "From the visit");
      await app.press("Control+Enter", "Control+Enter");
      await shows(app, ".topic-counts, .pending-files", "2 posts · 3 files and links");
      await app.click(".post-file");
      await eventually(() => desktop.opened().at(-1)?.endsWith("/disclosure.pdf"));
    });

    await step("the viewer steps through a post's pictures", async () => {
      await app.click(".post-image", "deck.png");
      await shows(app, "#image-name, #image-pos", "deck.png", "2 of 2");
      await isLoaded(app, "#image-full");
      await app.click("#image-prev");
      await shows(app, "#image-pos", "1 of 2");
      await app.press("ArrowRight");
      await shows(app, "#image-pos", "2 of 2");
      await app.press("Escape");
      await shows(app, "#image-view, #page-head h2", "12 Alder Row");
    });

    await step("a selected passage becomes a concern, a to-do or a quote", async () => {
      // As a triple click leaves it: from the last paragraph to the start of the next post.
      await endsOf(".post-body p + p");
      await app.evaluate(() => {
        const last = document.querySelector(".post-body p + p");
        getSelection().setBaseAndExtent(last, 0, document.querySelector(".post + .post"), 0);
      });
      await app.press("Shift+Alt");
      await app.click("[data-sel=todo]");
      await shows(app, ".item-text", "Call a roofer.");
      await useSelection(".post-body p", "concern");
      await shows(app, ".raised li", "MEDIUM The basement smelled damp.", "TO-DO Call a roofer.");
      await useSelection(".post-body p + p", "quote");
      await holds(app, field("post:"), "> Call a roofer.\n\n");
      await isFocused(app, field("post:"));
    });

    await step("a draft, its caret and a click survive a redraw", async () => {
      await app.fill(field("post:"), "ac");
      await app.press("ArrowLeft");
      await tagFromOutside("one");
      await app.text(".badges", "one");
      await app.press("b");
      await holds(app, field("post:"), "abc");

      await pointer((await endsOf("[data-act=post]"))[0], DOWN);
      await tagFromOutside("two");
      await app.invoke("projects");
      await pointer(UP);
      await app.text(".post-body", "abc");
      await app.text(".badges", "two");
    });

    await step("deleting asks again after any other action", async () => {
      const remove = (label) => app.click(".post:last-child [data-act=delnote]", label);
      await remove("×");
      await app.text(".confirming", "Delete?");
      await act(app, "topic-rename");
      await isFocused(app, field("rename"));
      await app.press(..."Visit", "Enter");
      await shows(app, ".topic-head h2, .confirming", "Visit");
      await remove("×");
      await remove("Delete?");
      await shows(app, ".topic-counts", /^2 posts/);
    });

    await step("the Overview settles concerns and open items", async () => {
      await app.click("[data-tab=overview]");
      await act(app, "f-dismiss");
      await shows(
        app,
        "#sec-findings :is(p, button)",
        "No concerns found.",
        "1 more (minor, facts, dismissed)",
      );
      await app.type(field("question"), "How old is the roof?");
      await enter(app, field("who"), "seller");
      await shows(app, "#sec-items .group-title", /^(You|Seller) 1$/, /^(You|Seller) 1$/);
      await act(app, "answering");
      await enter(app, field("answer"), "From 2009");
      await app.gone(field("answer"));
      await act(app, "todo-done");
      await act(app, "toggle-settled", "2 answered or done");
      await shows(app, ".answer", "→ From 2009");
    });

    await step("the Library lists, filters and takes files and links", async () => {
      await app.click("[data-tab=library]");
      await enter(app, field("url"), "county.test");
      await shows(app, ".research-error", /^link must start with http/);
      await holds(app, field("url"), "county.test");
      await enter(app, field("url"), "https://county.test/plat");
      await shows(app, ".chip-filter, .research-error", "All", "Visit", "No topic");
      await act(app, "lib-filter", "Visit");
      await app.text(".attach-line", "into Visit");
      await app.drop([desktop.write("survey.pdf", "%PDF")]);
      await app.type(field("libq"), "SURVEY");
      await shows(app, ".library tbody tr", /^PDF survey.pdf Visit .* 4 bytes ×$/);
      await act(app, "delfile");
      await act(app, "delfile", "Remove?");
      await shows(app, ".library-empty", "Nothing matches.");
    });

    await step("Markdown goes to the real clipboard", async () => {
      await desktop.focus("Vesk");
      await app.click(".copy-menu summary");
      await act(app, "export", "All research");
      await eventually(async () => /12 Alder Row.*The \*\*basement\*\*/s.test(await desktop.clipboardText()));
      await shows(app, ".copy-menu summary, .copy-menu[open]", "Copy as Markdown");
    });

    await step("the project has notes of its own", async () => {
      await app.click("[data-nav=back]");
      await app.click("#views .tab", "Notes");
      await app.text(".notes-intro", "the buyer is looking for");
      await enter(app, field("topicname"), "Criteria");
      await app.type(field("post:"), "Three bedrooms");
      await act(app, "post");
      await enter(app, field("topicname"), "Lender");
      await shows(app, ".topic-head h2, .posts", "Lender", "No posts yet.");
      await act(app, "topic-delete");
      await act(app, "topic-delete", "Delete this topic?");
      await shows(app, ".notes-nav .nav-topic, .post-body", "Criteria", "Three bedrooms");
      assert.equal((await app.invoke("projects"))[0].homes, 1);
    });

    await step("a picture that takes a removed one's id is shown as itself", async () => {
      const dot = Buffer.from("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7", "base64");
      for (const [name, bytes, width] of [
        ["plan.png", PICTURE, 512],
        ["dot.gif", dot, 1],
      ]) {
        await app.drop([desktop.write(name, bytes)]);
        await app.text(".pending-files", name);
        await act(app, "post");
        await app.waitFor(
          (width) => document.querySelector(".post-image img")?.naturalWidth === width,
          width,
        );
        const id = await app.evaluate(() => Number(document.querySelector(".post-image").dataset.id));
        await app.invoke("remove_file", { id });
      }
    });

    await noScriptErrors(app);
  },
);
