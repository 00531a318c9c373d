// Puts a program into a folder as a signed update package, beside the manifest that offers it.
//
//     node scripts/sign-update.js PROGRAM VERSION SECRET_KEY ADDRESS FOLDER [NOTES.md]
//
// ADDRESS is where the folder will be served.

import { execFileSync } from "node:child_process";
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const [program, version, secretKey, address, folder, notes] = process.argv.slice(2);
const name = `vesk-app-${version}`;
const file = join(folder, name);

mkdirSync(folder, { recursive: true });
copyFileSync(program, file);
// The updater installs a package only under the version that its trusted comment names.
execFileSync("minisign", ["-S", "-s", secretKey, "-m", file, "-t", `vesk ${version}`], { stdio: "inherit" });

const manifest = {
  version,
  notes: notes ? readFileSync(notes, "utf8") : null,
  url: `${address}/${name}`,
  signature: readFileSync(`${file}.minisig`, "utf8"),
};
writeFileSync(join(folder, "latest.json"), `${JSON.stringify(manifest, null, 2)}\n`);
