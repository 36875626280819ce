// Browser test of the forecasts on a phone and a tablet: the real brivane on a small ledger with a
// twice-a-month salary, a monthly expense and bill and a transfer. The forecast (phones from the
// side menu, tablets in the home screen's popover) draws its chart of three cycles and lists one
// row per cycle; a cycle opens its entries; an account's register opens the account's balance
// forecast with its month-end rows. Screenshots of each step go to the artefacts.
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import assert from 'node:assert/strict';

import { requireApp, sqlcipher, startApp } from './lib/app.mjs';
import {
  byLabel, byOutlet, byText, eachDevice, launchBrowser, requireBrowser, screenshot, stopServing, waitForNewLedger,
} from './lib/browser.mjs';

const playwright = requireBrowser();
requireApp();

// Three forecast cycles, calendar months; two accounts; recurring entries, a bill and a transfer from
// the next month on (NEXT), so that whatever today is they fall in the second cycle and later.
const NEXT = "date('now', 'localtime', 'start of month', '+1 months'";
const LEDGER = `
  UPDATE Settings SET monthlyCycleStart = 1, future2 = '1', future3 = '0', future4 = 'N';
  INSERT INTO Account (name, accountType, balance, balanceDate, includeAccount, deleteOK, seqNum, icon, currency)
    VALUES ('Checking', 'Checking', 2500, date('now', 'localtime', '-30 days'), 'Y', 'Y', 0, 'Bank.png', 'USD');
  INSERT INTO Account (name, accountType, balance, balanceDate, includeAccount, deleteOK, seqNum, icon, currency)
    VALUES ('Savings', 'Checking', 100, date('now', 'localtime', '-30 days'), 'Y', 'Y', 1, 'Bank.png', 'USD');
  INSERT INTO Payee (name) VALUES ('Power Co');
  INSERT INTO RecurringIncome (name, amount, currencyAmount, timesAYear, nextGenDate, startDate, modulus,
    addIncomeTo, generateNow, notes)
    VALUES ('Salary', 1500, '1500', 10, ${NEXT}, '+2 days'), ${NEXT}, '+2 days'), 0,
    1, 'N', '');
  INSERT INTO RecurringExpense (subCatKey, catKey, amount, currencyAmount, timesAYear, nextGenDate, startDate,
    modulus, payFrom, generateNow, notes)
    VALUES (1, 1, '400', '400', 0, ${NEXT}, '+4 days'), ${NEXT}, '+4 days'), 0, 1,
    'N', '');
  INSERT INTO RecurringBill (billType, payeeOrAccountKey, amount, currencyAmount, nextGenDate, startDate,
    recurringIndex, modulus, fromAccountKey, notes, generateNow)
    VALUES (0, (SELECT max(key) FROM Payee), '90', '90', ${NEXT}, '+1 days'),
    ${NEXT}, '+1 days'), 0, 0, 1, 'Electricity', 'N');
  INSERT INTO Bill (payeeKey, amount, currencyAmount, dueDate, paid, billType, fromAccountKey, notes)
    VALUES ((SELECT max(key) FROM Payee), 90, '90', ${NEXT}, '+1 days'), 'N', 0, 1, 'Electricity');
  INSERT INTO Transfer (transferDate, fromAccount, toAccount, amount, currencyAmount, notes)
    VALUES (${NEXT}, '+9 days'), 1, 2, 200, '200', 'Rainy day');`;

const navbarWith = (page, title) => page.locator('[data-kind="navbar"]', { hasText: title }).first();
const cell = (page, text) => page.locator('[data-kind="cell"]').filter({ hasText: text }).last();

// The forecast chart's canvas once drawn: how many pixels it inked, and its labels.
async function chartDrawn(scope) {
  const element = scope.locator('[data-outlet="forecastChart"]').last();
  await element.waitFor();
  const frame = await (await element.elementHandle()).contentFrame();
  await frame.waitForFunction(() => window.forecastChart !== undefined, null, { timeout: 15000 });
  return frame.evaluate(() => {
    const canvas = document.getElementById('forecast');
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let n = 0;
    for (let i = 3; i < pixels.length; i += 4) if (pixels[i] !== 0) n += 1;
    const c = window.forecastChart;
    return { n, labels: c.data.labels, income: c.data.datasets[1].data };
  });
}

async function forecastShows(page, scope, device) {
  await navbarWith(scope, 'Forecast').waitFor();
  const chart = await chartDrawn(scope);
  assert.equal(chart.labels.length, 3, 'three cycles on the chart');
  assert.ok(chart.n > 1500, `the forecast chart drew ${chart.n} pixels`);
  assert.equal(chart.income.reduce((a, b) => a + b, 0), 6000, 'the salary is projected twice a month');
  const cycles = scope.locator('[data-kind="cell"]').filter({ hasText: 'Expenses' });
  assert.equal(await cycles.count(), 3, 'a row per cycle');
  await page.waitForTimeout(300);
  await screenshot(page, `forecast-${device}`);

  // The second cycle's entries: the salary, the projected expense and the unpaid bill.
  await cycles.nth(1).click();
  await cell(scope, 'Power Co').waitFor();
  await cell(scope, 'Salary').waitFor();
  await page.waitForTimeout(300);
  await screenshot(page, `forecast-${device}-cycle`);
}

async function accountForecastShows(page, device) {
  await page.locator('[data-kind="cell"]').filter({ hasText: 'Checking' }).first().click();
  await byOutlet(page, 'viewTransactionsButton').click();
  await byOutlet(page, 'forecastButton').click();
  await cell(page, 'Current Balance').waitFor();
  await cell(page, 'Transfer out').waitFor();
  assert.equal(await page.locator('[data-kind="cell"]').filter({ hasText: 'Month-end Balance' }).count() > 0, true);
  await page.waitForTimeout(300);
  await screenshot(page, `forecast-${device}-account`);
}

// Sandboxed web views stay in the page's process, where the test can read their canvases.
const browser = await launchBrowser(playwright, { args: ['--disable-features=IsolateSandboxedIframes'] });
const passed = await eachDevice(browser, ['phone', 'tablet'], 'forecast', async ({ page, device, documents, started }) => {
  const first = await startApp(documents, device);
  await page.goto(first.url);
  await navbarWith(page, 'Brivane').waitFor();
  await waitForNewLedger(page, documents);
  assert.equal(await stopServing(first.child), 0);
  execFileSync(sqlcipher, [path.join(documents, 'brivane.db'), LEDGER]);
  const app = started(await startApp(documents, device));
  await page.goto(app.url);
  await navbarWith(page, 'Brivane').waitFor();

  if (device === 'tablet') {
    await byLabel(page, 'Forecast').click();
    await forecastShows(page, page.locator('[data-kind="popover"]'), device);
    await page.mouse.click(900, 600);
    await page.locator('[data-kind="popover"]').waitFor({ state: 'detached' });
    await byText(page, 'Accounts').click();
  } else {
    await byLabel(page, 'Menu').click();
    await byText(page, 'Forecast').click();
    await forecastShows(page, page, device);
    await page.locator('.back').last().click();
    await byLabel(page, 'Menu').click();
    await byText(page, 'Dashboard').click();
    await navbarWith(page, 'Brivane').waitFor();
    await byLabel(page, 'Accounts').click();
  }
  await navbarWith(page, 'Accounts').waitFor();
  await accountForecastShows(page, device);
});
await browser.close();
process.exit(passed ? 0 : 1);
