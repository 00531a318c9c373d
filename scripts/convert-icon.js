// Makes icon.icns and icon.ico from the 512-pixel icon; both formats can hold a PNG as it is.
//
//     node scripts/convert-icon.js ICON.png FOLDER

import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const [icon, folder] = process.argv.slice(2);

function icnsBlock(type, content) {
  const head = Buffer.alloc(8, type);
  head.writeUInt32BE(head.length + content.length, 4);
  return Buffer.concat([head, content]);
}

// A header and one directory entry. A width and height of 0 mean 256, the most that the format has.
function ico(png) {
  const head = Buffer.alloc(22);
  head.writeUInt16LE(1, 2); // an icon, not a cursor
  head.writeUInt16LE(1, 4); // pictures
  head.writeUInt16LE(1, 10); // colour planes
  head.writeUInt16LE(32, 12); // bits per pixel
  head.writeUInt32LE(png.length, 14);
  head.writeUInt32LE(head.length, 18);
  return Buffer.concat([head, png]);
}

mkdirSync(folder, { recursive: true });
const smaller = join(folder, "icon-256.png");
execFileSync("gdk-pixbuf-thumbnailer", ["--size", "256", icon, smaller]);
writeFileSync(join(folder, "icon.ico"), ico(readFileSync(smaller)));
writeFileSync(join(folder, "icon.icns"), icnsBlock("icns", icnsBlock("ic09", readFileSync(icon))));
