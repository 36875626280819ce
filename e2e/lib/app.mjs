// The real brivane in browser tests: start it on a Documents folder as one device kind, stop it, and
// prepare a fresh ledger with SQL run through sqlcipher before the test starts it again.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import assert from 'node:assert/strict';

import {
  SKIP, artifacts, journeyTimeout, newDevicePage, startServing, stopServing, waitForNewLedger,
} from './browser.mjs';
import { documentsFolder, removeDocuments, removeLater, tempFolder } from './leftovers.mjs';

export { documentsFolder, removeDocuments };

export const brivane = process.env.BRIVANE_PROGRAM;
export const sqlcipher = process.env.BRIVANE_SQLCIPHER || '/usr/bin/sqlcipher';

// Exits with the skip code without sqlcipher, and fails without the program.
export function requireApp() {
  if (!existsSync(sqlcipher)) {
    console.log(`skipped: no sqlcipher at ${sqlcipher}`);
    process.exit(SKIP);
  }
  if (!brivane || !existsSync(brivane)) {
    console.error('BRIVANE_PROGRAM must name the brivane program');
    process.exit(1);
  }
}

// The desktop's URL opener, which the app starts for mail links: a stand-in that opens nothing,
// first on the PATH of the apps the tests start.
const standIns = tempFolder('brivane-desktop-');
writeFileSync(path.join(standIns, 'xdg-open'), '#!/bin/sh\nexit 0\n', { mode: 0o755 });

// An address on loopback that this test holds and that takes no request: every connection is
// reset as it comes, so a look-up fails at once. No other program answers there (a fixed port such
// as the relay's default may be another program's), and no other test shares it.
const nowhere = net.createServer({ pauseOnConnect: true }, (socket) => socket.resetAndDestroy());
await new Promise((resolve, reject) => {
  nowhere.once('error', reject);
  nowhere.listen(0, '127.0.0.1', resolve);
});
nowhere.unref();
const nowhereUrl = `http://127.0.0.1:${nowhere.address().port}`;

// Services the app would reach on the network, pointed at that address: nothing leaves the machine
// and nothing of another program is asked; no settings file of the machine applies; and the
// desktop's opener stands in.
export const offline = {
  PATH: `${standIns}:${process.env.PATH}`,
  BRIVANE_CONFIG: path.join(standIns, 'none.conf'),
  BRIVANE_EXCHANGE_RATE_URL: nowhereUrl,
  BRIVANE_SYNC_URL: nowhereUrl,
  BRIVANE_SIGNAL_URL: `${nowhereUrl}/signal/v1`,
  BRIVANE_SITE_DATA_URL: `${nowhereUrl}/siteData`,
  BRIVANE_SUPPORT_SERVICE_URL: nowhereUrl,
  BRIVANE_WIFI_ADDRESS: '127.0.0.1',
};

// What the app keeps beside its Documents folder, whoever made the folder: its keychain, and its
// temporary files (those of the browser it prints with among them), in a folder given as its TMPDIR.
// They go with removeDocuments, or when the test process ends at the latest.
function besideDocuments(documents) {
  removeLater(`${path.resolve(documents)}.keychain`);
  const temporary = removeLater(`${path.resolve(documents)}.tmp`);
  mkdirSync(temporary, { recursive: true, mode: 0o700 });
  return { TMPDIR: temporary };
}

// Starts brivane on `documents` as `device`, offline, with `env` added, and resolves once it
// prints its address (startServing's answer).
export function startApp(documents, device, env = {}) {
  const beside = besideDocuments(documents);
  return startServing(brivane, ['--documents', documents, '--device', device],
    { env: { ...offline, ...beside, ...env } });
}

