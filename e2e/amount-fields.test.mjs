// Browser test of the entry forms' amounts in the real brivane on a phone: in the expense, income,
// recurring income, recurring expense, transfer, recurring transfer and bill forms, reached from the
// home screen, Tab and Shift+Tab pass the amount by, keys typed into it change nothing, and events
// the page never sends for it (a tap, an edit, a return) are refused; the amount comes from the
// amount pad alone (its keys, or a computer's) and is stored with its home-currency value.
import { execFileSync } from 'node:child_process';
import { readdirSync, rmSync } from 'node:fs';
import path from 'node:path';
import assert from 'node:assert/strict';

import { everyDevice, requireApp, sqlcipher } from './lib/app.mjs';
import {
  artifacts, barButton, byLabel, byOutlet, byText, gone, launchBrowser, requireBrowser, rowWith, screenshot,
} from './lib/browser.mjs';
import { alertButton, navbar, openFromHome } from './lib/person.mjs';

const playwright = requireBrowser();
requireApp();

const LEDGER = `
  INSERT INTO Category (key, name, icon, deleteOK, seqNum) VALUES (900, 'Household', '', 'Y', -1);
  INSERT INTO SubCategory (key, catKey, name, icon, deleteOK, seqNum) VALUES (901, 900, 'Groceries', 'Cart.png', 'Y', 0);
  INSERT INTO Payee (key, name) VALUES (801, 'Power');
  INSERT INTO Account (name, accountType, balance, balanceDate, includeAccount, deleteOK, seqNum)
    VALUES ('Checking', 'Bank', 1000, date('now', 'localtime', 'start of month'), 'Y', 'Y', 0);
  INSERT INTO Account (name, accountType, balance, balanceDate, includeAccount, deleteOK, seqNum)
    VALUES ('Savings', 'Bank', 0, date('now', 'localtime', 'start of month'), 'Y', 'Y', 1);`;

const monthCaption = (() => {
  const d = new Date();
  return `${d.toLocaleString('en-US', { month: 'short' })} ${d.getFullYear()}`;
})();
const amountField = (page) => byOutlet(page, 'currencyAmount');
// The field shows the amount with the home currency's decimals.
const expectAmount = (page, amount) => page.waitForFunction((x) => {
  const value = [...document.querySelectorAll('[data-outlet="currencyAmount"]')].pop()?.value;
  return /^\d+(\.\d+)?$/.test(value ?? '') && Number(value) === x;
}, amount);

// The phone's home screen tile `tile`, opened from the home screen; waits for `title`.
const openTile = (page, tile, title) => openFromHome(page, 'phone', tile, title);

// The page's own input events, made by hand: what a page that does not draw the field as read-only
// would send.
async function sendByHand(page, events) {
  await page.evaluate(async (list) => {
    const el = [...document.querySelectorAll('[data-outlet="currencyAmount"]')].pop();
    const base = location.pathname.replace(/[^/]*$/, '');
    for (const ev of list) {
      await fetch(base + 'event', {
        method: 'POST', headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ ...ev, id: Number(el.dataset.id) }),
      });
    }
  }, events);
}

// Focuses the input `step` places from the amount in the page's order without telling the app, and
// answers its outlet.
const focusBeside = (page, step) => page.evaluate((s) => {
  const amount = [...document.querySelectorAll('[data-outlet="currencyAmount"]')].pop();
  const inputs = [...document.querySelectorAll('input, textarea')];
  const next = inputs[inputs.indexOf(amount) + s];
  if (!next) return null;
  next._programmatic = true;
  next.focus();
  next._programmatic = false;
  return next.dataset.outlet || next.dataset.id;
}, step);
const focusedOutlet = (page) => page.evaluate(() => document.activeElement?.dataset?.outlet || '');

// Every way a keyboard or a hand-made event could reach the amount: none changes it.
async function attackAmount(page, name) {
  const shown = await amountField(page).inputValue();
  for (const [step, key] of [[-1, 'Tab'], [1, 'Shift+Tab']]) {
    const from = await focusBeside(page, step);
    if (from === null) continue;
    await page.keyboard.press(key);
    assert.notEqual(await focusedOutlet(page), 'currencyAmount', `${name}: ${key} from ${from} reached the amount`);
  }
  await amountField(page).focus();
  await page.keyboard.type('999');
  await page.keyboard.press('Enter');
  await sendByHand(page, [{ type: 'tap' }, { type: 'edit', value: '999' }, { type: 'return' }]);
  assert.equal(await amountField(page).inputValue(), shown, `${name}: the amount took typing`);
}

