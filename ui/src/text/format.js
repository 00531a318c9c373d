// Numbers, times, words and file names as the user reads them.

const MISSING = "—";
const KILOBYTE = 1024;
const MEGABYTE = 1024 * 1024;
const IMAGE_EXTENSIONS = ["jpg", "jpeg", "png", "gif", "webp", "heic", "avif", "tif", "tiff"];

// A formatter is slow to make and quick to use, so each is made once, when first needed.
function formatter(make) {
  let made;
  return (value) => {
    made ??= make();
    return made.format(value);
  };
}

const numberFormat = formatter(() => new Intl.NumberFormat("en-US"));

// The first formatter takes milliseconds to make, which the first screen of the list would wait for; whole
// numbers, nearly all there are, are grouped by hand as it groups them.
function grouped(value) {
  if (!Number.isSafeInteger(value) || Object.is(value, -0)) return numberFormat(value);
  const digits = String(Math.abs(value)).replace(/\B(?=(\d{3})+$)/g, ",");
  return value < 0 ? `-${digits}` : digits;
}
const localDate = formatter(() => new Intl.DateTimeFormat());
const localTime = formatter(() => new Intl.DateTimeFormat([], { dateStyle: "medium", timeStyle: "short" }));

// An imported bundle can hold a time that no calendar has.
function calendar(format, seconds) {
  const date = new Date(seconds * 1000);
  return Number.isNaN(date.getTime()) ? MISSING : format(date);
}

export const num = (value) => (value == null ? MISSING : grouped(value));
export const money = (value) => (value == null ? MISSING : `$${grouped(value)}`);
export const miles = (value) => (value == null ? MISSING : `${Math.round(value)} mi`);
export const day = (seconds) => calendar(localDate, seconds);
export const when = (seconds) => calendar(localTime, seconds);
export const millions = (bytes) => (bytes / 1e6).toFixed(1);

export const words = (text) => String(text ?? "").replaceAll("_", " ");
export const titleCase = (text) => words(text).replace(/(^|\s)\S/gu, (start) => start.toUpperCase());
export const oneLine = (text) => text.replace(/\s+/g, " ").trim();
export const sameName = (one, other) => one.toLowerCase() === other?.toLowerCase();
export const isWebAddress = (text) => /^https?:\/\//i.test(text);
export const joinPresent = (parts, separator) => parts.filter(Boolean).join(separator);

export function counted(count, one, many = `${one}s`) {
  return `${count} ${count === 1 ? one : many}`;
}

// Cuts count whole characters: half an emoji is not text that a command accepts.
export const firstCharacters = (text, count) => [...text].slice(0, count).join("");
export const lastCharacters = (text, count) => [...text].slice(-count).join("");

export function shorten(text, limit) {
  return [...text].length <= limit ? text : `${firstCharacters(text, limit - 1).trimEnd()}…`;
}

export function fileSize(bytes) {
  if (bytes >= MEGABYTE) return `${(bytes / MEGABYTE).toFixed(1)} MB`;
  if (bytes >= KILOBYTE) return `${Math.ceil(bytes / KILOBYTE)} KB`;
  return `${bytes} bytes`;
}

export function fileFormat(name) {
  const extension = /\.([a-z0-9]{1,5})$/i.exec(name)?.[1];
  if (!extension) return "FILE";
  return IMAGE_EXTENSIONS.includes(extension.toLowerCase()) ? "IMAGE" : extension.toUpperCase();
}

export const isImage = (name) => fileFormat(name) === "IMAGE" || /\.svg$/i.test(name);

export function homeAddress({ address, unit, title }) {
  if (!address) return title || "(no address)";
  if (!unit) return address;
  return /^[#a-z]/i.test(unit) ? `${address} ${unit}` : `${address} #${unit}`;
}

export function homePlace({ city, state, zip }) {
  return joinPresent([city, joinPresent([state, zip], " ")], ", ");
}
