// Browser test of the bank download on a phone and a tablet: brivane-sync serves the institution directory and
// the institution's access data over HTTPS, an OFX server written here answers as a bank, both with
// a certificate made for this run and trusted through BRIVANE_BANK_CA_FILE. Behind the master
// password the institution list is empty; an institution is linked to the House account (picked
// from the directory, its one account listed by the bank, its first statement downloaded), the list
// shows the waiting rows, a second download from the row's button fetches again, and the review
// list shows the rows. Screenshots of each step go to the artefacts.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import https from 'node:https';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

import {
  SKIP, byLabel, byOutlet, byText, eachDevice, launchBrowser, panelButton, requireBrowser, screenshot, startServing,
  stopServing, waitForNewLedger,
} from './lib/browser.mjs';

const playwright = requireBrowser();
const demo = process.env.BRIVANE_PROGRAM;
const syncProgram = process.env.BRIVANE_SYNC_PROGRAM;
const sqlcipher = process.env.BRIVANE_SQLCIPHER || '/usr/bin/sqlcipher';
for (const tool of [sqlcipher, '/usr/bin/openssl']) {
  if (!existsSync(tool)) {
    console.log(`skipped: no ${tool}`);
    process.exit(SKIP);
  }
}
if (!demo || !existsSync(demo) || !syncProgram || !existsSync(syncProgram)) {
  console.error('BRIVANE_PROGRAM must name the Wi-Fi screen demo and BRIVANE_SYNC_PROGRAM brivane-sync');
  process.exit(1);
}

const here = path.dirname(fileURLToPath(import.meta.url));
const STATEMENT = readFileSync(path.join(here, '../tests/fixtures/bank-files/ofxparse/fixtures/checking.ofx'), 'utf8');
const LISTING = `OFXHEADER:100
DATA:OFXSGML
VERSION:102

<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS></SONRS></SIGNONMSGSRSV1>
<SIGNUPMSGSRSV1><ACCTINFOTRNRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><ACCTINFORS>
<ACCTINFO><DESC>Everyday checking<BANKACCTINFO><BANKACCTFROM><BANKID>5472369148<ACCTID>1452687~7<ACCTTYPE>CHECKING
</BANKACCTFROM></BANKACCTINFO></ACCTINFO>
</ACCTINFORS></ACCTINFOTRNRS></SIGNUPMSGSRSV1></OFX>
`;
const PASSWORD = 'Strong-Pass-2026';
const BANK_PASSWORD = 'b4nk&<secret>';

const work = mkdtempSync(path.join(tmpdir(), 'brivane-bank-download-'));
const certFile = path.join(work, 'cert.pem');
const keyFile = path.join(work, 'key.pem');
execFileSync('/usr/bin/openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes',
  '-keyout', keyFile, '-out', certFile, '-days', '2', '-subj', '/CN=127.0.0.1',
  '-addext', 'subjectAltName=IP:127.0.0.1'], { stdio: 'ignore' });

// The bank: the account list for an account-information request, the statement for any other.
const posts = [];
const bank = https.createServer({ key: readFileSync(keyFile), cert: readFileSync(certFile) }, (req, res) => {
  let body = '';
  req.on('data', (chunk) => { body += chunk; });
  req.on('end', () => {
    posts.push({ type: req.headers['content-type'], body });
    res.writeHead(200, { 'Content-Type': 'application/x-ofx' });
    res.end(body.includes('<ACCTINFORQ>') ? LISTING : STATEMENT);
  });
});
await new Promise((resolve) => bank.listen(0, '127.0.0.1', resolve));
const ofxUrl = `https://127.0.0.1:${bank.address().port}/ofx`;

// The operator's site data for brivane-sync.
const siteData = path.join(work, 'siteData');
mkdirSync(siteData);
writeFileSync(path.join(siteData, '1234-ab.json'), JSON.stringify(['1001', 'Example Bank', ofxUrl, '', 'N']));
writeFileSync(path.join(siteData, 'fiList.jsonz'), zlib.deflateSync(JSON.stringify([
  { name: 'Example Bank', subTitle: 'Springfield', guid: '1234-ab' },
  { name: 'Zephyr Credit Union', subTitle: 'Denver', guid: '9876-zz' },
])));

function startSync() {
  return new Promise((resolve, reject) => {
    const child = spawn(syncProgram, ['--data', path.join(work, 'relay'), '--port', '0', '--cert', certFile,
      '--key', keyFile, '--site-data', siteData], { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    const timer = setTimeout(() => { child.kill('SIGTERM'); reject(new Error('brivane-sync printed no address')); },
      15000);
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = out.match(/listening on (https:\/\/127\.0\.0\.1:\d+)/);
      if (m) { clearTimeout(timer); resolve({ child, url: m[1] }); }
    });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`brivane-sync exited with ${code}`)); });
  });
}
const relay = await startSync();

const sql = (documents, statement) =>
  execFileSync(sqlcipher, [path.join(documents, 'brivane.db'), statement], { encoding: 'utf8' }).trim();