// Starts brivane on `documents` as `device` and resolves once it prints its address. Options:
// `clock` the local time it starts at ("yyyy-MM-dd HH:mm:ss"), `env` added to the offline settings,
// `args` added to its command line. The answer: `url`, the process (`child`), `log()` (what it
// wrote to standard error and output), `exited` (a promise of its exit code), `driver(command)`
// (a command of its test driver, answered as an object), `setClock(time)` and `stop()`.
export function launchApp(documents, device, { clock, env = {}, args = [], timeoutMs = journeyTimeout() } = {}) {
  const beside = besideDocuments(documents);
  const argv = ['--documents', documents, '--device', device, '--driver', ...args];
  if (clock) argv.push('--clock', clock);
  const child = spawn(brivane, argv, { stdio: ['pipe', 'pipe', 'pipe'], env: { ...process.env, ...offline, ...beside, ...env } });
  let log = '';
  let out = '';
  const replies = [];
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve(code ?? signal)));
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (chunk) => { log += chunk; });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => { child.kill('SIGKILL'); reject(new Error(`brivane printed no address\n${log}`)); },
      timeoutMs);
    let started = false;
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (chunk) => {
      out += chunk;
      log += chunk;
      let end;
      while ((end = out.indexOf('\n')) >= 0) {
        const line = out.slice(0, end);
        out = out.slice(end + 1);
        if (line.startsWith('driver: ') && replies.length) replies.shift()(JSON.parse(line.slice(8)));
        const m = !started && line.match(/(http:\/\/127\.0\.0\.1:\d+\/\S*)/);
        if (m) {
          started = true;
          clearTimeout(timer);
          const app = {
            child, url: m[1], exited, log: () => log,
            driver: (command) => new Promise((answer, fail) => {
              if (child.exitCode !== null) { fail(new Error('brivane has ended')); return; }
              replies.push(answer);
              child.stdin.write(`${JSON.stringify(command)}\n`);
            }),
            setClock: async (at) => {
              const reply = await app.driver({ do: 'clock', at });
              if (!reply.ok) throw new Error(reply.error);
              return reply.now;
            },
            stop: () => stopServing(child),
          };
          resolve(app);
        }
      }
    });
    child.on('exit', (code) => {
      for (const r of replies.splice(0)) r({ ok: false, error: 'brivane ended' });
      if (!started) { clearTimeout(timer); reject(new Error(`brivane exited with ${code}\n${log}`)); }
    });
    child.on('error', (err) => { clearTimeout(timer); reject(err); });
  });
}

// Waits until the app's new ledger is complete (its version written after the data steps).
export async function ledgerReady(app, timeoutMs = journeyTimeout()) {
  for (const start = Date.now(); Date.now() - start < timeoutMs;) {
    if ((await app.driver({ do: 'status' })).ledgerReady) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('the new ledger did not get ready');
}

// How many runs of `app` have printed its address: a restart the app asks for runs it again in its
// own process, at the same address.
export const runsOf = (app) => app.log().split(app.url).length - 1;

// Waits until `app` has run again in its own process after its restart prompt (more runs than
// `runsBefore`); fails when the process ended instead.
export async function ranAgain(app, runsBefore, timeoutMs = journeyTimeout()) {
  for (const start = Date.now(); Date.now() - start < timeoutMs;) {
    if (app.child.exitCode !== null) throw new Error(`brivane ended with ${app.child.exitCode} instead of running again`);
    if (runsOf(app) > runsBefore) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('brivane did not run again after its restart prompt');
}

export { journeyTimeout };

// Runs SQL on a ledger with sqlcipher and answers what it printed (rows as "a|b" lines). Beside a
// running app it waits for a write of the app's to end rather than failing on the ledger's lock.
export const sqlOn = (documents, statement) => execFileSync(sqlcipher,
  ['-cmd', `.timeout ${journeyTimeout()}`, path.join(documents, 'brivane.db'), statement], { encoding: 'utf8' }).trim();

// A new Documents folder (named after `prefix`) whose ledger the app created on a first start shown
// in `page`, with `sql` run on it afterwards; the app is stopped again.
export async function preparedLedger(page, prefix, device, sql, env = {}) {
  const documents = documentsFolder(`${prefix}-${device}-`);
  const app = await startApp(documents, device, env);
  await page.goto(app.url);
  await page.locator('[data-kind="navbar"]').first().waitFor();
  await waitForNewLedger(page, documents);
  assert.equal(await stopServing(app.child), 0);
  execFileSync(sqlcipher, [path.join(documents, 'brivane.db'), sql]);
  return documents;
}

// Runs `flow(page, device, documents)` for the phone, the larger phone and the tablet (or the
// `devices` named), each in a new tab of `browser` on a new ledger prepared with `sql` in the
// Documents folder `documents`, with the app started on it (offline, with `env` added) and the page
// opened; reports "ok"/"not ok" per device (with a screenshot `${name}-${device}-failed`), cleans
// up, and resolves with whether every device passed.
export async function everyDevice(browser, name, sql, flow, devices = ['phone', 'large-phone', 'tablet'], { env = {} } = {}) {
  let passed = true;
  for (const device of devices) {
    const page = await newDevicePage(browser, device);
    let documents;
    let app;
    try {
      documents = await preparedLedger(page, `brivane-${name}`, device, sql, env);
      app = await startApp(documents, device, env);
      await page.goto(app.url);
      await flow(page, device, documents);
      console.log(`ok ${device}`);
    } catch (err) {
      passed = false;
      console.error(`not ok ${device}: ${err.stack || err}`);
      await page.screenshot({ path: path.join(artifacts, `${name}-${device}-failed.png`) }).catch(() => {});
    } finally {
      await page.close();
      if (app) await stopServing(app.child);
      if (documents) removeDocuments(documents);
    }
  }
  return passed;
}
