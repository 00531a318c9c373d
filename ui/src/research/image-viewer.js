// The dialog that shows a post's pictures at full size.

import { $, closeOnBackdrop, on, setText, show } from "../core/dom.js";
import { attachmentSrc, invokeQuietly } from "../core/shell.js";
import { isImage } from "../text/format.js";
import { researchOf } from "./record.js";

const STEPS = new Map([
  ["ArrowLeft", -1],
  ["ArrowRight", 1],
]);

let images = [];
let position = 0;

function showImage(index) {
  if (!images[index]) return;
  position = index;
  const { name } = images[index];
  Object.assign($("#image-full"), { src: attachmentSrc(images[index]), alt: name });
  setText("#image-name", name);
  setText("#image-pos", images.length > 1 ? `${index + 1} of ${images.length}` : "");
  for (const [button, by] of Object.entries({ "#image-prev": -1, "#image-next": 1 })) {
    show(button, images.length > 1);
    // A disabled button that keeps the focus would swallow the arrow keys.
    if (!images[index + by] && $(button).matches(":focus")) $(".image-stage").focus();
    $(button).disabled = !images[index + by];
  }
}

export function viewImage(key, postId, fileId) {
  images = researchOf(key).files.filter((file) => file.note_id === postId && isImage(file.name));
  const clicked = images.findIndex((file) => file.id === fileId);
  showImage(Math.max(0, clicked));
  $("#image-view").showModal();
}

export function startImageViewer() {
  on("#image-prev", "click", () => showImage(position - 1));
  on("#image-next", "click", () => showImage(position + 1));
  on("#image-view", "keydown", ({ key }) => STEPS.has(key) && showImage(position + STEPS.get(key)));
  on("#image-open", "click", () => invokeQuietly("open_file", { id: images[position].id }));
  on("#image-close", "click", () => $("#image-view").close());
  closeOnBackdrop($("#image-view"));
}
