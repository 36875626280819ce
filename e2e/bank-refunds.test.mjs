// Browser test of refunds and reversals from a bank statement in the real brivane, on a phone and a
// tablet: from the home screen to the accounts screen and its file import, a statement uploaded over
// Wi-Fi whose two rows go against their usual direction - a refund (a credit) processed as an
// expense and a reversed salary (a debit) processed as an income. Afterwards the account's balance
// on the accounts screen is the bank's closing balance, and the entries are a negative expense and a
// negative income. Screenshots of each step go to the artefacts.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';

import { requireApp, sqlcipher, startApp } from './lib/app.mjs';
import {
  answered, backButton, byLabel, byOutlet, byText, eachDevice, gone, launchBrowser, navbarWith, panelButton,
  requireBrowser, rowWith, screenshot, settled, stopServing, waitForNewLedger,
} from './lib/browser.mjs';

const playwright = requireBrowser();
requireApp();

const LEDGER = `
  UPDATE Settings SET currency = 'USD';
  DELETE FROM Account;
  INSERT INTO Account (name, accountType, balance, balanceDate, includeAccount, deleteOK, seqNum, icon, currency)
    VALUES ('Checking', 'Checking', 500, date('now', 'localtime', '-30 days'), 'Y', 'Y', 0, 'Bank.png', 'USD');
  INSERT INTO Category (key, name, icon, deleteOK, seqNum) VALUES (900, 'Household', '', 'Y', 0);
  INSERT INTO SubCategory (key, catKey, name, icon, deleteOK, seqNum) VALUES (901, 900, 'Clothes', 'Cart.png', 'Y', 0);`;

const daysAgo = (n) => {
  const d = new Date();
  d.setDate(d.getDate() - n);
  return `${d.getFullYear()}${String(d.getMonth() + 1).padStart(2, '0')}${String(d.getDate()).padStart(2, '0')}`;
};

// The bank's view: 500.00 at the start, a refund of 30.00 in, a salary of 20.00 taken back out.
const STATEMENT = `OFXHEADER:100
DATA:OFXSGML
VERSION:102

<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS></SONRS></SIGNONMSGSRSV1>
<BANKMSGSRSV1><STMTTRNRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><STMTRS><CURDEF>USD
<BANKACCTFROM><BANKID>5472369148<ACCTID>1452687<ACCTTYPE>CHECKING</BANKACCTFROM>
<BANKTRANLIST><DTSTART>${daysAgo(20)}<DTEND>${daysAgo(1)}
<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>${daysAgo(5)}<TRNAMT>30.00<FITID>R1<NAME>REFUND SHOE SHOP</STMTTRN>
<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>${daysAgo(3)}<TRNAMT>-20.00<FITID>R2<NAME>SALARY REVERSAL</STMTTRN>
</BANKTRANLIST><LEDGERBAL><BALAMT>510.00<DTASOF>${daysAgo(1)}</LEDGERBAL></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>
`;

const sql = (documents, statement) =>
  execFileSync(sqlcipher, [path.join(documents, 'brivane.db'), statement], { encoding: 'utf8' }).trim();
// A table row by a text it shows; the row is tapped, not its text, which other labels may cover.

async function openAccounts(page, device) {
  if (device === 'tablet') await byText(page, 'Accounts').click();
  else await byLabel(page, 'Accounts').click();
  await navbarWith(page, 'Accounts').waitFor();
}

