// Journey: a budget over two cycles. The real brivane on a ledger with one category (seeded with
// SQL before the start), its clock in the middle of March. The person sets a monthly budget of 300
// with 50 rolled over into March and an override of 400 for April, books 120 of groceries, and
// follows the bars, the available amount and the history; then the clock passes into April, the
// app closes March's period (its 230 left roll over) and the person books 430 more: April's bars,
// the history and the monthly view follow. On a phone and a tablet, with screenshots of each step.
import assert from 'node:assert/strict';

import { requireApp } from './lib/app.mjs';
import { gone, requireBrowser } from './lib/browser.mjs';
import {
  alertButton, back, bar, exactText, field, goHome, isTablet, journey, labelled, navbar, openFromHome, padEnters,
  pickCategory, row, rowShows, tapOutside, typeInto,
} from './lib/person.mjs';

const playwright = requireBrowser();
requireApp();

const LEDGER = `
  DELETE FROM SubCategory; DELETE FROM Category; DELETE FROM Expense;
  UPDATE Settings SET currency = 'USD', locale = 'en_US', initialBudget = 0, monthlyCycleStart = 1,
    showMonthlyBudgetView = 'N';
  INSERT INTO Category (name, icon, deleteOK, seqNum) VALUES ('Ménage', 'Home.png', 'N', 0);
  INSERT INTO SubCategory (catKey, name, icon, deleteOK, seqNum, expenseType)
    SELECT key, 'Épicerie 🧺', 'Lunch.png', 'Y', 0, 1 FROM Category WHERE name = 'Ménage';`;

// The amount pad of the budget screens: in a popover on tablets.
async function budgetPad(page, device, opener, amount) {
  await padEnters(page, amount, { opener });
  if (isTablet(device)) await page.locator('[data-kind="popover"]').waitFor({ state: 'detached' }).catch(() => {});
}

async function openBudget(page, device) {
  await openFromHome(page, device, 'Budget');
  await row(page, 'Ménage').waitFor();
}

async function setBudget(page, device, shot) {
  await openBudget(page, device);
  await shot('empty');
  await row(page, 'Ménage').click();
  await row(page, 'Épicerie 🧺').click();
  await navbar(page, 'Set Budget').waitFor();
  await budgetPad(page, device, 'Enter budget amount', '300');
  await labelled(page, 'Rollover').click();
  await typeInto(page, 'rolloverBalance', '50');
  await shot('form');
  await bar(page, 'Save').click();
  await rowShows(page, ['Épicerie 🧺', '$350.00', 'Monthly']);

  // April gets 400 instead of 300.
  await row(page, 'Épicerie 🧺').click();
  await exactText(page, 'Budget Override').click();
  await navbar(page, 'Budget Override').waitFor();
  await field(page, 'cycleDatePicker').locator('select').selectOption('1');
  await page.waitForFunction(() => [...document.querySelectorAll('[data-outlet="budgetAmount"]')]
    .some((e) => (e.value || e.textContent).includes('300.00')));
  await budgetPad(page, device, 'Enter override amount', '400');
  await exactText(page, 'Save').click();
  await exactText(page, 'Saved').waitFor();
  await shot('override');
}

async function spend(page, device, amount, notes) {
  await openFromHome(page, device, 'Expenses');
  await bar(page, '+').click();
  await navbar(page, 'Add Expense').waitFor();
  await pickCategory(page, 'Ménage', 'Épicerie 🧺');
  await padEnters(page, amount);
  await typeInto(page, 'notes', notes);
  await bar(page, 'Save').click();
  await gone(navbar(page, 'Add Expense'));
}

// The figures of a cycle: the category's row and the subcategory's, its bar, and its history.
async function figures(page, device, shot, { budget, spent, left, history, what }) {
  await openBudget(page, device);
  await rowShows(page, ['Ménage', budget, spent, left]);
  await shot(`${what}-categories`);
  await row(page, 'Ménage').click();
  await rowShows(page, ['Épicerie 🧺', budget, 'Monthly', spent, left]);
  const bar_ = await field(page, 'progressView').boundingBox();
  assert.ok(bar_ && bar_.width > 100, `the bar is drawn (${bar_ && bar_.width} points)`);
  await shot(`${what}-subcategories`);
  await row(page, 'Épicerie 🧺').click();
  await exactText(page, 'Budget History').click();
  for (const texts of history) await rowShows(page, texts);
  await shot(`${what}-history`);
  await back(page);
  await navbar(page, 'Set Budget').waitFor();
  await bar(page, 'Cancel').click();
  await row(page, 'Épicerie 🧺').waitFor();
}

// The monthly view, chosen in the budget options: April, and March before it.
async function monthlyView(page, device, shot) {
  await openBudget(page, device);
  await labelled(page, 'Budget Options').click();
  await field(page, 'budgetViewSegmentedControl').getByText('Monthly').click();
  await alertButton(page, 'OK').click();
  if (isTablet(device)) await tapOutside(page);
  else await back(page);
  await openFromHome(page, device, 'Budget', 'Apr 2026');
  await rowShows(page, ['Ménage', '$630.00', '$430.00', '$200.00']);
  await shot('monthly-april');
  await field(page, 'prevButton').click();
  await navbar(page, 'Mar 2026').waitFor();
  await rowShows(page, ['Ménage', '$350.00', '$120.00', '$230.00']);
  await shot('monthly-march');
}

const passed = await journey(playwright, 'budgets', ['phone', 'tablet'], async ({ page, device, shot, app }) => {
  await setBudget(page, device, shot);
  await spend(page, device, '120', 'Wochenmarkt 🥕');
  // March: 300 and 50 rolled over, 120 spent.
  await figures(page, device, shot, { what: 'march', budget: '$350.00', spent: '$120.00', left: '$230.00',
    history: [['$350.00', '$120.00', '$230.00']] });

  await goHome(page, device);
  assert.equal(await app.setClock('2026-04-01 00:00:05'), '2026-04-01 00:00:05');
  await spend(page, device, '430', 'Grand ménage de printemps');
  // April: the override of 400 and March's 230 rolled over, 430 spent; March in the history.
  await figures(page, device, shot, { what: 'april', budget: '$630.00', spent: '$430.00', left: '$200.00',
    history: [['$630.00', '$430.00', '$200.00'], ['$350.00', '$120.00', '$230.00']] });
  await monthlyView(page, device, shot);
}, { ledger: LEDGER });
process.exit(passed ? 0 : 1);
