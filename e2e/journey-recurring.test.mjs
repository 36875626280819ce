// Journey: money over time. The real brivane, its clock set by the test.
// 1. A weekly groceries expense of 30.00 that ended on 11 January while the app was closed: when the
//    app opens again on 29 February 2028, the 15 entries it owed from October to its end are there,
//    in the account's balance and in January's register; a reconciled expense of that register,
//    opened and saved unchanged, stays reconciled.
// 2. A person moves to a new device: a backup of the old one is restored on the new one through
//    the Wi-Fi screens; a month later the new device makes the month's rent and salary, and
//    started again it makes them no second time.
// On a phone and a tablet, with screenshots of each step among the artefacts.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';

import { documentsFolder, launchApp, ledgerReady, offline, removeDocuments, requireApp, sqlOn } from './lib/app.mjs';
import { answered, gone, newDevicePage, requireBrowser, screenshot, settled } from './lib/browser.mjs';
import {
  back, bar, exactText, field, fieldShows, goHome, journey, journeyTimeout, navbar, openFromHome,
  openFromMenu, restoreConfirmed, row, welcomeAnswered,
} from './lib/person.mjs';

const playwright = requireBrowser();
requireApp();

// This device owns the recurring rows: the key of its own DeviceInfo row, the only one of a new ledger.
const OWN_DEVICE = '(SELECT min(key) FROM DeviceInfo)';

const ENDED_WEEKLY = `
  UPDATE Settings SET currency = 'USD', locale = 'en_US', monthlyCycleStart = 1;
  INSERT INTO Category (key, name, icon, deleteOK, seqNum) VALUES (900, 'Courses', 'Cart.png', 'Y', 0);
  INSERT INTO SubCategory (key, catKey, name, icon, deleteOK, seqNum) VALUES (901, 900, 'Épicerie 🧺', 'Cart.png', 'Y', 0);
  INSERT INTO Account (key, name, accountType, balance, balanceDate, includeAccount, deleteOK, seqNum, icon)
    VALUES (1, 'Compte joint', 'Checking', 2000, '2027-09-01', 'Y', 'Y', 0, 'Bank.png');
  INSERT INTO RecurringExpense (subCatKey, catKey, amount, currency, currencyAmount, timesAYear, nextGenDate,
      endDate, modulus, payFrom, payee, generateNow, deviceIdKey, startDate)
    VALUES (901, 900, '30', 'USD', '30', 6, '2027-10-05', '2028-01-11', 0, 1, 0, 'N', ${OWN_DEVICE}, '2027-09-07');
  UPDATE RecurringExpense SET deviceKey = key;
  INSERT INTO Expense (key, date, catKey, subCatKey, amount, currency, currencyAmount, notes, isDetailEntry,
      masterKey, payFrom)
    VALUES (5000, '2028-01-20', 900, 901, 42.5, 'USD', '42.5', 'Marché du samedi', 'Y', -1, 1);
  INSERT INTO AccountTrans (accountKey, timeStamp, transType, transKey, transDate, transAmount, checked)
    VALUES (1, '2028-01-20 09:00:00', 1, 5000, '2028-01-20', 42.5, 'Y');
  UPDATE Settings SET lastRun = '2027-09-30 09:00:00';`;

const owedCount = (sql) => sql("SELECT count(*) || ' ' || min(date) || ' ' || max(date) FROM Expense WHERE notes = 'Recurring expense';");

// Waits until `read()` answers `expected` (the app's daily generation runs a moment after it
// becomes active).
async function eventually(read, expected, what) {
  let got;
  for (const start = Date.now(); Date.now() - start < journeyTimeout();) {
    got = read();
    if (got === expected) return;
    await new Promise((r) => setTimeout(r, 200));
  }
  assert.equal(got, expected, what);
}

