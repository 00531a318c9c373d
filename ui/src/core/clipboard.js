// Putting text on the clipboard.

// How long a copy button tells what happened before it reads as before.
export const COPY_NOTICE_MS = 1500;

function copyThroughSelection(text) {
  const focused = document.activeElement;
  const area = Object.assign(document.createElement("textarea"), { className: "off-screen", value: text });
  // Outside an open dialog nothing can be selected.
  (document.querySelector("dialog[open]") ?? document.body).append(area);
  area.select();
  const copied = document.execCommand("copy");
  area.remove();
  focused?.focus({ preventScroll: true });
  return copied;
}

export async function copyText(text) {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return copyThroughSelection(text);
  }
}

export const copyNotice = (copied) => (copied ? "Copied ✓" : "Copy failed");
