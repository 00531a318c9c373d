// Checks the lines that a client sent to an agent against the protocol's own schema, and prints what each was.
//
//     node check-acp-messages.js FILE
import fs from "node:fs";
import Ajv from "ajv/dist/2020.js";

const schemaFile = new URL("../../node_modules/@agentclientprotocol/sdk/schema/schema.json", import.meta.url);
const schema = JSON.parse(fs.readFileSync(schemaFile, "utf8"));
const ajv = new Ajv({ strict: false, validateFormats: false }).addSchema({ $id: "acp", $defs: schema.$defs });

// The schema of a whole message lets any parameters pass, as those of an extension.
function definitionOf({ method, error }) {
  if (!method) return error ? "Error" : "RequestPermissionResponse";
  const fits = (name) => schema.$defs[name]["x-method"] === method && !name.endsWith("Response");
  return Object.keys(schema.$defs).find(fits);
}

for (const line of fs.readFileSync(process.argv[2], "utf8").split("\n").filter(Boolean)) {
  const message = JSON.parse(line);
  const definition = definitionOf(message);
  const valid = ajv.validate(`acp#/$defs/${definition}`, message.params ?? message.result ?? message.error);
  if (!valid || message.jsonrpc !== "2.0") throw new Error(`${ajv.errorsText()}: ${line}`);
  console.log(definition);
}
