// The real brivane in browser tests: start it on a Documents folder as one device kind, stop it, and
// prepare a fresh ledger with SQL run through sqlcipher before the test starts it again.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import assert from 'node:assert/strict';

import {
  SKIP, artifacts, byLabel, byText, newDevicePage, startServing, stopServing, waitForNewLedger,
} from './browser.mjs';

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

export const startApp = (documents, device) =>
  startServing(brivane, ['--documents', documents, '--device', device], { timeoutMs: 20000 });

// A new Documents folder (named after `prefix`) whose ledger the app created on a first start shown
// in `page`, with `sql` run on it afterwards; the app is stopped again.
export async function preparedLedger(page, prefix, device, sql) {
  const documents = mkdtempSync(path.join(tmpdir(), `${prefix}-${device}-`));
  const app = await startApp(documents, device);
  await page.goto(app.url);
  await page.locator('[data-kind="navbar"]').first().waitFor();
  await waitForNewLedger(page, documents);
  assert.equal(await stopServing(app.child), 0);
  execFileSync(sqlcipher, [path.join(documents, 'brivane.db'), sql]);
  return documents;
}

// Runs `flow(page, device, documents)` for the phone, the larger phone and the tablet (or the
// `devices` named), each in a new tab of `browser` on a new ledger prepared with `sql` in the
// Documents folder `documents`, with the app started on it and the page opened; reports "ok"/"not
// ok" per device (with a screenshot `${name}-${device}-failed`), cleans up, and resolves with
// whether every device passed.
export async function everyDevice(browser, name, sql, flow, devices = ['phone', 'large-phone', 'tablet']) {
  let passed = true;
  for (const device of devices) {
    const page = await newDevicePage(browser, device);
    let documents;
    let app;
    try {
      documents = await preparedLedger(page, `brivane-${name}`, device, sql);
      app = await startApp(documents, device);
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
      if (documents) rmSync(documents, { recursive: true, force: true });
    }
  }
  return passed;
}

// The settings as a person opens them: from the side menu on phones, in the home screen's popover
// on tablets.
export async function openSettings(page, device) {
  if (await byText(page, 'Password Protection').isVisible()) return;
  if (device === 'tablet') {
    await byLabel(page, 'Settings').click();
  } else {
    await byLabel(page, 'Menu').click();
    await byText(page, 'Settings').click();
  }
  await byText(page, 'Password Protection').waitFor();
}
