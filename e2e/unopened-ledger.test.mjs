// Browser test of a ledger the app cannot open, on the real brivane for a phone and a tablet: the
// ledger was made by a newer version. The page says why and what the person can do, in place of
// the working screens (no Add Expense on an empty ledger); Full Reset starts a new ledger and keeps
// the file beside it under the name it gave. Screenshots of each step go to the artefacts.
import { readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import assert from 'node:assert/strict';

import { launchApp, requireApp, runsOf, ranAgain, sqlOn } from './lib/app.mjs';
import {
  byText, eachDevice, launchBrowser, navbarWith, panelButton, requireBrowser, screenshot, answered, waitForNewLedger,
} from './lib/browser.mjs';

const playwright = requireBrowser();
requireApp();

const KEPT = 'brivane-unopened-2026-05-02.db';

async function keptByFullReset({ page, device, documents, started }) {
  sqlOn(documents, "CREATE TABLE Settings (currency TEXT); INSERT INTO Settings VALUES ('EUR'); PRAGMA user_version = 99;");
  const newer = readFileSync(path.join(documents, 'brivane.db'));
  const app = started(await launchApp(documents, device, { clock: '2026-05-02 10:00:00' }));
  await page.goto(app.url);

  const said = answered(page).locator('[data-id]', { hasText: /update Brivane to open it/ }).last();
  await said.waitFor();
  while (await panelButton(page, 'OK').isVisible()) await panelButton(page, 'OK').click();
  await navbarWith(page, "Couldn't open the ledger").waitFor();
  const text = await said.innerText();
  assert.match(text, /made by a newer version of Brivane \(database version 99\)/);
  assert.match(text, /restore a backup/);
  assert.ok(text.includes(KEPT), `the message names the kept file: ${text}`);
  assert.equal(await answered(page).locator('[data-id]', { hasText: /^Add Expense$/ }).count(), 0,
    'no working screen is offered on the unopened ledger');
  await screenshot(page, `unopened-ledger-${device}-said`);

  await byText(page, 'Full Reset').click();
  await panelButton(page, 'Yes').click();
  await byText(page, 'Brivane fully reset!').waitFor();
  await screenshot(page, `unopened-ledger-${device}-reset`);
  const runs = runsOf(app);
  await panelButton(page, 'OK').click();
  await ranAgain(app, runs);
  await waitForNewLedger(page, documents);
  await navbarWith(page, 'Brivane').waitFor();

  const kept = path.join(documents, KEPT);
  assert.deepEqual(readFileSync(kept), newer, 'the newer ledger is kept whole');
  assert.equal(statSync(kept).mode & 0o777, 0o600);
  assert.notDeepEqual(readFileSync(path.join(documents, 'brivane.db')), newer, 'a new ledger is beside it');
  await screenshot(page, `unopened-ledger-${device}-new-ledger`);
}

const browser = await launchBrowser(playwright);
const passed = await eachDevice(browser, ['phone', 'tablet'], 'unopened-ledger', keptByFullReset);
await browser.close();
process.exit(passed ? 0 : 1);
