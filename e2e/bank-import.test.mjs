// Browser test of the bank-file import on a phone: the file import screen's WiFi control opens the
// upload screen, a computer's browser uploads an OFX statement through the address it shows, and the
// file waits in the Import folder. Imported into the account, its two transactions are reviewed (one
// as an income, one as a transfer out to another account), processed, and found in the ledger: the
// income and the transfer with the downloaded names as their notes. Screenshots of each step go to
// the artefacts.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';

import {
  SKIP, byLabel, byOutlet, byText, eachDevice, launchBrowser, panelButton, requireBrowser, screenshot, startServing,
  stopServing, waitForNewLedger,
} from './lib/browser.mjs';

const playwright = requireBrowser();
const demo = process.env.BRIVANE_PROGRAM;
const sqlcipher = process.env.BRIVANE_SQLCIPHER || '/usr/bin/sqlcipher';
if (!existsSync(sqlcipher)) {
  console.log(`skipped: no sqlcipher at ${sqlcipher}`);
  process.exit(SKIP);
}
if (!demo || !existsSync(demo)) {
  console.error('BRIVANE_PROGRAM must name the Wi-Fi screen demo');
  process.exit(1);
}

const STATEMENT = `OFXHEADER:100
DATA:OFXSGML
VERSION:102

<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD
<BANKTRANLIST><DTSTART>20261101<DTEND>20261130
<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20261125<TRNAMT>1500.00<FITID>A1<NAME>SALARY NOVEMBER</STMTTRN>
<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20261126<TRNAMT>-200.00<FITID>A2<NAME>TO SAVINGS</STMTTRN>
</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>
`;

const sql = (documents, statement) =>
  execFileSync(sqlcipher, [path.join(documents, 'brivane.db'), statement], { encoding: 'utf8' }).trim();
const start = (documents, device) => startServing(demo, ['--documents', documents, '--device', device, '--screen', 'AccountImport'],
  { env: { BRIVANE_WIFI_ADDRESS: '127.0.0.1' }, timeoutMs: 20000 });

// A table row by a text it shows. The row is tapped, not its text: a cell's labels overlap (the
// amount's right-aligned label spans the name), so the name's label lies under another.
const row = (page, text) => page.locator('[data-kind="cell"]').filter({ hasText: text }).last();

async function review(page, name, action, account) {
  await row(page, name).click();
  await byOutlet(page, 'processAsTF').waitFor();
  await byLabel(page, 'Choose Action').click();
  await row(page, action).click();
  if (account) {
    await byLabel(page, 'Choose Account').click();
    await row(page, account).click();
  }
  await byOutlet(page, 'processAsTF').waitFor();
  await page.locator('[data-kind="baritem"]', { hasText: 'Save' }).click();
  await byText(page, 'Process').waitFor();
}

const browser = await launchBrowser(playwright);
const passed = await eachDevice(browser, ['phone', 'tablet'], 'bank-import', async ({ page, device, documents, started }) => {
  // The ledger is made by a first start; then it gets the two accounts.
  let app = started(await start(documents, device));
  await page.goto(app.url);
  await waitForNewLedger(page, documents);
  assert.equal(await stopServing(app.child), 0);
  sql(documents, "DELETE FROM Account; INSERT INTO Account (name, accountType, balance, balanceDate, includeAccount, deleteOK) "
    + "VALUES ('Checking', 'Checking', 0, '2026-11-01', 'Y', 'Y'), ('Savings', 'Checking', 0, '2026-11-01', 'Y', 'Y');");

  app = started(await start(documents, device));
  await page.goto(app.url);
  await byText(page, 'Checking').waitFor();
  await screenshot(page, `bank-import-${device}-empty`);

  // The upload.
  await byText(page, 'WiFi').click();
  await byText(page, 'Upload OFX/QFX/CSV file').click();
  const message = byOutlet(page, 'backupRestoreMessage');
  await message.filter({ hasText: 'point your browser at' }).waitFor();
  const address = (await message.textContent()).match(/http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{12}\//)[0];
  const computer = await browser.context.newPage();
  await computer.goto(address);
  await computer.locator('input[type="file"]').setInputFiles({ name: 'november.ofx', mimeType: 'application/x-ofx', buffer: Buffer.from(STATEMENT) });
  await screenshot(computer, `bank-import-${device}-form`);
  await Promise.all([computer.waitForNavigation(), computer.locator('input[type="submit"]').click()]);
  await computer.close();
  await panelButton(page, 'OK').waitFor();
  await screenshot(page, `bank-import-${device}-uploaded`);
  await panelButton(page, 'OK').click();
  assert.match(await message.textContent(), /OFX\/QFX\/CSV data uploaded\./);
  // Back to the file import screen: phones pop the upload screen, tablets close its popover.
  if (device === 'tablet') {
    await page.mouse.click(300, 700);
    await page.locator('[data-kind="popover"]').waitFor({ state: 'detached' });
  } else {
    await page.locator('.back').last().click();
  }

  // The import: the file is chosen from the Import folder's listing.
  await byText(page, 'File Name').click();
  await byText(page, 'november.ofx').click();
  await byText(page, 'november.ofx').waitFor();
  await byOutlet(page, 'importButton').click();
  await byText(page, '2 Transactions available').waitFor();
  await screenshot(page, `bank-import-${device}-imported`);
  await byOutlet(page, 'reviewButton').click();

  // The review and the processing.
  await byText(page, 'Needs review: 2').waitFor();
  await review(page, 'SALARY NOVEMBER', 'Process as Income');
  await review(page, 'TO SAVINGS', 'Process as Transfer Out', 'Savings');
  await byText(page, 'Ready to process: 2').waitFor();
  await screenshot(page, `bank-import-${device}-ready`);
  await byText(page, 'Process').click();
  await panelButton(page, 'OK').waitFor();
  assert.ok(await page.getByText('2 transactions processed').count() > 0, 'the closing alert counts both');
  await screenshot(page, `bank-import-${device}-processed`);
  await panelButton(page, 'OK').click();

  // In the ledger: the income into Checking, the transfer from Checking to Savings.
  assert.equal(await stopServing(app.child), 0);
  assert.equal(sql(documents, "SELECT name || '|' || date || '|' || amount || '|' || notes FROM Income;"),
    'CREDIT|2026-11-25|1500.0|SALARY NOVEMBER');
  assert.equal(sql(documents, 'SELECT a.name || \'>\' || b.name || \'|\' || t.transferDate || \'|\' || t.amount || \'|\' || t.notes '
    + 'FROM Transfer t JOIN Account a ON a.key = t.fromAccount JOIN Account b ON b.key = t.toAccount;'),
    'Checking>Savings|2026-11-26|200.0|TO SAVINGS');
  assert.equal(sql(documents, "SELECT group_concat(processState, '') FROM FITrans;"), 'PP');
});
await browser.close();
process.exit(passed ? 0 : 1);
