// brivane-sync on loopback for the browser tests: the relay of Family Sync, and the service that
// answers the app's exchange-rate look-ups and the bank directory.
import { spawn } from 'node:child_process';
import { existsSync, writeFileSync } from 'node:fs';
import path from 'node:path';

import { journeyTimeout } from './browser.mjs';
import { removeNow, tempFolder } from './leftovers.mjs';

export const relayProgram = process.env.BRIVANE_SYNC_PROGRAM;

export function requireRelay() {
  if (!relayProgram || !existsSync(relayProgram)) {
    console.error('BRIVANE_SYNC_PROGRAM must name brivane-sync');
    process.exit(1);
  }
}

// Starts brivane-sync with `args` (and `env` added to this process's) and resolves with the child and
// the address it prints.
function spawnRelay(args, env = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(relayProgram, args, { stdio: ['ignore', 'pipe', 'inherit'], env: { ...process.env, ...env } });
    let out = '';
    const timer = setTimeout(() => { child.kill('SIGTERM'); reject(new Error('brivane-sync printed no address')); },
      journeyTimeout());
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = out.match(/listening on (https?:\/\/127\.0\.0\.1:\d+)/);
      if (!m) return;
      clearTimeout(timer);
      resolve({ child, url: m[1] });
    });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`brivane-sync exited with ${code}`)); });
  });
}

const ended = (child) => new Promise((done) => {
  if (child.exitCode !== null || child.signalCode !== null) { done(); return; }
  child.on('exit', () => done());
  child.kill('SIGTERM');
});

// Starts brivane-sync on a port the system picks, its store in a new folder, removed once it has
// stopped. Options: `rates` (lines "FROM TO RATE"), `siteData` (a folder), `cert` and `key` (PEM
// files: HTTPS). Resolves with { url, child, env, stop, restart }, where `env` points the app's
// services at it and `restart(env)` stops it and starts it again on the same port and store, with
// `env` (its settings, such as BRIVANE_MINIMUM_APP_VERSION) added.
export async function startRelay({ rates, siteData, cert, key } = {}) {
  const data = tempFolder('brivane-relay-');
  const args = ['--data', data];
  if (rates) {
    writeFileSync(path.join(data, 'rates.txt'), rates);
    args.push('--rates', path.join(data, 'rates.txt'));
  }
  if (siteData) args.push('--site-data', siteData);
  if (cert) args.push('--cert', cert, '--key', key);
  const first = await spawnRelay([...args, '--port', '0']);
  const { url } = first;
  const relay = {
    url, child: first.child, data,
    env: { BRIVANE_SYNC_URL: url, BRIVANE_SIGNAL_URL: `${url}/signal/v1`, BRIVANE_EXCHANGE_RATE_URL: url },
    stop: async () => { await ended(relay.child); removeNow(data); },
    restart: async (env = {}) => {
      await ended(relay.child);
      const port = url.slice(url.lastIndexOf(':') + 1);
      // The port of a relay just stopped may take a moment to be free again.
      for (let attempt = 0; ; ++attempt) {
        try {
          relay.child = (await spawnRelay([...args, '--port', port], env)).child;
          return;
        } catch (err) {
          if (attempt >= 50) throw err;
          await new Promise((r) => setTimeout(r, 100));
        }
      }
    },
  };
  return relay;
}
