// What the browser tests make outside their artefacts: each app's Documents folder with the keychain
// the app keeps beside it, each relay's store, the browser's profile, working folders. Everything is
// registered here as it is made, removed when the test is done with it (the app or relay stopped for
// good), and whatever is still registered goes when the test process ends: normally, on an uncaught
// error, or on SIGINT or SIGTERM. KEEP=1 keeps it all for a look afterwards and says where it is.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

const keep = Boolean(process.env.KEEP) && process.env.KEEP !== '0';
const registered = new Set();

// Registers a folder or file to be removed; answers its path.
export function removeLater(where) {
  registered.add(where);
  return where;
}

// A new folder in the system's temporary folder, its name starting with `prefix`, registered.
export const tempFolder = (prefix) => removeLater(mkdtempSync(path.join(tmpdir(), prefix)));

// Removes the folders and files now (unless KEEP=1) and forgets them.
export function removeNow(...paths) {
  for (const where of paths) {
    registered.delete(where);
    if (!keep) rmSync(where, { recursive: true, force: true });
  }
}

// What the app keeps beside a Documents folder: its keychain and its temporary files.
const beside = (documents) => [`${documents}.keychain`, `${documents}.tmp`];

// A new Documents folder for the app, named after `prefix`, registered with what the app keeps
// beside it.
export function documentsFolder(prefix) {
  const documents = tempFolder(prefix);
  for (const where of beside(documents)) removeLater(where);
  return documents;
}

// Removes a Documents folder and what the app keeps beside it.
export const removeDocuments = (documents) => removeNow(documents, ...beside(documents));

function removeEverything() {
  if (keep && registered.size) console.error(`KEEP: left ${[...registered].join(' ')}`);
  removeNow(...registered);
}

process.on('exit', removeEverything);
for (const signal of ['SIGINT', 'SIGTERM']) {
  // Removes what is left, then ends by the signal as it would have without this handler.
  process.once(signal, () => {
    removeEverything();
    process.kill(process.pid, signal);
  });
}
