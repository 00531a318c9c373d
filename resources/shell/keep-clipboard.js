// Keeps a page from writing the clipboard, also on what it takes for a person's action, and tells the window.
// Run in every frame before the page's own scripts; the window turns the asynchronous clipboard off itself.
(() => {
  const window_ = window.webkit?.messageHandlers?.veskClipboard;
  const { execCommand } = Document.prototype;
  const writes = ["copy", "cut"];
  Document.prototype.execCommand = function (command, ...rest) {
    if (!writes.includes(String(command).toLowerCase())) return execCommand.call(this, command, ...rest);
    window_?.postMessage("refused");
    return false;
  };
})();