const start = (documents, device) => startServing(demo, ['--documents', documents, '--device', device,
  '--screen', 'DCPasswordVC'], {
  env: { BRIVANE_SITE_DATA_URL: `${relay.url}/siteData`, BRIVANE_BANK_CA_FILE: certFile },
  timeoutMs: 20000,
});
const row = (page, text) => page.locator('[data-kind="cell"]').filter({ hasText: text }).last();
const addButton = (page) => page.locator('[data-kind="baritem"]').filter({ has: page.locator('.sym') }).last();

async function enterPassword(page) {
  await byOutlet(page, 'securePasswordField').fill(PASSWORD);
  await byText(page, 'Go').click();
}

const browser = await launchBrowser(playwright);
const passed = await eachDevice(browser, ['phone', 'tablet'], 'bank-download', async ({ page, device, documents, started }) => {
  posts.length = 0;
  let app = started(await start(documents, device));
  await page.goto(app.url);
  await waitForNewLedger(page, documents);
  assert.equal(await stopServing(app.child), 0);
  sql(documents, "DELETE FROM Account; INSERT INTO Account (name, accountType, balance, balanceDate, includeAccount, deleteOK) "
    + "VALUES ('House account', 'Checking', 0, '2026-11-01', 'Y', 'Y'), ('Holiday fund', 'Savings', 0, '2026-11-01', 'Y', 'Y');");
  app = started(await start(documents, device));
  await page.goto(app.url);

  // The master password, set on first use (the information about it comes first).
  await panelButton(page, 'OK').click();
  await enterPassword(page);
  await enterPassword(page);
  await byText(page, 'Institutions').waitFor();
  await screenshot(page, `bank-download-${device}-empty`);

  // Linking: the ledger account, the institution from brivane-sync's directory, the login.
  await addButton(page).click();
  await byText(page, 'Direct Connect').waitFor();
  await byLabel(page, 'Choose Account').click();
  await row(page, 'House account').click();
  await byLabel(page, 'Choose Institution').click();
  await row(page, 'Zephyr Credit Union').waitFor();
  await screenshot(page, `bank-download-${device}-directory`);
  await row(page, 'Example Bank').click();
  await page.locator('[data-kind="baritem"]', { hasText: 'Select' }).click();
  if (device === 'tablet') await page.locator('[data-kind="popover"]').waitFor({ state: 'detached' });
  await byOutlet(page, 'username').waitFor();
  await byOutlet(page, 'username').fill('ann');
  await byOutlet(page, 'password').fill(BANK_PASSWORD);
  await screenshot(page, `bank-download-${device}-form`);
  await page.locator('[data-kind="baritem"]', { hasText: 'Save' }).click();

  // The bank listed one account; its first statement was downloaded and the form closed.
  await row(page, 'House account').filter({ hasText: '3 Transactions downloaded' }).waitFor({ timeout: 20000 });
  await screenshot(page, `bank-download-${device}-linked`);
  assert.equal(posts.length, 2);
  assert.match(posts[0].body, /<ACCTINFORQ>/);
  assert.match(posts[1].body, /<USERID>ann\r\n<USERPASS>b4nk&amp;&lt;secret&gt;\r\n/);
  assert.match(posts[1].body, /<ACCTID>1452687~7\r\n<ACCTTYPE>CHECKING\r\n/);
  assert.equal(posts[1].type, 'application/x-ofx');

  // A second download from the row's button: the same statement adds nothing.
  await row(page, 'House account').locator('[aria-label="Download"]').click();
  for (let i = 0; i < 100 && posts.length < 3; ++i) await page.waitForTimeout(100);
  assert.equal(posts.length, 3);
  await row(page, 'House account').filter({ hasText: '3 Transactions downloaded' }).waitFor();

  // The rows wait for review.
  await row(page, 'House account').click();
  await byText(page, 'Needs review: 3').waitFor();
  await byText(page, 'Institution').waitFor();
  await screenshot(page, `bank-download-${device}-review`);

  // Leaving the area locks it: the master password is asked again.
  await page.locator('.back').last().click();
  await byText(page, 'Done').click();
  await byText(page, 'Password').waitFor();
  await screenshot(page, `bank-download-${device}-locked`);
  await enterPassword(page);
  await row(page, 'House account').filter({ hasText: '3 Transactions downloaded' }).waitFor();

  assert.equal(await stopServing(app.child), 0);
  assert.equal(sql(documents, "SELECT count(*) FROM FITrans WHERE processState = 'U';"), '3');
  // The bank password lives in the credentials store only.
  assert.ok(!readFileSync(path.join(documents, 'bv_secure.db')).includes(Buffer.from('b4nk&<secret>')),
    'the credentials store is enciphered');
});
await browser.close();
await stopServing(relay.child);
bank.close();
rmSync(work, { recursive: true, force: true });
process.exit(passed ? 0 : 1);
