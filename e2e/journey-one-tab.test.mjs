// Journey: one tab kept through a long first week. The real brivane on a phone, one browser tab
// from the first errand to the last: expenses and income through the amount pad and the pickers,
// reports mailed to a relay on loopback (PDF and CSV, some turned away by the relay) with the Email
// row tapped after each, reports exported over Wi-Fi to a computer's browser, the password lock, a
// backup over Wi-Fi and its restore (the app runs again at the same address), bank files dropped on
// the page and uploaded over Wi-Fi and imported, and a new start of the app opened at its new
// address in the same tab. After every errand a tap is answered as a person sees it, and no program
// the app started (the PDF renderer's browser, above all) holds one of the page's connections to
// the app: such a copy keeps a connection open after the app has closed it, once idle, and the
// page's next request sent on it waits for ever, with every tap after it. Screenshots of each errand
// go to the artefacts.
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, readlinkSync } from 'node:fs';

import { requireApp } from './lib/app.mjs';
import { answered, dropFile, gone, onComputer, requireBrowser, setPageVisible, settled } from './lib/browser.mjs';
import {
  WALLET_LEDGER, alertButton, back, backupDownloaded, bar, choose, exactText, field, fillPasswordLock, goHome, journey, labelled, navbar,
  newExpenseFromWallet, openFromHome, openFromMenu, padEnters, pickCategory, restoreConfirmed, row, typeInto,
  wifiBackupAddress,
} from './lib/person.mjs';
import { startSmtpSink } from './lib/smtp.mjs';

const playwright = requireBrowser();
requireApp();

const LEDGER = `${WALLET_LEDGER}
  INSERT INTO Account (name, accountType, balance, balanceDate, includeAccount, deleteOK, seqNum)
    VALUES ('Girokonto', 'Checking', 1000, '2026-12-01', 'Y', 'Y', 1);`;
const PASSWORD = 'Kœur-2468';
const CODED = /http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{12}\//;
const STATEMENT = `OFXHEADER:100
DATA:OFXSGML
VERSION:102

<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD
<BANKTRANLIST><DTSTART>20261201<DTEND>20261214
<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20261205<TRNAMT>1500.00<FITID>D1<NAME>SALAIRE DÉCEMBRE</STMTTRN>
<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20261206<TRNAMT>-42.00<FITID>D2<NAME>STADTWERKE</STMTTRN>
</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>
`;
const CSV = `Date(yyyy-mm-dd),Description,Amount
2026-12-09,Boulangerie Étoile,-12.40
2026-12-10,喫茶店 🍵,-8.60
2026-12-11,مخبز,-3.10
`;

// ---- The page's connections to the app ----

// The processes descended from `pid`.
function descendants(pid) {
  const children = new Map();
  for (const entry of readdirSync('/proc').filter((e) => /^\d+$/.test(e))) {
    let stat;
    try { stat = readFileSync(`/proc/${entry}/stat`, 'utf8'); } catch { continue; }
    const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(entry));
  }
  const found = [];
  for (const queue = [pid]; queue.length;) {
    for (const child of children.get(queue.shift()) || []) { found.push(child); queue.push(child); }
  }
  return found;
}

// The app's end of each connection the page has open to it, and which of the programs the app
// started hold one of them too.
function pageConnections(app) {
  const port = Number(new URL(app.url).port);
  const sockets = new Set();
  for (const line of readFileSync('/proc/net/tcp', 'utf8').split('\n').slice(1)) {
    const f = line.trim().split(/\s+/);
    if (f.length > 9 && f[3] === '01' && parseInt(f[1].split(':')[1], 16) === port) sockets.add(`socket:[${f[9]}]`);
  }
  const heldElsewhere = new Set();
  for (const pid of descendants(app.child.pid)) {
    let fds = [];
    try { fds = readdirSync(`/proc/${pid}/fd`); } catch { continue; }
    for (const fd of fds) {
      let target = '';
      try { target = readlinkSync(`/proc/${pid}/fd/${fd}`); } catch { continue; }
      if (sockets.has(target)) heldElsewhere.add(`${readFileSync(`/proc/${pid}/comm`, 'utf8').trim()} (${pid})`);
    }
  }
  return { open: sockets.size, heldElsewhere: [...heldElsewhere] };
}

// ---- What a person does ----

