// Browser test of the budget screens on a phone and a tablet, on the real brivane: a monthly budget
// with rollover set through the budget form and its amount pad, the next month overridden, expenses
// added to the ledger while the app is stopped (as the other browser tests seed it), and then the
// bars, the available amounts, the history and the monthly view following them. Screenshots of each
// step go to the artefacts folder.
import { rmSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import assert from 'node:assert/strict';

import { preparedLedger, requireApp, sqlcipher, startApp } from './lib/app.mjs';
import {
  barButton, byLabel, byOutlet, byText, launchBrowser, newDevicePage, panelButton, requireBrowser, screenshot,
  stopServing, artifacts,
} from './lib/browser.mjs';

const playwright = requireBrowser();
requireApp();

const LEDGER = `
  DELETE FROM SubCategory; DELETE FROM Category; DELETE FROM Expense;
  UPDATE Settings SET currency = 'USD', locale = 'en_US', initialBudget = 0, monthlyCycleStart = 1,
    showMonthlyBudgetView = 'N';
  INSERT INTO Category (name, icon, deleteOK, seqNum) VALUES ('Household', 'Home.png', 'N', 0);
  INSERT INTO SubCategory (catKey, name, icon, deleteOK, seqNum, expenseType)
    SELECT key, 'Groceries', 'Lunch.png', 'Y', 0, 1 FROM Category WHERE name = 'Household';`;

const EXPENSES = `
  INSERT INTO Expense (date, catKey, subCatKey, amount, isDetailEntry)
    SELECT date('now', 'localtime', 'start of month'), catKey, key, 120, 'Y' FROM SubCategory WHERE name = 'Groceries';
  INSERT INTO Expense (date, catKey, subCatKey, amount, isDetailEntry)
    SELECT date('now', 'localtime', 'start of month', '+1 month', '+2 days'), catKey, key, 430, 'Y'
    FROM SubCategory WHERE name = 'Groceries';`;

const row = (page, text) => page.locator('[data-kind="cell"]').filter({ hasText: text }).last();
const navbarWith = (page, title) => page.locator('[data-kind="navbar"]', { hasText: title }).last();
const rowShows = (page, name, texts) =>
  page.waitForFunction(({ n, t }) => [...document.querySelectorAll('[data-kind="cell"]')]
    .some((c) => c.textContent.includes(n) && t.every((x) => c.textContent.includes(x))), { n: name, t: texts });

async function openBudget(page, device) {
  if (device === 'tablet') await byText(page, 'Budget').click();
  else await byLabel(page, 'Budget').click();
  await row(page, 'Household').waitFor();
}

// Types `digits` on the amount pad and saves it.
async function padEnters(page, device, digits) {
  const scope = device === 'tablet' ? page.locator('[data-kind="popover"]').last() : page;
  await scope.locator('[data-outlet="displayField"]').waitFor();
  await scope.locator('[aria-label="All Clear"]').click();
  const names = ['zero', 'one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine'];
  for (const d of digits) await scope.locator(`[data-outlet="${names[Number(d)]}"]`).click();
  await scope.locator('[data-kind="baritem"]', { hasText: 'Save' }).last().click();
  if (device === 'tablet') await page.locator('[data-kind="popover"]').waitFor({ state: 'detached' });
}

async function setBudget(page, device) {
  await openBudget(page, device);
  await screenshot(page, `budgets-${device}-categories-empty`);
  await row(page, 'Household').click();
  await row(page, 'Groceries').click();
  await navbarWith(page, 'Set Budget').waitFor();
  await byLabel(page, 'Enter budget amount').click();
  await padEnters(page, device, '300');
  await byLabel(page, 'Rollover').click();
  await byOutlet(page, 'rolloverBalance').fill('50');
  await screenshot(page, `budgets-${device}-form`);
  await barButton(page, 'Save').last().click();
  await rowShows(page, 'Groceries', ['$350.00', 'Monthly']);

  // Next month gets 400 instead of the default 300.
  await row(page, 'Groceries').click();
  await byText(page, 'Budget Override').click();
  await navbarWith(page, 'Budget Override').waitFor();
  await byOutlet(page, 'cycleDatePicker').locator('select').selectOption('1');
  await page.waitForFunction(() => [...document.querySelectorAll('[data-outlet="budgetAmount"]')]
    .some((e) => (e.value || e.textContent).includes('300.00')));
  await byLabel(page, 'Enter override amount').click();
  await padEnters(page, device, '400');
  await byText(page, 'Save').click();
  await byText(page, 'Saved').waitFor();
  await screenshot(page, `budgets-${device}-override`);
}

async function seesFigures(page, device) {
  await openBudget(page, device);
  // 300 + 50 rolled over, 120 spent: 230 left.
  await rowShows(page, 'Household', ['$350.00', '$120.00', '$230.00']);
  await byText(page, '$230.00').waitFor();
  await screenshot(page, `budgets-${device}-categories`);
  await row(page, 'Household').click();
  await rowShows(page, 'Groceries', ['$350.00', 'Monthly', '$120.00', '$230.00']);
  const bar = page.locator('[data-outlet="progressView"]').last();
  const box = await bar.boundingBox();
  assert.ok(box && box.width > 100, `the bar is drawn (${box && box.width} points)`);
  await screenshot(page, `budgets-${device}-subcategories`);

  // The history: the current month with its own figures.
  await row(page, 'Groceries').click();
  await byText(page, 'Budget History').click();
  await rowShows(page, '', ['$350.00', '$120.00', '$230.00']);
  await screenshot(page, `budgets-${device}-history`);
  await page.locator('.back').last().click();
  await navbarWith(page, 'Set Budget').waitFor();
  await barButton(page, 'Cancel').click();
  await row(page, 'Groceries').waitFor();
  await page.locator('.back').last().click();
  await row(page, 'Household').waitFor();

  // The monthly view, chosen in the budget options, shows next month's override and spending.
  await byLabel(page, 'Budget Options').click();
  await byOutlet(page, 'budgetViewSegmentedControl').getByText('Monthly').click();
  await panelButton(page, 'OK').click();
  if (device === 'tablet') await page.mouse.click(900, 300);
  else await page.locator('.back').last().click();
}

async function seesMonths(page, device) {
  await openBudget(page, device);
  await byOutlet(page, 'nextButton').click();
  // Next month: the override of 400, 430 spent.
  await rowShows(page, 'Household', ['$400.00', '$430.00', '-$30.00']);
  await screenshot(page, `budgets-${device}-monthly-next`);
}

async function flow(browser, device) {
  const page = await newDevicePage(browser, device);
  const documents = await preparedLedger(page, 'brivane-budgets', device, LEDGER);
  let app;
  try {
    app = await startApp(documents, device);
    await page.goto(app.url);
    await setBudget(page, device);
    assert.equal(await stopServing(app.child), 0);
    app = undefined;
    execFileSync(sqlcipher, [path.join(documents, 'brivane.db'), EXPENSES]);
    app = await startApp(documents, device);
    await page.goto(app.url);
    await seesFigures(page, device);
    assert.equal(await stopServing(app.child), 0);
    app = await startApp(documents, device);
    await page.goto(app.url);
    await seesMonths(page, device);
    console.log(`ok ${device}`);
    return true;
  } catch (err) {
    console.error(`not ok ${device}: ${err.stack || err}`);
    await page.screenshot({ path: path.join(artifacts, `budgets-${device}-failed.png`) }).catch(() => {});
    return false;
  } finally {
    await page.close();
    if (app) await stopServing(app.child);
    rmSync(documents, { recursive: true, force: true });
  }
}

const browser = await launchBrowser(playwright);
let passed = true;
for (const device of ['phone', 'tablet']) passed = (await flow(browser, device)) && passed;
await browser.close();
process.exit(passed ? 0 : 1);
