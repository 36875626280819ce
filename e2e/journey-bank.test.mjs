// Journey: bank files and bank downloads. The real brivane on a ledger with two accounts (seeded with
// SQL before the start). The person opens the accounts' file import, uploads an OFX statement and
// then a CSV statement from a computer's browser over Wi-Fi (the OFX file also holds a card
// statement, which the import names as passed over), imports each into the checking account,
// reviews the transactions (as income, as a transfer out, as expenses) and processes them; the
// account's register then shows them with the balance they add up to. Then the bank download:
// behind the master password, an institution from brivane-sync's directory is linked to the
// account, its statement fetched over HTTPS from a bank on loopback, downloaded again and left
// for review; leaving the area locks it again. On a phone and a tablet, with screenshots of each
// step among the artefacts.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import https from 'node:https';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

import { requireApp } from './lib/app.mjs';
import { SKIP, answered, requireBrowser, screenshot, settled } from './lib/browser.mjs';
import { removeNow, tempFolder } from './lib/leftovers.mjs';
import {
  alertButton, back, bar, choose, exactText, field, fieldShows, isTablet, journey, labelled, openFromHome, row, rowShows,
  rowShowsExactly, tapOutside, waitUntil,
} from './lib/person.mjs';
import { requireRelay, startRelay } from './lib/relay.mjs';

const playwright = requireBrowser();
requireApp();
requireRelay();
if (!existsSync('/usr/bin/openssl')) {
  console.log('skipped: no openssl');
  process.exit(SKIP);
}

const here = path.dirname(fileURLToPath(import.meta.url));
const LEDGER = `
  DELETE FROM Account;
  INSERT INTO Account (key, name, accountType, balance, balanceDate, includeAccount, deleteOK, seqNum, icon)
    VALUES (1, 'Compte chèque', 'Checking', 1000, '2026-03-01', 'Y', 'Y', 0, 'Bank.png'),
           (2, 'Sparbuch', 'Checking', 0, '2026-03-01', 'Y', 'Y', 1, 'Bank.png');
  INSERT INTO AccountTrans (accountKey, timeStamp, transType, transKey, transDate, transAmount)
    VALUES (1, '2026-03-01 08:00:00', 0, 1, '2026-03-01', 1000), (2, '2026-03-01 08:00:00', 0, 2, '2026-03-01', 0);
  INSERT INTO Category (key, name, icon, deleteOK, seqNum, deviceIdKey, deviceKey) VALUES (900, 'Essen', 'Lunch.png', 'Y', 0, 0, 900);
  INSERT INTO SubCategory (key, catKey, name, icon, deleteOK, seqNum, deviceIdKey, deviceKey)
    VALUES (901, 900, 'Bäckerei', 'Lunch.png', 'Y', 0, 0, 901);`;

const OFX = `OFXHEADER:100
DATA:OFXSGML
VERSION:102

<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD
<BANKTRANLIST><DTSTART>20260301<DTEND>20260313
<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20260305<TRNAMT>1500.00<FITID>A1<NAME>SALAIRE\u0000 MARS</STMTTRN>
<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20260306<TRNAMT>-200.00<FITID>A2<NAME>VERS\u001b EPARGNE</STMTTRN>
</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1>
<CREDITCARDMSGSRSV1><CCSTMTTRNRS><CCSTMTRS><CURDEF>USD<CCACCTFROM><ACCTID>4000 1234</CCACCTFROM>
<BANKTRANLIST><DTSTART>20260301<DTEND>20260313
<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20260307<TRNAMT>-30.00<FITID>C1<NAME>LIBRAIRIE</STMTTRN>
</BANKTRANLIST></CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1></OFX>
`;
// The statement's names hold a NUL and an escape sequence, which the import drops; the card
// statement of the same file is not imported, and the person is told so.
const OTHER_STATEMENTS = 'The file also holds these statements, which were not imported:\ncredit card 4000 1234: 1 transactions';
// Amounts of the CSV as a spreadsheet writes them: plain, negative for money going out; the date
// column names its format.
const CSV = `Date(yyyy-mm-dd),Description,Amount
2026-03-09,Boulangerie Étoile,-12.40
2026-03-10,Café Müller,-8.60
`;