// A tap answered: the home screen's Accounts open, and Back shows the home screen again.
async function tapAnswered(page, device, errand) {
  try {
    await goHome(page, device);
    await labelled(page, 'Accounts').click();
    await navbar(page, 'Accounts').waitFor();
    await back(page);
    await navbar(page, 'Brivane').waitFor();
  } catch (err) {
    throw new Error(`after "${errand}" a tap was not answered: ${err.message.split('\n')[0]}`);
  }
}

const segment = (page, outlet, title) => field(page, outlet).getByText(title, { exact: true });

async function openExport(page, device, mode) {
  await openFromMenu(page, device, 'PDF/CSV Reports');
  await exactText(page, 'Include Receipts').waitFor();
  await segment(page, 'modeSelector', mode).click();
}

// The Email row: the address screen opens; the address typed there is shown on the row.
async function emailRow(page, address) {
  await field(page, 'emailArea').click();
  await exactText(page, 'Email Address').waitFor();
  await page.waitForFunction(() => document.activeElement && document.activeElement.dataset.outlet === 'textField');
  await page.keyboard.press('Control+A');
  await page.keyboard.type(address);
  await bar(page, 'Save').click();
  await exactText(page, address).waitFor();
}

// The month's report mailed in `format` to the relay at `address`: "sent" with the report attached,
// or, while the relay turns mail away, a failure. Then, on the same screen, the Email row takes the
// `next` address.
async function mailReport(page, device, sink, format, { address, next, refused = false }) {
  await openExport(page, device, 'Email');
  await segment(page, 'formatSelector', format).click();
  await emailRow(page, address);
  sink.refuse(refused);
  await exactText(page, 'Submit').click();
  await field(page, 'statusOut').filter({ hasText: refused ? /fail/i : /sent/ }).waitFor();
  sink.refuse(false);
  if (!refused) {
    const mail = await sink.nextMessage();
    const name = format === 'PDF' ? 'Brivane-Report.pdf' : 'Report.csv';
    const part = mail.parts.find((p) => p.filename === name);
    assert.ok(part, `${name} among ${mail.parts.map((p) => p.filename)}`);
    if (format === 'PDF') assert.equal(part.body.subarray(0, 5).toString(), '%PDF-');
  }
  await emailRow(page, next);
}

// The month's report over Wi-Fi: a computer's browser opens the address shown and reads it.
async function wifiReport(page, device, browser, format) {
  await openExport(page, device, 'WiFi');
  await segment(page, 'formatSelector', format).click();
  await exactText(page, 'Submit').click();
  const message = field(page, 'wifiMessage').filter({ hasText: 'point your web browser at' });
  await message.waitFor();
  const address = (await message.textContent()).match(CODED)[0];
  await onComputer(browser, async (computer) => {
    await computer.goto(address);
    const file = format === 'PDF' ? 'Report.html' : 'Report.csv';
    await computer.locator(`a[href="${file}"]`).waitFor();
    const report = await (await computer.request.get(`${address}${file}`)).text();
    assert.ok(report.includes('Vet'), `the report names the expenses' subcategory:\n${report.slice(0, 400)}`);
  });
}

async function expense(page, device, amount) {
  await newExpenseFromWallet(page, device);
  await pickCategory(page, 'Pets', 'Vet');
  await padEnters(page, amount);
  await bar(page, 'Save').click();
  await gone(navbar(page, 'Add Expense'));
}

async function income(page, device, name, amount) {
  await openFromHome(page, device, 'Income');
  await bar(page, '+').click();
  await typeInto(page, 'name', name);
  await padEnters(page, amount);
  await bar(page, 'Save').click();
  await exactText(page, name).waitFor();
}

// A settings row, tapped at its caption's start (its value field lies over the rest of it); the
// list scrolls it into view first when it lies below.
async function settingsRow(page, device, caption) {
  await openFromMenu(page, device, 'Settings');
  await exactText(page, 'Password Protection').waitFor();
  await exactText(page, caption).click({ position: { x: 8, y: 8 } });
}

async function setLock(page, device, on) {
  await settingsRow(page, device, 'Password Protection');
  await navbar(page, 'Password Lock').waitFor();
  await fillPasswordLock(page, on, PASSWORD);
  await bar(page, 'Save').click();
  await exactText(page, 'Password Protection').waitFor();
}

