// `window.shell`, the page's way to the native side. It runs before the page's own scripts, in the main frame
// only; src/shell/gtk/transport.cpp calls it with the key and is the other end of its messages.

// biome-ignore lint/correctness/noUnusedVariables: the native side appends the call
const installShell = (key) => {
  const PIECE_SIZE = 1 << 20;

  const native = window.webkit.messageHandlers.shell;
  const listeners = new Map();
  // The native side collects one body at a time.
  let lastUpload = Promise.resolve();

  // Half a surrogate pair, as cutting a text can leave, has no form in UTF-8.
  const wellFormed = (value) => String(value).toWellFormed();

  async function send(kind, name = "", body = "") {
    try {
      return JSON.parse(await native.postMessage([key, kind, wellFormed(name), body]));
    } catch (error) {
      throw error.message;
    }
  }

  async function toBytes(data) {
    if (data instanceof Blob) return new Uint8Array(await data.arrayBuffer());
    if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
    return new Uint8Array(data);
  }

  // Messages carry only text. Sent piece by piece, even the largest file never holds up the window.
  async function sendBytes(name, data, headers) {
    const bytes = await toBytes(data);
    await send("begin", bytes.length);
    for (let start = 0; start < bytes.length; start += PIECE_SIZE)
      await send("piece", "", bytes.subarray(start, start + PIECE_SIZE).toBase64());
    return send("bytes", name, JSON.stringify(headers));
  }

  function tellListeners(event, payload) {
    for (const callback of [...(listeners.get(event) ?? [])]) {
      try {
        callback(payload);
      } catch (error) {
        reportError(error);
      }
    }
  }

  const shell = {
    /** Resolves with the command's reply, or rejects with its error text. */
    invoke: async (name, args) => send("json", name, JSON.stringify(args ?? {})),

    /** The same for a command that takes bytes (a typed array, a buffer or a blob) and headers. */
    invokeRaw(name, bytes, headers = {}) {
      const named = Object.entries(headers).map(([header, value]) => [
        header.toLowerCase(),
        wellFormed(value),
      ]);
      const reply = lastUpload.then(() => sendBytes(name, bytes, Object.fromEntries(named)));
      lastUpload = reply.catch(() => {});
      return reply;
    },

    /** Calls back with the payload of every such event, until the function it returns is called. */
    listen(event, callback) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event).add(callback);
      return () => listeners.get(event).delete(callback);
    },

    schemeUrl: (value, scheme) => `${scheme}://localhost/${encodeURIComponent(wellFormed(value))}`,
    openUrl: (url) => send("open", url),
    version: () => send("version"),

    deliver(json) {
      for (const [event, payload] of JSON.parse(json)) tellListeners(event, payload);
    },
  };
  Object.defineProperty(window, "shell", { value: Object.freeze(shell) });
};
