// Browser test of the expense lists on a phone and a tablet: the real brivane on a ledger with a few
// expenses this month and last, the monthly list opened from the home screen, stepped to last month
// and back, sorted by date, a section opened; an expense found by search and opened in the expense
// form; and, once the expense form can delete, one deleted and gone from the list. Screenshots of
// each step go to the artefacts folder.
import { readdirSync, rmSync } from 'node:fs';
import path from 'node:path';
import assert from 'node:assert/strict';

import { everyDevice, requireApp } from './lib/app.mjs';
import {
  artifacts, byLabel, byOutlet, byText, launchBrowser, panelButton, requireBrowser, screenshot,
} from './lib/browser.mjs';

const playwright = requireBrowser();
requireApp();

// Two categories (Car first in the display order), two expenses today, one on the 1st of this
// month and one last month; notes that a "%" or "_" taken as a wildcard would find too.
const LEDGER = `
  INSERT INTO Category (key, name, icon, deleteOK, seqNum) VALUES (900, 'Household', '', 'Y', 1);
  INSERT INTO Category (key, name, icon, deleteOK, seqNum) VALUES (910, 'Car', '', 'Y', 0);
  INSERT INTO SubCategory (key, catKey, name, icon, deleteOK, seqNum) VALUES (901, 900, 'Groceries', 'Cart.png', 'Y', 0);
  INSERT INTO SubCategory (key, catKey, name, icon, deleteOK, seqNum) VALUES (911, 910, 'Fuel', 'Car.png', 'Y', 0);
  INSERT INTO Expense (date, catKey, subCatKey, amount, notes, isDetailEntry)
    VALUES (date('now', 'localtime'), 900, 901, 42.5, 'Bread and cheese', 'Y');
  INSERT INTO Expense (date, catKey, subCatKey, amount, notes, isDetailEntry)
    VALUES (date('now', 'localtime'), 910, 911, 30, '100% diesel', 'Y');
  INSERT INTO Expense (date, catKey, subCatKey, amount, notes, isDetailEntry)
    VALUES (date('now', 'localtime', 'start of month'), 900, 901, 7.25, 'Bread_and_milk', 'Y');
  INSERT INTO Expense (date, catKey, subCatKey, amount, notes, isDetailEntry)
    VALUES (date('now', 'localtime', 'start of month', '-1 months', '+9 days'), 900, 901, 12, '1000 calories', 'Y');`;

const monthCaption = (offset) => {
  const d = new Date();
  d.setDate(1);
  d.setMonth(d.getMonth() + offset);
  return `${d.toLocaleString('en-US', { month: 'short' })} ${d.getFullYear()}`;
};
const navbarWith = (page, text) => page.locator('[data-kind="navbar"]', { hasText: text }).last();
const row = (page, text) => page.locator('[data-kind="cell"]', { hasText: text }).last();
const rowCount = (page, text) => page.locator('[data-kind="cell"]', { hasText: text }).count();

async function backTo(page, text) {
  await page.locator('.back').last().click();
  await navbarWith(page, text).waitFor();
}

async function openFromHome(page, device, label) {
  await navbarWith(page, 'Brivane').waitFor();
  if (device === 'tablet') await byText(page, label).click();
  else await byLabel(page, label).click();
}

async function monthlyList(page, device) {
  await openFromHome(page, device, 'Expenses');
  const title = navbarWith(page, monthCaption(0));
  await title.waitFor();
  await title.filter({ hasText: '$79.75' }).waitFor();
  // By category: Car (open, the first section) above Household (closed).
  await row(page, 'Fuel').waitFor();
  assert.equal(await rowCount(page, 'Groceries'), 0, 'the second section starts closed');
  await byText(page, '$49.75').waitFor();
  await screenshot(page, `expenses-${device}-by-category`);
  await byLabel(page, 'Household').click();
  await row(page, 'Groceries').waitFor();
  assert.equal(await rowCount(page, 'Groceries'), 2);
  await screenshot(page, `expenses-${device}-opened`);

  await byOutlet(page, 'prevButton').click();
  const last = navbarWith(page, monthCaption(-1));
  await last.filter({ hasText: '$12.00' }).waitFor();
  await byText(page, 'Household').waitFor();
  await row(page, 'Groceries').waitFor();
  await screenshot(page, `expenses-${device}-last-month`);
  await byOutlet(page, 'nextButton').click();
  await navbarWith(page, monthCaption(0)).filter({ hasText: '$79.75' }).waitFor();

  await page.locator('[data-outlet="sortOrder"]').getByText('By Date').click();
  await byText(page, new Date().getDate() === 1 ? '$79.75' : '$72.50').waitFor();  // today's section
  await screenshot(page, `expenses-${device}-by-date`);
  await page.locator('[data-outlet="sortOrder"]').getByText('By Category').click();
  await byText(page, '$49.75').waitFor();
}

// Finds an expense by a word with a percent sign, and one by a word with underscores; opens it.
async function search(page, device) {
  if (device === 'tablet') await openFromHome(page, device, 'Search');
  else {
    await backTo(page, 'Brivane');
    await openFromHome(page, device, 'Search');
  }
  const field = page.locator('[data-kind="searchbar"] input').last();
  await field.waitFor();
  await field.fill('100%');
  await row(page, 'Fuel').waitFor();
  assert.equal(await rowCount(page, 'Groceries'), 0, '"%" is no wildcard: "1000 calories" stays out');
  await navbarWith(page, 'Search').filter({ hasText: '$30.00' }).waitFor();
  await field.fill('d_and');
  await row(page, 'Groceries').waitFor();
  await page.waitForTimeout(300);
  assert.equal(await rowCount(page, 'Groceries'), 1, '"_" is no wildcard: "Bread and cheese" stays out');
  await screenshot(page, `expenses-${device}-search`);
  await row(page, 'Groceries').click();
  await byOutlet(page, 'trashButton').waitFor();
  await screenshot(page, `expenses-${device}-form`);
}

// The expense form's delete: the row is gone from the list and its total.
async function deleteFromList(page, device) {
  await byOutlet(page, 'trashButton').click();
  await panelButton(page, 'OK').click();
  await navbarWith(page, 'Search').waitFor();
  if (device !== 'tablet') await backTo(page, 'Brivane');
  await openFromHome(page, device, 'Expenses');
  await navbarWith(page, monthCaption(0)).filter({ hasText: '$72.50' }).waitFor();
  // The list keeps its open sections for the run: Household may be open already.
  if (await rowCount(page, 'Groceries') === 0) await byLabel(page, 'Household').click();
  await row(page, 'Groceries').waitFor();
  assert.equal(await rowCount(page, 'Groceries'), 1, 'the deleted expense is gone');
  await screenshot(page, `expenses-${device}-deleted`);
}

for (const old of readdirSync(artifacts).filter((f) => f.startsWith('expenses-'))) rmSync(path.join(artifacts, old));
const browser = await launchBrowser(playwright);
const passed = await everyDevice(browser, 'expenses', LEDGER, async (page, device) => {
  await monthlyList(page, device);
  await search(page, device);
  await deleteFromList(page, device);
});
await browser.close();
process.exit(passed ? 0 : 1);