// The page hidden for a minute of the app's clock, then shown again: the lock asks for the password.
async function lockedAndOpened(page, app, shot) {
  await setPageVisible(page, false);
  await settled(page);
  const now = await app.setClock();
  await app.setClock(new Date(Date.parse(`${now.replace(' ', 'T')}Z`) + 60000).toISOString().slice(0, 19).replace('T', ' '));
  await setPageVisible(page, true);
  const lock = answered(page).locator('input[type="password"]');
  await lock.waitFor();
  await page.waitForFunction(() => document.activeElement && document.activeElement.type === 'password');
  await shot('locked');
  await page.keyboard.type(PASSWORD);
  await gone(lock);
}

// The backup sent back from the computer and restored: asked on the device, then the app runs
// again in its own process at the same address, and the tab reconnects by itself.
async function restore(page, device, browser, app, bytes) {
  const address = await wifiBackupAddress(page, device, 'Restore App Data');
  await onComputer(browser, async (computer) => {
    await computer.goto(address);
    await computer.locator('input[type="file"]').setInputFiles({ name: 'Brivane.data', mimeType: 'application/octet-stream', buffer: bytes });
    await Promise.all([computer.waitForNavigation(), computer.locator('input[value="Restore"]').click()]);
  });
  await restoreConfirmed(page, app);
  assert.equal(page.url(), app.url, 'the tab stayed on its address');
}

async function dropStatement(page, device) {
  await goHome(page, device);
  await dropFile(page, 'decembre.ofx', STATEMENT);
  await exactText(page, 'OFX/QFX/CSV data loaded').waitFor();
  await alertButton(page, 'OK').click();
}

async function uploadStatement(page, device, browser) {
  await openFromHome(page, device, 'Accounts');
  await labelled(page, 'Import').click();
  await exactText(page, 'WiFi').click();
  await exactText(page, 'Upload OFX/QFX/CSV file').click();
  const message = field(page, 'backupRestoreMessage').filter({ hasText: CODED });
  await message.waitFor();
  const address = (await message.textContent()).match(CODED)[0];
  await onComputer(browser, async (computer) => {
    await computer.goto(address);
    await computer.locator('input[type="file"]').setInputFiles({ name: 'decembre.csv', mimeType: 'text/csv', buffer: Buffer.from(CSV) });
    await Promise.all([computer.waitForNavigation(), computer.locator('input[type="submit"]').click()]);
  });
  await alertButton(page, 'OK').click();
}

// The file picked from the Import folder into the checking account (picked too); the review list.
async function importFile(page, device, name, count) {
  await openFromHome(page, device, 'Accounts');
  await labelled(page, 'Import').click();
  await exactText(page, 'File Name').click();
  await choose(page, name);
  await exactText(page, name).waitFor();
  await exactText(page, 'Account Name').click();
  await choose(page, 'Girokonto');
  await exactText(page, 'Girokonto').waitFor();
  await field(page, 'importButton').click();
  await exactText(page, `${count} Transactions available`).waitFor();
  await field(page, 'reviewButton').click();
  await exactText(page, `Needs review: ${count}`).waitFor();
}

async function processAsIncome(page, name) {
  await row(page, name).click();
  await field(page, 'processAsTF').waitFor();
  await labelled(page, 'Choose Action').click();
  await choose(page, 'Process as Income');
  await bar(page, 'Save').click();
  await exactText(page, 'Process').click();
  await alertButton(page, 'OK').click();
}

async function expensesShow(page, device) {
  await openFromHome(page, device, 'Expenses');
  await row(page, 'Vet').waitFor();
}

// A screen of the side menu, its title on the bar.
async function menuScreen(page, device, name) {
  await openFromMenu(page, device, name);
  await navbar(page, name).waitFor();
}

// ---- The week ----