async function endedWeekly({ page, device, shot, sql }) {
  await eventually(() => owedCount(sql), '15 2027-10-05 2028-01-11', 'every week owed up to the end, none after');
  assert.equal(sql("SELECT nextGenDate FROM RecurringExpense;"), '2028-01-18');
  await navbar(page, 'Brivane').waitFor();
  await openFromHome(page, device, 'Accounts');
  await row(page, 'Compte joint').click();
  // 2000 less 15 weeks of 30.00 and the market's 42.50.
  await exactText(page, '$1,507.50').waitFor();
  await fieldShows(page, 'label6', '$42.50');  // the reconciled funds out
  await shot('ended-weekly-account');
  await field(page, 'viewTransactionsButton').click();
  await exactText(page, 'Closing balance').waitFor();
  await field(page, 'prevButton').click();
  await navbar(page, 'Jan 2028').waitFor();
  await answered(page).locator('[data-kind="cell"]', { hasText: '$30.00' }).nth(1).waitFor();
  assert.equal(await answered(page).locator('[data-kind="cell"]', { hasText: '$30.00' }).count(), 2,
    'the weeks of 4 and 11 January');
  await shot('ended-weekly-register');

  // The reconciled market expense, opened and saved as it is.
  await row(page, '$42.50').click();
  await navbar(page, 'Update Expense').waitFor();
  await shot('reconciled-opened');
  await bar(page, 'Save').click();
  await gone(navbar(page, 'Update Expense'));
  await navbar(page, 'Jan 2028').waitFor();
  assert.equal(sql("SELECT checked FROM AccountTrans WHERE transType = 1 and transKey = 5000;"), 'Y',
    'the unchanged expense stays reconciled');
  await back(page);
  await fieldShows(page, 'label6', '$42.50');
  await shot('reconciled-kept');
}

// ---- A new device ----

const OLD_DEVICE = `
  UPDATE Settings SET currency = 'USD', locale = 'en_US', monthlyCycleStart = 1;
  INSERT INTO Category (key, name, icon, deleteOK, seqNum) VALUES (900, 'Logement', 'Home.png', 'Y', 0);
  INSERT INTO SubCategory (key, catKey, name, icon, deleteOK, seqNum) VALUES (901, 900, 'Loyer', 'Home.png', 'Y', 0);
  INSERT INTO RecurringExpense (subCatKey, catKey, amount, currency, currencyAmount, timesAYear, nextGenDate,
      modulus, payFrom, payee, generateNow, deviceIdKey, startDate)
    VALUES (901, 900, '700', 'USD', '700', 0, '2026-04-05', 0, 0, 0, 'N', ${OWN_DEVICE}, '2026-01-05');
  UPDATE RecurringExpense SET deviceKey = key;
  INSERT INTO RecurringIncome (name, amount, currency, currencyAmount, timesAYear, nextGenDate, modulus, notes,
      addIncomeTo, generateNow, deviceIdKey, startDate)
    VALUES ('Salaire', 2500, 'USD', '2500', 0, '2026-04-01', 0, '', 0, 'N', ${OWN_DEVICE}, '2026-01-01');
  UPDATE RecurringIncome SET deviceKey = key;
  UPDATE Settings SET lastRun = '2026-03-20 09:00:00';`;

const CODED = /http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{12}\//;

async function wifiScreen(page, device) {
  await openFromMenu(page, device, 'Settings');
  await exactText(page, 'Password Protection').waitFor();
  const caption = exactText(page, 'Backup/Restore');
  const list = answered(page).locator('[data-kind="table"]', { hasText: /Email|Group/ }).last();
  for (let i = 0; i < 20 && !(await caption.isVisible().catch(() => false)); ++i) {
    await list.hover();
    await page.mouse.wheel(0, 150);
    await settled(page);
  }
  await caption.click({ position: { x: 8, y: 8 } });
  await answered(page).locator('[data-kind="segmented"] > div', { hasText: 'WiFi' }).last().click();
  await exactText(page, 'Backup App Data').waitFor();
}

// The address the Wi-Fi screen shows once its button is tapped.
async function wifiAddress(page, button, says) {
  await exactText(page, button).click();
  const message = field(page, 'backupRestoreMessage');
  await message.filter({ hasText: says }).waitFor();
  return (await message.textContent()).match(CODED)[0];
}

