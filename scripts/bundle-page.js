// Writes the files of the page, as the executable embeds them, into a folder:
//   node scripts/bundle-page.js OUT_DIR

import { copyFile, mkdir } from "node:fs/promises";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "esbuild";

const root = fileURLToPath(new URL("..", import.meta.url));

const BUNDLED = { app: "ui/src/main.js", style: "ui/styles/main.css" };
const COPIED = {
  "index.html": "ui/index.html",
  "vendor/leaflet/leaflet.js": "node_modules/leaflet/dist/leaflet.js",
  "vendor/leaflet/leaflet.css": "node_modules/leaflet/dist/leaflet.css",
  "vendor/leaflet/LICENSE": "node_modules/leaflet/LICENSE",
};

if (process.argv.length !== 3) {
  console.error("usage: node scripts/bundle-page.js OUT_DIR");
  process.exit(2);
}
const folder = resolve(process.argv[2]);

await build({
  absWorkingDir: root,
  entryPoints: BUNDLED,
  outdir: folder,
  bundle: true,
  minify: true,
  target: "safari16",
  logLevel: "warning",
});

for (const [name, source] of Object.entries(COPIED)) {
  await mkdir(dirname(join(folder, name)), { recursive: true });
  await copyFile(join(root, source), join(folder, name));
}
