// Browser test of the accounts screens on a phone and a tablet: two accounts added through the
// account form in two currencies, the monthly register of an account with 250 expenses opened and a
// row reconciled (seen in the reconciled figures of the account), and the paged register paged
// through to its oldest row. Screenshots of each step go to the artefacts folder.
import assert from 'node:assert/strict';

import {
  barButton, byLabel, byOutlet, byText, requireBrowser, runLedgerDemoOnDevices, screenshot,
} from './lib/browser.mjs';

const demo = process.env.BRIVANE_PROGRAM;
const playwright = requireBrowser();

const row = (page, text) => page.locator('[data-kind="cell"]').filter({ hasText: text }).last();
const expectText = (page, outlet, text) =>
  page.waitForFunction(({ o, x }) => {
    const el = [...document.querySelectorAll(`[data-outlet="${o}"]`)].pop();
    return el && el.textContent.trim() === x;
  }, { o: outlet, x: text });

async function addAccount(page, { name, type, balance, currency }) {
  await barButton(page, '+').click();
  await byText(page, 'Add Account').waitFor();
  await byOutlet(page, 'name').fill(name);
  await byOutlet(page, 'accountType').fill(type);
  await byOutlet(page, 'balance').fill(balance);
  if (currency) {
    await byLabel(page, 'Pick currency').click();
    await row(page, currency).click();
    await expectText(page, 'currency', currency);
  }
  await screenshot(page, `accounts-${page.device}-form-${type.toLowerCase()}`);
  await barButton(page, 'Save').click();
  await byText(page, 'Accounts').waitFor();
}

// The section header of a type, opened when it is closed.
async function expand(page, type) {
  await byLabel(page, type).click();
}

async function flow(page, url) {
  const device = page.device;
  const pageSize = device === 'tablet' ? 100 : 50;
  await page.goto(url);
  await row(page, 'Household').waitFor();
  await screenshot(page, `accounts-${device}`);

  await addAccount(page, { name: 'Wallet', type: 'Cash', balance: '40' });
  await addAccount(page, { name: 'Livret', type: 'Savings', balance: '100', currency: 'EUR' });
  await expand(page, 'Savings');
  await row(page, 'Livret').waitFor();
  assert.match(await row(page, 'Livret').textContent(), /\$125\.00/, 'the home equivalent at the stored rate');
  await expand(page, 'Checking');
  await screenshot(page, `accounts-${device}-added`);

  // The monthly register: reconcile the newest expense.
  await row(page, 'Household').click();
  await byOutlet(page, 'viewTransactionsButton').click();
  await byText(page, 'Closing balance').waitFor();
  await page.locator('[data-outlet="checkedButton"]').first().click();
  await screenshot(page, `accounts-${device}-monthly-reconciled`);
  await page.locator('.back').last().click();
  await expectText(page, 'label6', '$1.00');  // the reconciled funds out
  await screenshot(page, `accounts-${device}-info`);

  // The paged register, to its oldest row.
  await byOutlet(page, 'viewTransactionsButton2').click();
  await row(page, 'Expense 1').waitFor();
  await screenshot(page, `accounts-${device}-paged-first`);
  const pages = Math.ceil(250 / pageSize);
  for (let i = 1; i < pages; i++) {
    await byOutlet(page, 'nextButton').click();
    await row(page, `Expense ${i * pageSize + 1}`).waitFor();
  }
  const table = page.locator('[data-kind="table"]').last();
  await table.evaluate((el) => { el.scrollTop = el.scrollHeight; el.dispatchEvent(new Event('scroll')); });
  await row(page, 'Expense 250').waitFor();
  await screenshot(page, `accounts-${device}-paged-last`);
}

await runLedgerDemoOnDevices(playwright, demo, 'accounts', ['phone', 'tablet'], flow);