// The old device's backup, downloaded by a computer's browser.
async function backupOf(page, device, browser) {
  await wifiScreen(page, device);
  const address = await wifiAddress(page, 'Backup App Data', 'point your browser at');
  const computer = await browser.context.newPage();
  try {
    await computer.goto(address);
    const [download] = await Promise.all([computer.waitForEvent('download'),
      computer.locator('a[href="Brivane.data"]').click()]);
    return readFileSync(await download.path());
  } finally {
    await computer.close();
  }
}

// The backup uploaded to the new device and restored there: asked, then the restart prompt.
async function restoreOn(page, device, browser, app, backup) {
  await wifiScreen(page, device);
  const address = await wifiAddress(page, 'Restore App Data', 'to restore application data');
  const computer = await browser.context.newPage();
  try {
    await computer.goto(address);
    await computer.locator('input[type="file"]').setInputFiles({ name: 'Brivane.data',
      mimeType: 'application/octet-stream', buffer: backup });
    await Promise.all([computer.waitForNavigation(), computer.locator('input[value="Restore"]').click()]);
  } finally {
    await computer.close();
  }
  await restoreConfirmed(page, app);
}

const generated = (sql) => sql("SELECT (SELECT count(*) || ' ' || ifnull(max(date), '-') FROM Expense WHERE amount = 700) "
  + "|| ' / ' || (SELECT count(*) || ' ' || ifnull(max(date), '-') FROM Income WHERE amount = 2500);");

async function newDevice({ page, device, shot, browser }) {
  const backup = await backupOf(page, device, browser);
  await shot('old-device-backup');

  const documents = documentsFolder(`brivane-recurring-new-${device}-`);
  const other = await newDevicePage(browser, device);
  other.setDefaultTimeout(journeyTimeout());
  const env = { ...offline, TZ: 'Europe/Paris' };
  let app;
  try {
    app = await launchApp(documents, device, { clock: '2026-03-21 10:00:00', env });
    await ledgerReady(app);
    await other.goto(app.url);
    await navbar(other, 'Brivane').waitFor();
    await welcomeAnswered(other, device);
    const sql = (s) => sqlOn(documents, s);
    const ownId = sql('SELECT deviceId FROM DeviceInfo;');
    await restoreOn(other, device, browser, app, backup);
    await screenshot(other, `recurring-${device}-new-device-restored`);
    assert.equal(generated(sql), '0 - / 0 -', 'nothing is due yet');

    // A month on: April's rent and salary, made on the new device under its own identifier.
    assert.equal(await app.setClock('2026-04-20 10:00:00'), '2026-04-20 10:00:00');
    await eventually(() => generated(sql), '1 2026-04-05 / 1 2026-04-01', 'the month\'s entries, made here');
    assert.equal(sql('SELECT DISTINCT d.deviceId FROM RecurringExpense r JOIN DeviceInfo d ON d.key = r.deviceIdKey;'),
      ownId);
    await goHome(other, device);
    await exactText(other, '$2,500.00').waitFor();
    await exactText(other, '$700.00').waitFor();
    await screenshot(other, `recurring-${device}-new-device-april`);

    // Once: the app started again later in the month makes nothing more.
    await app.stop();
    app = await launchApp(documents, device, { clock: '2026-04-28 10:00:00', env });
    await other.goto(app.url);
    await navbar(other, 'Brivane').waitFor();
    await exactText(other, '$700.00').waitFor();
    // The day's run after the start is over once it has recorded the day.
    await eventually(() => sql('SELECT date(lastRun) FROM Settings;'), '2026-04-28', 'the day\'s run');
    assert.equal(generated(sql), '1 2026-04-05 / 1 2026-04-01', 'each entry once');
  } finally {
    await other.close();
    if (app) await app.stop();
    removeDocuments(documents);
  }
}

const weekly = await journey(playwright, 'recurring', ['phone', 'tablet'], endedWeekly,
  { clock: '2028-02-29 10:00:00', ledger: ENDED_WEEKLY });
const moved = await journey(playwright, 'recurring-new-device', ['phone', 'tablet'], newDevice,
  { clock: '2026-03-20 10:00:00', ledger: OLD_DEVICE });
process.exit(weekly && moved ? 0 : 1);