async function uploadStatement(page, browser, device) {
  await byText(page, 'WiFi').click();
  await byText(page, 'Upload OFX/QFX/CSV file').click();
  const message = byOutlet(page, 'backupRestoreMessage');
  await message.filter({ hasText: 'point your browser at' }).waitFor();
  const address = (await message.textContent()).match(/http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{12}\//)[0];
  const computer = await browser.context.newPage();
  await computer.goto(address);
  await computer.locator('input[type="file"]').setInputFiles({
    name: 'refunds.ofx', mimeType: 'application/x-ofx', buffer: Buffer.from(STATEMENT),
  });
  await Promise.all([computer.waitForNavigation(), computer.locator('input[type="submit"]').click()]);
  await computer.close();
  await panelButton(page, 'OK').click();
  // The alert is gone from the page before the click beside the popover, which would else land on it.
  await gone(panelButton(page, 'OK'));
  if (device === 'tablet') {
    await page.mouse.click(300, 700);
    await page.locator('[data-kind="popover"]').waitFor({ state: 'detached' });
  } else {
    await backButton(page).click();
  }
}

async function review(page, name, action, category) {
  await rowWith(page, name).click();
  await byOutlet(page, 'processAsTF').waitFor();
  await byLabel(page, 'Choose Action').click();
  await rowWith(page, action).click();
  if (category) {
    await byLabel(page, 'Choose Category').click();
    await rowWith(page, category[0]).click();
    await rowWith(page, category[1]).click();
  }
  await byOutlet(page, 'processAsTF').waitFor();
  await answered(page).locator('[data-kind="baritem"]', { hasText: 'Save' }).click();
  await byText(page, 'Process').waitFor();
}

const browser = await launchBrowser(playwright);
const start = (documents, device) => startApp(documents, device);

const passed = await eachDevice(browser, ['phone', 'tablet'], 'bank-refunds', async ({ page, device, documents, started }) => {
  // The ledger is made by a first start; then it gets the account and a category.
  let app = started(await start(documents, device));
  await page.goto(app.url);
  await waitForNewLedger(page, documents);
  assert.equal(await stopServing(app.child), 0);
  sql(documents, LEDGER);

  app = started(await start(documents, device));
  await page.goto(app.url);
  await openAccounts(page, device);
  await rowWith(page, 'Checking').filter({ hasText: '$500.00' }).waitFor();

  // The accounts screen's import, and the statement brought in over Wi-Fi.
  await byLabel(page, 'Import').click();
  await navbarWith(page, 'File Import').waitFor();
  await uploadStatement(page, browser, device);
  await byText(page, 'File Name').click();
  await byText(page, 'refunds.ofx').click();
  await byText(page, 'refunds.ofx').waitFor();
  await byOutlet(page, 'importButton').click();
  await byText(page, '2 Transactions available').waitFor();
  await screenshot(page, `bank-refunds-${device}-imported`);

  // Both rows against their usual direction.
  await byOutlet(page, 'reviewButton').click();
  await byText(page, 'Needs review: 2').waitFor();
  await review(page, 'REFUND SHOE SHOP', 'Process as Expense', ['Household', 'Clothes']);
  await review(page, 'SALARY REVERSAL', 'Process as Income');
  await byText(page, 'Ready to process: 2').waitFor();
  await byText(page, 'Process').click();
  await panelButton(page, 'OK').waitFor();
  await settled(page);
  assert.ok(await answered(page).getByText('2 transactions processed').count() > 0, 'the closing alert counts both');
  await screenshot(page, `bank-refunds-${device}-processed`);
  await panelButton(page, 'OK').click();

  // Back on the accounts screen: the account stands where the bank says.
  for (let i = 0; i < 3; ++i) {
    await settled(page);
    if (await navbarWith(page, 'Accounts').isVisible()) break;
    await backButton(page).click();
  }
  await rowWith(page, 'Checking').filter({ hasText: '$510.00' }).waitFor();
  await screenshot(page, `bank-refunds-${device}-balance`);

  assert.equal(await stopServing(app.child), 0);
  assert.equal(sql(documents, 'SELECT amount || \'|\' || currencyAmount || \'|\' || notes FROM Expense;'),
    '-30.0|-30.00|REFUND SHOE SHOP');
  assert.equal(sql(documents, 'SELECT name || \'|\' || amount || \'|\' || notes FROM Income;'),
    'DEBIT|-20.0|SALARY REVERSAL');
});
await browser.close();
process.exit(passed ? 0 : 1);