// The amount through the pad's digit keys, after the attack: the pad opens on the amount as it was.
const DIGITS = ['zero', 'one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine'];
async function padAmount(page, amount) {
  await byLabel(page, 'Enter amount').click();
  await byOutlet(page, 'displayField').waitFor();
  assert.doesNotMatch(await byOutlet(page, 'displayField').textContent(), /999/, 'the pad opened on a typed amount');
  await byOutlet(page, 'ac').click();
  for (const digit of String(amount)) await byOutlet(page, DIGITS[Number(digit)]).click();
  await barButton(page, 'Save').click();
  await gone(byOutlet(page, 'displayField'));
  await expectAmount(page, amount);
}

// A computer's keys type into the pad as a field is typed: "," groups in English, and an amount with
// more decimals than the dollar has is refused with that reason.
async function keyboardAmount(page) {
  await byLabel(page, 'Enter amount').click();
  await byOutlet(page, 'displayField').waitFor();
  await page.keyboard.press('Escape');
  await page.keyboard.type('2.345');
  await barButton(page, 'Save').click();
  await byText(page, 'USD amounts have at most 2 decimals').waitFor();
  await alertButton(page, 'OK').click();
  await page.keyboard.press('Escape');
  await page.keyboard.type('1,500.00');
  await barButton(page, 'Save').click();
  await gone(byOutlet(page, 'displayField'));
  await expectAmount(page, 1500);
}

async function keepProposedDates(page, label) {
  await byLabel(page, label).click();
  await byText(page, 'Start').waitFor();
  await barButton(page, 'Save').click();
  await gone(byText(page, 'Start'));
}

async function pickCategory(page) {
  await byLabel(page, 'Pick category').click();
  await rowWith(page, 'Household').click();
  await rowWith(page, 'Groceries').click();
}

// What each form's pad entered, and the amounts each table may hold from the forms: its own entry,
// and the entries its recurring form generated (an income or expense due today, a transfer).
const ENTERED = { expense: 25, income: 1200, recurringIncome: 300, recurringExpense: 40, transfer: 100,
  recurringTransfer: 50, bill: 60 };
const FROM_THE_FORMS = {
  Expense: [ENTERED.expense, ENTERED.recurringExpense],
  Income: [ENTERED.income, ENTERED.recurringIncome],
  RecurringIncome: [ENTERED.recurringIncome],
  RecurringExpense: [ENTERED.recurringExpense],
  Transfer: [ENTERED.transfer, ENTERED.recurringTransfer],
  RecurringTransfer: [ENTERED.recurringTransfer],
  Bill: [ENTERED.bill],
};

