// brivane-sync on loopback for the browser tests: the relay of Family Sync, and the service that
// answers the app's exchange-rate look-ups and the bank directory.
import { spawn } from 'node:child_process';
import { existsSync, writeFileSync } from 'node:fs';
import path from 'node:path';

import { removeNow, tempFolder } from './leftovers.mjs';

export const relayProgram = process.env.BRIVANE_SYNC_PROGRAM;

export function requireRelay() {
  if (!relayProgram || !existsSync(relayProgram)) {
    console.error('BRIVANE_SYNC_PROGRAM must name brivane-sync');
    process.exit(1);
  }
}

// Starts brivane-sync on a port the system picks, its store in a new folder, removed once it has
// stopped. Options: `rates` (lines "FROM TO RATE"), `siteData` (a folder), `cert` and `key` (PEM
// files: HTTPS). Resolves with { url, child, env, stop }, where `env` points the app's services at it.
export function startRelay({ rates, siteData, cert, key } = {}) {
  const data = tempFolder('brivane-relay-');
  const args = ['--data', data, '--port', '0'];
  if (rates) {
    writeFileSync(path.join(data, 'rates.txt'), rates);
    args.push('--rates', path.join(data, 'rates.txt'));
  }
  if (siteData) args.push('--site-data', siteData);
  if (cert) args.push('--cert', cert, '--key', key);
  return new Promise((resolve, reject) => {
    const child = spawn(relayProgram, args, { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    const timer = setTimeout(() => { child.kill('SIGTERM'); reject(new Error('brivane-sync printed no address')); }, 15000);
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = out.match(/listening on (https?:\/\/127\.0\.0\.1:\d+)/);
      if (!m) return;
      clearTimeout(timer);
      const url = m[1];
      resolve({
        url, child, data,
        env: { BRIVANE_SYNC_URL: url, BRIVANE_SIGNAL_URL: `${url}/signal/v1`, BRIVANE_EXCHANGE_RATE_URL: url },
        stop: () => new Promise((done) => {
          const removed = () => { removeNow(data); done(); };
          if (child.exitCode !== null) { removed(); return; }
          child.on('exit', removed);
          child.kill('SIGTERM');
        }),
      });
    });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`brivane-sync exited with ${code}`)); });
  });
}