// The file import's upload over Wi-Fi: a computer's browser sends the statement.
async function upload(page, device, browser, shot, name, text, type) {
  await openFromHome(page, device, 'Accounts');
  await labelled(page, 'Import').click();
  await exactText(page, 'File Import').waitFor().catch(() => {});
  await exactText(page, 'WiFi').click();
  await exactText(page, 'Upload OFX/QFX/CSV file').click();
  const message = field(page, 'backupRestoreMessage');
  await message.filter({ hasText: 'point your browser at' }).waitFor();
  const address = (await message.textContent()).match(/http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{12}\//)[0];
  const computer = await browser.context.newPage();
  try {
    await computer.goto(address);
    await computer.locator('input[type="file"]').setInputFiles({ name, mimeType: type, buffer: Buffer.from(text) });
    await screenshot(computer, `bank-${device}-upload-${name}`);
    await Promise.all([computer.waitForNavigation(), computer.locator('input[type="submit"]').click()]);
  } finally {
    await computer.close();
  }
  await alertButton(page, 'OK').waitFor();
  await shot(`uploaded-${name}`);
  await alertButton(page, 'OK').click();
  assert.match(await message.textContent(), /OFX\/QFX\/CSV data uploaded\./);
  // Back to the file import screen: phones pop the upload screen, tablets close its popover.
  if (isTablet(device)) await tapOutside(page);
  else await back(page);
}

// The file chosen from the Import folder, imported into the checking account; the review list.
async function importFile(page, device, shot, name, count, { pickAccount = true, told } = {}) {
  await exactText(page, 'File Name').click();
  await choose(page, name);
  await exactText(page, name).waitFor();
  if (pickAccount) {
    await exactText(page, 'Account Name').click();
    await choose(page, 'Compte chèque');
  }
  await exactText(page, 'Compte chèque').waitFor();
  await field(page, 'importButton').click();
  if (told) {
    await alertButton(page, 'OK').waitFor();
    await settled(page);
    const says = (await answered(page).innerText()).replace(/\s+/g, ' ');
    assert.ok(says.includes(told.replace(/\s+/g, ' ')), `the import tells the person: ${says}`);
    await shot(`told-${name}`);
    await alertButton(page, 'OK').click();
  }
  await exactText(page, `${count} Transactions available`).waitFor();
  await shot(`imported-${name}`);
  await field(page, 'reviewButton').click();
  await exactText(page, `Needs review: ${count}`).waitFor();
}

async function review(page, name, action, { account, category } = {}) {
  await row(page, name).click();
  await field(page, 'processAsTF').waitFor();
  await labelled(page, 'Choose Action').click();
  await choose(page, action);
  if (account) {
    await labelled(page, 'Choose Account').click();
    await choose(page, account);
  }
  if (category) {
    await labelled(page, 'Choose Category').click();
    await choose(page, category[0]);
    await choose(page, category[1]);
    await fieldShows(page, 'subCatTF', category[1]);
  }
  await field(page, 'processAsTF').waitFor();
  await bar(page, 'Save').click();
  await exactText(page, 'Process').waitFor();
}

async function processAll(page, shot, count, what) {
  await exactText(page, `Ready to process: ${count}`).waitFor();
  await shot(`ready-${what}`);
  await exactText(page, 'Process').click();
  await alertButton(page, 'OK').waitFor();
  await settled(page);
  assert.ok(await answered(page).getByText(`${count} transactions processed`).count() > 0, 'the closing alert counts them');
  await alertButton(page, 'OK').click();
}

async function statements(page, device, shot, browser, sql) {
  await upload(page, device, browser, shot, 'mars.ofx', OFX, 'application/x-ofx');
  await importFile(page, device, shot, 'mars.ofx', 2, { told: OTHER_STATEMENTS });
  await review(page, 'SALAIRE MARS', 'Process as Income');
  await review(page, 'VERS EPARGNE', 'Process as Transfer Out', { account: 'Sparbuch' });
  await processAll(page, shot, 2, 'ofx');
  assert.equal(sql("SELECT date || '|' || amount || '|' || notes FROM Income;"), '2026-03-05|1500.0|SALAIRE MARS');
  assert.equal(sql("SELECT transferDate || '|' || amount || '|' || notes FROM Transfer WHERE fromAccount = 1 AND toAccount = 2;"),
    '2026-03-06|200.0|VERS EPARGNE');

  await upload(page, device, browser, shot, 'mars.csv', CSV, 'text/csv');
  await importFile(page, device, shot, 'mars.csv', 2, { pickAccount: false });
  await review(page, 'Boulangerie Étoile', 'Process as Expense', { category: ['Essen', 'Bäckerei'] });
  await review(page, 'Café Müller', 'Process as Expense', { category: ['Essen', 'Bäckerei'] });
  await processAll(page, shot, 2, 'csv');
  assert.equal(sql("SELECT group_concat(processState, '') FROM FITrans;"), 'PPPP');
  assert.equal(sql("SELECT group_concat(date || ' ' || amount, '|') FROM (SELECT date, amount FROM Expense ORDER BY date);"),
    '2026-03-09 12.4|2026-03-10 8.6');

  // The register: 1000 + 1500 − 200 − 12.40 − 8.60.
  await openFromHome(page, device, 'Accounts');
  await row(page, 'Compte chèque').click();
  await field(page, 'viewTransactionsButton2').click();
  await row(page, 'SALAIRE MARS').waitFor().catch(() => {});
  await rowShows(page, ['3/5/26', '$1,500.00']);
  await rowShows(page, ['3/6/26', '$200.00']);
  await rowShows(page, ['$2,279.00']);
  await shot('register');

  // The transfer's other side: the savings book, empty before, received the 200 on the 6th.
  assert.equal(sql(`SELECT group_concat(transType || ' ' || transDate || ' ' || transAmount, '|')
    FROM AccountTrans WHERE accountKey = 2 AND transType != 0;`), '4 2026-03-06 200.0');
  await openFromHome(page, device, 'Accounts');
  await rowShowsExactly(page, ['Sparbuch', '$200.00']);
  await row(page, 'Sparbuch').click();
  await field(page, 'viewTransactionsButton2').click();
  await rowShowsExactly(page, ['Transfer in', '3/6/26 From Compte chèque', '$200.00']);
  await shot('register-savings');
}

// The bank's side: an OFX server on loopback over HTTPS, with a certificate made for this run.
async function startBank(work) {
  const cert = path.join(work, 'cert.pem');
  const key = path.join(work, 'key.pem');
  execFileSync('/usr/bin/openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes',
    '-keyout', key, '-out', cert, '-days', '2', '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1'],
  { stdio: 'ignore' });
  const statement = readFileSync(path.join(here, '../tests/fixtures/bank-files/ofxparse/fixtures/checking.ofx'), 'utf8');
  const listing = `OFXHEADER:100
DATA:OFXSGML
VERSION:102

<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS></SONRS></SIGNONMSGSRSV1>
<SIGNUPMSGSRSV1><ACCTINFOTRNRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><ACCTINFORS>
<ACCTINFO><DESC>Everyday checking<BANKACCTINFO><BANKACCTFROM><BANKID>5472369148<ACCTID>1452687~7<ACCTTYPE>CHECKING
</BANKACCTFROM></BANKACCTINFO></ACCTINFO>
</ACCTINFORS></ACCTINFOTRNRS></SIGNUPMSGSRSV1></OFX>
`;
  const posts = [];
  const server = https.createServer({ key: readFileSync(key), cert: readFileSync(cert) }, (req, res) => {
    let body = '';
    req.on('data', (chunk) => { body += chunk; });
    req.on('end', () => {
      posts.push({ type: req.headers['content-type'], body });
      res.writeHead(200, { 'Content-Type': 'application/x-ofx' });
      res.end(body.includes('<ACCTINFORQ>') ? listing : statement);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const siteData = path.join(work, 'siteData');
  mkdirSync(siteData);
  const ofxUrl = `https://127.0.0.1:${server.address().port}/ofx`;
  writeFileSync(path.join(siteData, '1234-ab.json'), JSON.stringify(['1001', 'Banque Exemple', ofxUrl, '', 'N']));
  writeFileSync(path.join(siteData, 'fiList.jsonz'), zlib.deflateSync(JSON.stringify([
    { name: 'Banque Exemple', subTitle: 'Lyon', guid: '1234-ab' },
    { name: 'Zephyr Credit Union', subTitle: 'Denver', guid: '9876-zz' },
  ])));
  return { cert, key, siteData, posts, stop: () => server.close() };
}

const MASTER = 'Strong-Pass-2026';
const BANK_PASSWORD = 'b4nk&<secret>';

async function enterMaster(page) {
  await field(page, 'securePasswordField').fill(MASTER);
  await exactText(page, 'Go').click();
}

async function download(page, device, shot, bank, documents) {
  bank.posts.length = 0;
  await openFromHome(page, device, 'Accounts');
  await labelled(page, 'Download').click();
  // The master password, set on first use (the information about it comes first).
  await alertButton(page, 'OK').click();
  await enterMaster(page);
  await enterMaster(page);
  await exactText(page, 'Institutions').waitFor();
  await shot('institutions-empty');
  await answered(page).locator('[data-kind="baritem"]').filter({ has: page.locator('.sym') }).last().click();
  await exactText(page, 'Direct Connect').waitFor();
  await labelled(page, 'Choose Account').click();
  await choose(page, 'Compte chèque');
  await labelled(page, 'Choose Institution').click();
  await row(page, 'Zephyr Credit Union').waitFor();
  await shot('directory');
  await row(page, 'Banque Exemple').click();
  await bar(page, 'Select').click();
  if (isTablet(device)) await page.locator('[data-kind="popover"]').waitFor({ state: 'detached' });
  await field(page, 'username').fill('ana');
  await field(page, 'password').fill(BANK_PASSWORD);
  await shot('link-form');
  await bar(page, 'Save').click();
  await rowShows(page, ['Compte chèque', '3 Transactions downloaded']);
  await shot('linked');
  assert.equal(bank.posts.length, 2);
  assert.match(bank.posts[0].body, /<ACCTINFORQ>/);
  assert.match(bank.posts[1].body, /<USERID>ana\r\n<USERPASS>b4nk&amp;&lt;secret&gt;\r\n/);
  assert.equal(bank.posts[1].type, 'application/x-ofx');
  // A second download from the row's button: the same statement adds nothing.
  await row(page, 'Compte chèque').locator('[aria-label="Download"]').click();
  await waitUntil(() => bank.posts.length >= 3, 'the second download reaches the bank');
  assert.equal(bank.posts.length, 3);
  await row(page, 'Compte chèque').click();
  await exactText(page, 'Needs review: 3').waitFor();
  await shot('download-review');
  // Leaving the area locks it: the master password is asked again.
  await back(page);
  await exactText(page, 'Done').click();
  await exactText(page, 'Password').waitFor();
  await shot('locked');
  assert.ok(!readFileSync(path.join(documents, 'bv_secure.db')).includes(Buffer.from(BANK_PASSWORD)),
    'the credentials store is enciphered');
}

const work = tempFolder('brivane-bank-');
const bank = await startBank(work);
const relay = await startRelay({ cert: bank.cert, key: bank.key, siteData: bank.siteData });
const passed = await journey(playwright, 'bank', ['phone', 'tablet'], async ({ page, device, shot, browser, sql, documents }) => {
  await statements(page, device, shot, browser, sql);
  await download(page, device, shot, bank, documents);
}, {
  ledger: LEDGER,
  env: { BRIVANE_SITE_DATA_URL: `${relay.url}/siteData`, BRIVANE_BANK_CA_FILE: bank.cert },
});
await relay.stop();
bank.stop();
removeNow(work);
process.exit(passed ? 0 : 1);
