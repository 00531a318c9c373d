// The view preferences, kept in the web view's storage. Storage that fails never stops the page.

const PREFIX = "vesk.";
const FORMER_PREFIX = "quendrix.";

function attempt(use) {
  try {
    return use(localStorage);
  } catch {
    return undefined;
  }
}

export function preference(name, fallback) {
  return attempt((storage) => JSON.parse(storage.getItem(PREFIX + name))) ?? fallback;
}

export function storePreference(name, value) {
  attempt((storage) => storage.setItem(PREFIX + name, JSON.stringify(value)));
}

export function forgetPreference(name) {
  attempt((storage) => storage.removeItem(PREFIX + name));
}

export function moveFormerPreferences() {
  attempt((storage) => {
    for (const former of Object.keys(storage).filter((key) => key.startsWith(FORMER_PREFIX))) {
      const key = PREFIX + former.slice(FORMER_PREFIX.length);
      if (storage.getItem(key) === null) storage.setItem(key, storage.getItem(former));
      storage.removeItem(former);
    }
  });
}
