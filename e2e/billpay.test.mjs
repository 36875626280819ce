// Browser test of the bill form on a phone and a tablet: a monthly bill of 80 euros to a euro card
// account added with all its bills at once, the first one paid by a transfer from a dollar checking
// account (100 dollars at the stored rate), the bill then shown paid - in the list and by the form's
// View Payment - and both accounts' balances moved. Screenshots of each step go to the artefacts
// folder.
import assert from 'node:assert/strict';

import {
  barButton, byLabel, byOutlet, byText, requireBrowser, runLedgerDemoOnDevices, screenshot,
} from './lib/browser.mjs';

const demo = process.env.BRIVANE_PROGRAM;
const playwright = requireBrowser();

const row = (page, text) => page.locator('[data-kind="cell"]').filter({ hasText: text }).first();
const key = (page, outlet) => byOutlet(page, outlet).click();
const expectText = (page, outlet, text) =>
  page.waitForFunction(({ o, x }) => {
    const el = [...document.querySelectorAll(`[data-outlet="${o}"]`)].pop();
    return el && (el.value ?? el.textContent).trim() === x;
  }, { o: outlet, x: text });
// Back, or on a tablet's bill form its Cancel, which stands where Back would.
const back = async (page) => {
  const shown = page.locator('.back').filter({ visible: true });
  if (await shown.count()) await shown.last().click();
  else await barButton(page, 'Cancel').last().click();
};

async function addMonthlyCardBill(page) {
  const device = page.device;
  await barButton(page, '+').click();
  await byText(page, 'Add Recurring Bill').waitFor();
  await byOutlet(page, 'expenseOrTransfer').locator('div', { hasText: 'Transfer' }).click();
  await expectText(page, 'captionPayee', 'Account');
  await byLabel(page, 'Pick payee or account').click();
  await row(page, 'Visa').click();
  await expectText(page, 'currency', 'EUR');
  await byLabel(page, 'Enter amount').click();
  for (const k of ['eight', 'zero']) await key(page, k);
  await expectText(page, 'displayField', '80');
  await barButton(page, 'Save').last().click();
  await expectText(page, 'currencyAmount', '80');
  await byLabel(page, 'Pick due date').click();
  // The recurring date picker opens on tomorrow; its Save takes that start.
  await byText(page, 'Start').waitFor();
  await barButton(page, 'Save').last().click();
  await expectText(page, 'RecurringTextField', 'Every month');
  await screenshot(page, `billpay-${device}-new-monthly`);
  await barButton(page, 'Save').last().click();
  await row(page, 'Unpaid').waitFor();
  assert.equal(await page.locator('[data-kind="cell"]').filter({ hasText: 'Unpaid' }).count() >= 12, true,
    'a year of monthly bills written at once');
  await screenshot(page, `billpay-${device}-list`);
}

async function payFirstBillByTransfer(page) {
  const device = page.device;
  await row(page, 'Unpaid').click();
  await byText(page, 'Update Bill').waitFor();
  await byText(page, 'Make Payment').click();
  await expectText(page, 'toAccountTextField', 'Visa');
  await byLabel(page, 'Pick from account').click();
  await row(page, 'Checking').click();
  await expectText(page, 'fromAccountTextField', 'Checking');
  await expectText(page, 'currency', 'USD');
  await expectText(page, 'currencyAmount', '100.00');
  await expectText(page, 'nativeAmountField', 'EUR 80.00');
  await byOutlet(page, 'doTransferButton').click();
  await expectText(page, 'statusMessage', 'Transfer Complete');
  await screenshot(page, `billpay-${device}-transfer-complete`);
  await back(page);
  await byText(page, 'View Bill').waitFor();
  await byText(page, 'View Payment').waitFor();
  await screenshot(page, `billpay-${device}-bill-paid`);
  // View Payment opens the transfer that paid it.
  await byText(page, 'View Payment').click();
  await expectText(page, 'currencyAmount', '100.00');
  await byText(page, 'Update').waitFor();
  await back(page);
  await byText(page, 'View Bill').waitFor();
  await back(page);
  await row(page, 'Paid').waitFor();
  const first = await page.locator('[data-kind="cell"]').first().textContent();
  assert.match(first, /EUR 80\s+Paid/, 'the first bill is paid');
  await screenshot(page, `billpay-${device}-list-paid`);
}

async function balances(page) {
  const device = page.device;
  await barButton(page, 'Accounts').click();
  await row(page, 'Checking').waitFor();
  await byLabel(page, 'Credit Card').click();  // the card's section starts closed
  await row(page, 'Visa').waitFor();
  assert.match(await row(page, 'Checking').textContent(), /900\.00/, 'a hundred dollars left checking');
  assert.match(await row(page, 'Visa').textContent(), /80[.,]00/, 'eighty euros reached the card');
  await screenshot(page, `billpay-${device}-accounts`);
}

async function flow(page, url) {
  await page.goto(url);
  await byText(page, 'Bills').waitFor();
  await addMonthlyCardBill(page);
  await payFirstBillByTransfer(page);
  await balances(page);
}

await runLedgerDemoOnDevices(playwright, demo, 'billpay', ['phone', 'tablet'], flow);