const sink = await startSmtpSink();
const passed = await journey(playwright, 'one-tab', ['phone'], async (run) => {
  const { page, device, browser, sql } = run;
  let app = run.app;
  let backedUp;
  let most = 0;
  const addresses = ['buchhaltung@example.org', 'ana.garcia@example.org', 'kasse@example.org'];
  let mails = 0;
  const mailed = (format, refused = false) => () => {
    mails += 1;
    return mailReport(page, device, sink, format,
      { address: addresses[mails % addresses.length], next: addresses[(mails + 1) % addresses.length], refused });
  };
  const week = [
    ['an expense by the pad and the pickers', () => expense(page, device, '18.5')],
    ['income by the pad', () => income(page, device, 'Prime été', '250')],
    ['the month\'s expenses', () => expensesShow(page, device)],
    ['a PDF report mailed, then the Email row', mailed('PDF')],
    ['a CSV report mailed, then the Email row', mailed('CSV')],
    ['a PDF report the relay turns away, then the Email row', mailed('PDF', true)],
    ['the quick summary', () => menuScreen(page, device, 'Quick Summary')],
    ['the PDF report over Wi-Fi', () => wifiReport(page, device, browser, 'PDF')],
    ['the CSV report over Wi-Fi', () => wifiReport(page, device, browser, 'CSV')],
    ['another expense', () => expense(page, device, '7')],
    ['a PDF report mailed after Wi-Fi', mailed('PDF')],
    ['the password lock on', () => setLock(page, device, true)],
    ['the lock after the page was away', () => lockedAndOpened(page, app, run.shot)],
    ['a CSV report mailed under the lock', mailed('CSV')],
    ['the lock again', () => lockedAndOpened(page, app, run.shot)],
    ['the password lock off', () => setLock(page, device, false)],
    ['a backup over Wi-Fi', async () => { backedUp = await backupDownloaded(page, device, browser); }],
    ['income after the backup', () => income(page, device, 'Après la sauvegarde', '999')],
    ['the backup restored', async () => {
      await restore(page, device, browser, app, backedUp);
      assert.equal(sql('SELECT count(*) FROM Income WHERE amount = 999;'), '0', 'the change after the backup is gone');
    }],
    ['a PDF report mailed after the restart', mailed('PDF')],
    ['the forecast', () => menuScreen(page, device, 'Forecast')],
    ['a bank statement dropped on the page', () => dropStatement(page, device)],
    ['the statement imported and its salary processed', async () => {
      await importFile(page, device, 'decembre.ofx', 2);
      await processAsIncome(page, 'SALAIRE DÉCEMBRE');
    }],
    ['the payees', () => openFromHome(page, device, 'Payees')],
    ['a CSV statement uploaded over Wi-Fi', () => uploadStatement(page, device, browser)],
    // Its three, and the statement's debit left unprocessed.
    ['the CSV statement imported', () => importFile(page, device, 'decembre.csv', 4)],
    ['an expense between imports', () => expense(page, device, '3.25')],
    ['the CSV report over Wi-Fi again', () => wifiReport(page, device, browser, 'CSV')],
    ['a PDF report mailed after the imports', mailed('PDF')],
    ['the app started anew at a new address in this tab', async () => {
      const before = app.url;
      await app.stop();
      app = await run.start();
      assert.notEqual(app.url, before, 'a new start serves a new address');
      await navbar(page, 'Brivane').waitFor();
    }],
    ['the month\'s expenses after the new start', () => expensesShow(page, device)],
    ['a PDF report mailed after the new start', mailed('PDF')],
    ['a PDF report the relay turns away again', mailed('PDF', true)],
    ['a CSV report mailed after the failure', mailed('CSV')],
    ['the PDF report over Wi-Fi after the new start', () => wifiReport(page, device, browser, 'PDF')],
    ['income after the new start', () => income(page, device, 'Rückzahlung', '40')],
    ['an expense after the new start', () => expense(page, device, '12')],
    ['the quick summary again', () => menuScreen(page, device, 'Quick Summary')],
    ['a PDF report mailed at the end', mailed('PDF')],
    ['the month\'s expenses at the end', async () => {
      // The four expenses entered, of 18.50, 7, 3.25 and 12: the restore took none of them back.
      await goHome(page, device);
      await exactText(page, '$40.75').waitFor();
      await expensesShow(page, device);
    }],
  ];
  for (const [n, [errand, perform]] of week.entries()) {
    const started = Date.now();
    try {
      await perform();
    } catch (err) {
      throw new Error(`errand ${n + 1} "${errand}": ${err.stack || err}`);
    }
    await run.shot(String(n + 1).padStart(2, '0'));
    await tapAnswered(page, device, errand);
    const connections = pageConnections(app);
    most = Math.max(most, connections.open);
    assert.deepEqual(connections.heldElsewhere, [],
      `after "${errand}" programs the app started hold the page's connections`);
    console.log(`${device} ${n + 1}. ${errand} (${((Date.now() - started) / 1000).toFixed(1)} s, ${connections.open} connections)`);
  }
  console.log(`${device}: ${week.length} errands, at most ${most} connections of the page open at once`);
}, { clock: '2026-12-14 10:00:00', env: sink.env, ledger: LEDGER });
await sink.stop();
process.exit(passed ? 0 : 1);
