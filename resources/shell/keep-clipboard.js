// Keeps a page from writing the clipboard or taking the primary selection, also on what it takes for a person's
// action, and tells the window. Run in every frame, blank ones too, before the page's own scripts; the window
// turns the asynchronous clipboard off itself. A text that a script selects would be the primary selection, so
// scripts may move a caret but select nothing; the user still selects by hand.
(() => {
  const window_ = window.webkit?.messageHandlers?.veskClipboard;
  const refuse = () => window_?.postMessage("refused");
  const writes = ["copy", "cut", "selectall"];

  const { execCommand } = Document.prototype;
  Document.prototype.execCommand = function (command, ...rest) {
    if (!writes.includes(String(command).toLowerCase())) return execCommand.call(this, command, ...rest);
    refuse();
    return false;
  };

  for (const { prototype } of [HTMLInputElement, HTMLTextAreaElement]) {
    const { setSelectionRange } = prototype;
    const caretAtEnd = (field) => {
      try {
        setSelectionRange.call(field, field.value.length, field.value.length);
      } catch {
        // Fields of some types have no selection.
      }
    };
    prototype.select = function () {
      refuse();
      caretAtEnd(this);
    };
    prototype.setSelectionRange = function (start, end, ...rest) {
      if (Number(start) !== Number(end)) refuse();
      return setSelectionRange.call(this, end, end, ...rest);
    };
    for (const side of ["selectionStart", "selectionEnd"]) {
      const { get } = Object.getOwnPropertyDescriptor(prototype, side);
      Object.defineProperty(prototype, side, {
        configurable: true,
        get,
        set(offset) {
          setSelectionRange.call(this, offset, offset);
        },
      });
    }
    const { setRangeText } = prototype;
    prototype.setRangeText = function (...args) {
      if (args[3] === "select") {
        refuse();
        args[3] = "end";
      }
      return setRangeText.apply(this, args);
    };
    // A field that a script focuses has all its text selected, unless a caret is in it already.
    const { focus } = HTMLElement.prototype;
    prototype.focus = function (...rest) {
      if (this.selectionStart === 0 && this.selectionEnd === 0) caretAtEnd(this);
      return focus.apply(this, rest);
    };
  }

  // Each in place of what would select: the selection is the primary one as soon as it is made.
  const selection = Selection.prototype;
  const { collapse } = selection;
  const instead = {
    addRange: (range) => range.collapsed,
    selectAllChildren: () => false,
    setBaseAndExtent: (anchor, anchorOffset, focus, focusOffset) =>
      anchor === focus && anchorOffset === focusOffset,
    extend: () => false,
    modify: (alter) => String(alter).toLowerCase() !== "extend",
  };
  for (const [name, harmless] of Object.entries(instead)) {
    const original = selection[name];
    selection[name] = function (...rest) {
      if (harmless(...rest)) return original.apply(this, rest);
      refuse();
      if (name === "setBaseAndExtent") collapse.call(this, rest[2], rest[3]);
    };
  }
})();
