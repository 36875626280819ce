// Browser test of one local relay serving a newcomer's app, on the real brivane for a phone and a
// tablet: brivane-sync runs on loopback with exchange rates and bank site data, and the app is told
// only where the relay is (SYNC_URL); every other service address follows it. The day's first run
// fetches the rate of an account's currency from the relay, and the bank download lists the
// relay's institutions. Screenshots of each step go to the artefacts.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import { preparedLedger, removeDocuments, requireApp } from './lib/app.mjs';
import {
  answered, byLabel, byOutlet, byText, eachDevice, journeyTimeout, launchBrowser, navbarWith, panelButton, requireBrowser,
  rowWith, screenshot, startServing, stopServing,
} from './lib/browser.mjs';
import { removeNow, tempFolder } from './lib/leftovers.mjs';

const playwright = requireBrowser();
requireApp();
const syncProgram = process.env.BRIVANE_SYNC_PROGRAM;
if (!syncProgram || !existsSync(syncProgram)) {
  console.error('BRIVANE_SYNC_PROGRAM must name brivane-sync');
  process.exit(1);
}

// An account kept in euros at a stale rate, and a day whose first run is still to come.
const LEDGER = `
  UPDATE Currency SET exchangeRate = '1.5' WHERE code = 'EUR';
  INSERT INTO Account (name, accountType, balance, balanceDate, includeAccount, deleteOK, currency)
    VALUES ('Travel', 'Cash', 100, date('now', 'localtime', 'start of month'), 'Y', 'Y', 'EUR');
  UPDATE Settings SET lastRun = datetime('now', 'localtime', '-1 day');`;

const work = tempFolder('brivane-relay-');
writeFileSync(path.join(work, 'rates.txt'), 'EUR USD 2.0\n');
const siteData = path.join(work, 'siteData');
mkdirSync(siteData);
writeFileSync(path.join(siteData, 'fiList.jsonz'), zlib.deflateSync(JSON.stringify([
  { name: 'Example Bank', subTitle: 'Springfield', guid: '1234-ab' },
])));

function startRelay() {
  return new Promise((resolve, reject) => {
    const child = spawn(syncProgram, ['--data', path.join(work, 'relay'), '--port', '0', '--rates',
      path.join(work, 'rates.txt'), '--site-data', siteData], { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    const timer = setTimeout(() => { child.kill('SIGTERM'); reject(new Error('brivane-sync printed no address')); },
      journeyTimeout());
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = out.match(/listening on (http:\/\/127\.0\.0\.1:\d+)/);
      if (m) { clearTimeout(timer); resolve({ child, url: m[1] }); }
    });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`brivane-sync exited with ${code}`)); });
  });
}
const relay = await startRelay();
// Only the relay's address; no other service setting reaches the app.
const env = { BRIVANE_SYNC_URL: relay.url, BRIVANE_CONFIG: path.join(work, 'none.conf') };
for (const name of ['SIGNAL_URL', 'EXCHANGE_RATE_URL', 'SITE_DATA_URL']) delete process.env[`BRIVANE_${name}`];

const addButton = (page) => answered(page).locator('[data-kind="baritem"]').filter({ has: page.locator('.sym') }).last();

async function servedByTheRelay({ page, device, documents, started }) {
  const prepared = await preparedLedger(page, 'brivane-relay', device, LEDGER);
  removeDocuments(documents);
  const app = started(await startServing(process.env.BRIVANE_PROGRAM, ['--documents', prepared, '--device', device],
    { env }));
  try {
    await page.goto(app.url);
    await navbarWith(page, 'Brivane').waitFor();
    // The day's first run asks the relay for the euro's rate: 100 euros are 200 dollars.
    await byText(page, '$200.00').waitFor();
    await screenshot(page, `relay-${device}-rate`);

    // The bank download's institution directory comes from the relay's site data.
    if (device === 'tablet') await byText(page, 'Accounts').click();
    else await byLabel(page, 'Accounts').click();
    await byLabel(page, 'Download').click();
    await panelButton(page, 'OK').click();
    for (let i = 0; i < 2; ++i) {
      await byOutlet(page, 'securePasswordField').fill('Strong-Pass-2026');
      await byText(page, 'Go').click();
    }
    await byText(page, 'Institutions').waitFor();
    await addButton(page).click();
    await byLabel(page, 'Choose Institution').click();
    await rowWith(page, 'Example Bank').waitFor();
    await screenshot(page, `relay-${device}-directory`);
  } finally {
    removeDocuments(prepared);
  }
}

const browser = await launchBrowser(playwright);
const passed = await eachDevice(browser, ['phone', 'tablet'], 'relay', servedByTheRelay);
await browser.close();
await stopServing(relay.child);
removeNow(work);
process.exit(passed ? 0 : 1);