const FORMS = [
  ['expense', async (page) => {
    await openTile(page, 'Expenses', monthCaption);
    await barButton(page, '+').click();
    await navbar(page, 'Add Expense').waitFor();
    await pickCategory(page);
    await attackAmount(page, 'expense');
    await keyboardAmount(page);
    await padAmount(page, ENTERED.expense);
    await barButton(page, 'Save').click();
    await navbar(page, monthCaption).filter({ hasText: '$25.00' }).waitFor();
  }],
  ['income', async (page) => {
    await openTile(page, 'Income', monthCaption);
    await barButton(page, '+').click();
    await navbar(page, 'Add Income').waitFor();
    await byOutlet(page, 'name').fill('Salary');
    await attackAmount(page, 'income');
    await padAmount(page, ENTERED.income);
    await barButton(page, 'Save').click();
    await navbar(page, monthCaption).filter({ hasText: '$1,200.00' }).waitFor();
  }],
  ['recurring income', async (page) => {
    await openTile(page, 'Income', monthCaption);
    await byLabel(page, 'Recurring').click();
    await navbar(page, 'Recurring Income').waitFor();
    await barButton(page, '+').click();
    await navbar(page, 'Add Recurring Income').waitFor();
    await byOutlet(page, 'name').fill('Rent in');
    await attackAmount(page, 'recurring income');
    await padAmount(page, ENTERED.recurringIncome);
    await keepProposedDates(page, 'Pick dates');
    await barButton(page, 'Save').click();
    await rowWith(page, 'Rent in').waitFor();
  }],
  ['recurring expense', async (page) => {
    await openTile(page, 'Expenses', monthCaption);
    await byLabel(page, 'Recurring').click();
    await navbar(page, 'Recurring Expenses').waitFor();
    await barButton(page, '+').click();
    await navbar(page, 'Recurring Expense').waitFor();
    await pickCategory(page);
    await attackAmount(page, 'recurring expense');
    await padAmount(page, ENTERED.recurringExpense);
    await keepProposedDates(page, 'Pick dates');
    await barButton(page, 'Save').click();
    await rowWith(page, 'Household - Groceries').filter({ hasText: '$40.00' }).waitFor();
  }],
  ['transfer', async (page) => {
    await openTile(page, 'Accounts', 'Accounts');
    await byLabel(page, 'Transfer').click();
    await byOutlet(page, 'doTransferButton').waitFor();
    await byLabel(page, 'Pick from account').click();
    await rowWith(page, 'Checking').click();
    await byLabel(page, 'Pick to account').click();
    await rowWith(page, 'Savings').click();
    await attackAmount(page, 'transfer');
    await padAmount(page, ENTERED.transfer);
    await byOutlet(page, 'doTransferButton').click();
    await page.waitForFunction(() => [...document.querySelectorAll('[data-outlet="statusMessage"]')].pop()
      ?.textContent.includes('Transfer Complete'));
  }],
  ['recurring transfer', async (page) => {
    await openTile(page, 'Accounts', 'Accounts');
    await byLabel(page, 'Recurring Transfers').click();
    await navbar(page, 'Recurring Transfer').waitFor();
    await barButton(page, '+').click();
    await byLabel(page, 'Pick from account').waitFor();
    await byOutlet(page, 'name').fill('Savings plan');
    await byLabel(page, 'Pick from account').click();
    await rowWith(page, 'Checking').click();
    await byLabel(page, 'Pick to account').click();
    await rowWith(page, 'Savings').click();
    await attackAmount(page, 'recurring transfer');
    await padAmount(page, ENTERED.recurringTransfer);
    await keepProposedDates(page, 'Pick dates');
    await barButton(page, 'Save').click();
    await rowWith(page, 'Savings plan').waitFor();
  }],
  ['bill', async (page) => {
    await openTile(page, 'Bills', monthCaption);
    await barButton(page, '+').click();
    await navbar(page, 'Add Bill').waitFor();
    await byLabel(page, 'Pick payee or account').click();
    await rowWith(page, 'Power').click();
    await attackAmount(page, 'bill');
    await padAmount(page, ENTERED.bill);
    await byLabel(page, 'Pick due date').click();
    await navbar(page, 'Pick Date').waitFor();
    await barButton(page, 'Select').click();
    await navbar(page, 'Add Bill').waitFor();
    await barButton(page, 'Save').click();
    await navbar(page, monthCaption).waitFor();
  }],
];

// Each table's rows as stored: the home amount and the amount as entered (the pad keeps them equal
// in the home currency), as "amount|currencyAmount" lines, oldest first.
function storedAmounts(documents) {
  const query = (sql) => execFileSync(sqlcipher, [path.join(documents, 'brivane.db'), sql]).toString().trim();
  return Object.fromEntries(Object.keys(FROM_THE_FORMS).map((table) => [table,
    query(`SELECT amount || '|' || currencyAmount FROM ${table}${table === 'Bill' ? ' WHERE payeeKey = 801' : ''} ORDER BY rowid;`)]));
}

for (const old of readdirSync(artifacts).filter((f) => f.startsWith('amount-fields-'))) rmSync(path.join(artifacts, old));
const browser = await launchBrowser(playwright);
const passed = await everyDevice(browser, 'amount-fields', LEDGER, async (page, device, documents) => {
  for (const [name, form] of FORMS) {
    await form(page);
    await screenshot(page, `amount-fields-${device}-${name.replace(' ', '-')}`);
  }
  // Every row, generated ones included, holds an amount a form entered, as its home amount and as
  // entered; the first is the form's own entry.
  for (const [table, rows] of Object.entries(storedAmounts(documents))) {
    const stored = (rows ? rows.split('\n') : []).map((line) => line.split('|').map(Number));
    assert.deepEqual(stored[0], [FROM_THE_FORMS[table][0], FROM_THE_FORMS[table][0]], `${table}'s own entry: ${rows}`);
    for (const [home, entered] of stored) {
      assert.ok(FROM_THE_FORMS[table].includes(home) && home === entered, `${table} stored ${home}|${entered}`);
    }
  }
  // The transfer's 100 left the checking account and reached the savings account.
  const movements = execFileSync(sqlcipher, [path.join(documents, 'brivane.db'), `SELECT A.name || ' ' || T.transType || ' '
    || T.transAmount FROM AccountTrans T JOIN Account A ON A.key = T.accountKey JOIN Transfer R ON R.key = T.transKey
    WHERE T.transType IN (3, 4) AND R.amount = ${ENTERED.transfer} ORDER BY T.transType;`]).toString().trim();
  assert.equal(movements, 'Checking 3 100.0\nSavings 4 100.0');
}, ['phone']);
await browser.close();
process.exit(passed ? 0 : 1);
