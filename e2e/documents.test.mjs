// Browser test of documents handed to the app by dropping them on the page, on the real brivane for
// a phone and a tablet: a bank statement dropped on the home screen goes to the Import folder, the
// app says so, and the accounts' file import screen lists and imports it; a backup dropped under a
// name with folders is kept under its bare name and asks to restore; a file of another kind is
// left alone. A document leaves the app's Inbox once it is read or answered. Screenshots of each step
// go to the artefacts.
import { existsSync, readdirSync } from 'node:fs';
import path from 'node:path';
import assert from 'node:assert/strict';

import { everyDevice, requireApp } from './lib/app.mjs';
import { waitUntil } from './lib/person.mjs';
import {
  byLabel, byOutlet, byText, dropFile, launchBrowser, navbarWith, panelButton, requireBrowser, screenshot, settled,
} from './lib/browser.mjs';

const playwright = requireBrowser();
requireApp();

const LEDGER = `
  DELETE FROM Account;
  INSERT INTO Account (name, accountType, balance, balanceDate, includeAccount, deleteOK)
    VALUES ('Checking', 'Checking', 0, '2026-11-01', 'Y', 'Y');`;

const STATEMENT = `OFXHEADER:100
DATA:OFXSGML
VERSION:102

<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD
<BANKTRANLIST><DTSTART>20261101<DTEND>20261130
<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20261125<TRNAMT>1500.00<FITID>A1<NAME>SALARY NOVEMBER</STMTTRN>
<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20261126<TRNAMT>-200.00<FITID>A2<NAME>TO SAVINGS</STMTTRN>
</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>
`;


async function handedToTheApp(page, device, documents) {
  await navbarWith(page, 'Brivane').waitFor();

  // A file of a kind the app does not open changes nothing.
  await dropFile(page, 'notes.txt', 'hello');
  await page.waitForTimeout(500);
  await settled(page);
  assert.equal(await panelButton(page, 'OK').count(), 0, 'no alert for a text file');

  await dropFile(page, 'november.ofx', STATEMENT);
  await byText(page, 'OFX/QFX/CSV data loaded').waitFor();
  await screenshot(page, `documents-${device}-statement-dropped`);
  await panelButton(page, 'OK').click();
  assert.deepEqual(readdirSync(path.join(documents, 'Import')), ['november.ofx']);
  assert.deepEqual(readdirSync(path.join(documents, 'Inbox')), [], 'a document read leaves the Inbox');

  // The accounts' file import screen has it.
  if (device === 'tablet') await byText(page, 'Accounts').click();
  else await byLabel(page, 'Accounts').click();
  await byLabel(page, 'Import').click();
  await byText(page, 'File Name').click();
  await byText(page, 'november.ofx').click();
  await byText(page, 'november.ofx').waitFor();
  await byOutlet(page, 'importButton').click();
  await byText(page, '2 Transactions available').waitFor();
  await screenshot(page, `documents-${device}-imported`);

  // A backup whose name carries folders is kept under its bare name, in the Documents folder, and
  // asks before it replaces anything.
  await dropFile(page, '../../../outside.bv', 'not a backup container');
  await byText(page, 'Restore from Brivane Backup?').waitFor();
  await screenshot(page, `documents-${device}-backup-dropped`);
  const kept = path.join(documents, 'Inbox', 'outside.bv');
  assert.ok(existsSync(kept), 'kept in the Inbox under its bare name while the question waits');
  assert.ok(!existsSync(path.join(documents, '..', 'outside.bv')), 'nothing written outside the Documents folder');
  await panelButton(page, 'No').click();
  await waitUntil(() => !existsSync(kept), 'an answered document leaves the Inbox');
}

const browser = await launchBrowser(playwright);
const passed = await everyDevice(browser, 'documents', LEDGER, handedToTheApp);
await browser.close();
process.exit(passed ? 0 : 1);
