// Browser test of the income and recurring screens in the real brivane on a phone, a larger phone
// and a tablet: an income added in the income list; a recurring income and a recurring expense
// saved with their entries generated now (the default end date, a year on), shown in their
// recurring lists and, a month on, among the income and the expenses. Screenshots of each step go
// to the artefacts folder.
import { readdirSync, rmSync } from 'node:fs';
import path from 'node:path';

import { everyDevice, requireApp } from './lib/app.mjs';
import {
  artifacts, barButton, byLabel, byOutlet, byText, launchBrowser, requireBrowser, screenshot,
} from './lib/browser.mjs';

const playwright = requireBrowser();
requireApp();

const LEDGER = `
  INSERT INTO Category (key, name, icon, deleteOK, seqNum) VALUES (900, 'Household', '', 'Y', 0);
  INSERT INTO SubCategory (key, catKey, name, icon, deleteOK, seqNum) VALUES (901, 900, 'Groceries', 'Cart.png', 'Y', 0);`;

const monthCaption = (offset) => {
  const d = new Date();
  d.setDate(1);
  d.setMonth(d.getMonth() + offset);
  return `${d.toLocaleString('en-US', { month: 'short' })} ${d.getFullYear()}`;
};
const navbarWith = (page, text) => page.locator('[data-kind="navbar"]', { hasText: text }).last();
const row = (page, text) => page.locator('[data-kind="cell"]', { hasText: text }).last();

async function goHome(page, device) {
  if (device === 'tablet') return;
  for (let i = 0; i < 10 && !(await navbarWith(page, 'Brivane').isVisible()); ++i) {
    const back = page.locator('.back').last();
    if (await back.count()) await back.click().catch(() => {});
    await page.waitForTimeout(400);
  }
  await navbarWith(page, 'Brivane').waitFor();
}

async function openFromHome(page, device, label) {
  await goHome(page, device);
  if (device === 'tablet') await byText(page, label).click();
  else await byLabel(page, label).click();
  await navbarWith(page, monthCaption(0)).waitFor();
}

async function typeAmount(page, keys) {
  await byLabel(page, 'Enter amount').click();
  await byOutlet(page, 'displayField').waitFor();
  await byOutlet(page, 'ac').click();
  for (const k of keys) await byOutlet(page, k).click();
  await barButton(page, 'Save').last().click();
  await byOutlet(page, 'displayField').waitFor({ state: 'detached' });
}

// The recurring date picker as a form opens it for a new entry: tomorrow, a year on, "Now".
async function keepProposedDates(page, device) {
  await byLabel(page, 'Pick dates').click();
  await byText(page, 'Start').waitFor();
  await screenshot(page, `recurring-${device}-dates`);
  await barButton(page, 'Save').last().click();
  await byText(page, 'Start').waitFor({ state: 'detached' });
}

async function income(page, device) {
  await openFromHome(page, device, 'Income');
  await barButton(page, '+').last().click();
  await navbarWith(page, 'Add Income').waitFor();
  await byOutlet(page, 'name').fill('Salary');
  await typeAmount(page, ['one', 'two', 'zero', 'zero']);
  await screenshot(page, `recurring-${device}-income-form`);
  await barButton(page, 'Save').last().click();
  await navbarWith(page, monthCaption(0)).filter({ hasText: '$1,200.00' }).waitFor();
  await row(page, 'Salary').waitFor();
  await screenshot(page, `recurring-${device}-income-list`);
}

async function recurringIncome(page, device) {
  await byLabel(page, 'Recurring').click();
  await navbarWith(page, 'Recurring Income').waitFor();
  await barButton(page, '+').last().click();
  await navbarWith(page, 'Add Recurring Income').waitFor();
  await byOutlet(page, 'name').fill('Rent in');
  await typeAmount(page, ['three', 'zero', 'zero']);
  await keepProposedDates(page, device);
  await screenshot(page, `recurring-${device}-recurring-income-form`);
  await barButton(page, 'Save').last().click();
  await navbarWith(page, 'Recurring Income').waitFor();
  await row(page, 'Rent in').filter({ hasText: 'Every month.' }).waitFor();
  await screenshot(page, `recurring-${device}-recurring-income-list`);
  await page.locator('.back').last().click();
  await byOutlet(page, 'nextButton').click();
  await navbarWith(page, monthCaption(1)).filter({ hasText: '$300.00' }).waitFor();
  await row(page, 'Rent in').waitFor();
  await screenshot(page, `recurring-${device}-income-next-month`);
}

async function recurringExpense(page, device) {
  await openFromHome(page, device, 'Expenses');
  await byLabel(page, 'Recurring').click();
  await navbarWith(page, 'Recurring Expenses').waitFor();
  await barButton(page, '+').last().click();
  await navbarWith(page, 'Recurring Expense').waitFor();
  await byLabel(page, 'Pick category').click();
  await row(page, 'Household').click();
  await row(page, 'Groceries').click();
  await typeAmount(page, ['two', 'five']);
  await keepProposedDates(page, device);
  await screenshot(page, `recurring-${device}-recurring-expense-form`);
  await barButton(page, 'Save').last().click();
  await navbarWith(page, 'Recurring Expenses').waitFor();
  await row(page, 'Household - Groceries').filter({ hasText: '$25.00' }).waitFor();
  await screenshot(page, `recurring-${device}-recurring-expense-list`);
  await page.locator('.back').last().click();
  await byOutlet(page, 'nextButton').click();
  await navbarWith(page, monthCaption(1)).filter({ hasText: '$25.00' }).waitFor();
  await row(page, 'Groceries').waitFor();
  await screenshot(page, `recurring-${device}-expenses-next-month`);
}

for (const old of readdirSync(artifacts).filter((f) => f.startsWith('recurring-'))) rmSync(path.join(artifacts, old));
const browser = await launchBrowser(playwright);
const passed = await everyDevice(browser, 'recurring', LEDGER, async (page, device) => {
  await income(page, device);
  await recurringIncome(page, device);
  await recurringExpense(page, device);
});
await browser.close();
process.exit(passed ? 0 : 1);
