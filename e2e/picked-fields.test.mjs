// Browser test of the fields a person picks rather than types, in the real brivane on a phone and a
// tablet: in Add Account (reached from the accounts screen) and the expense form (reached from the
// expense list), the keyboard's Tab and Shift+Tab pass by the balance, the currency, the As-of date,
// the amount, the date, Pay from and the payee, and whatever is typed on the way reaches none of
// them. What is saved is what the person typed into the name, the type and the notes, and what they
// picked for the rest.
import assert from 'node:assert/strict';

import {
  bar, fieldShows, journey, navbar, openFromHome, padEnters, pickCategory, typeInto,
} from './lib/person.mjs';
import { requireApp } from './lib/app.mjs';
import { gone, requireBrowser } from './lib/browser.mjs';

const playwright = requireBrowser();
requireApp();

const LEDGER = `
  INSERT INTO Category (key, name, icon, deleteOK, seqNum) VALUES (900, 'Household', '', 'Y', -1);
  INSERT INTO SubCategory (key, catKey, name, icon, deleteOK, seqNum) VALUES (901, 900, 'Groceries', 'Cart.png', 'Y', 0);
  INSERT INTO Account (key, name, accountType, balance, balanceDate, includeAccount, deleteOK, seqNum)
    VALUES (700, 'Wallet', 'Cash', 50, '2026-03-01', 'Y', 'Y', 0);`;

const PICKED = ['balance', 'currencyTextField', 'asOfDate', 'catTextField', 'subCatTextField', 'expDate',
  'currencyAmount', 'payFromTextField', 'payee'];

const focusedOutlet = (page) => page.evaluate(() => {
  const el = document.activeElement;
  return el && el.closest('#screen') ? el.dataset.outlet || `#${el.dataset.id}` : '';
});
const shownValues = (page, outlets) => page.evaluate((list) => Object.fromEntries(list.map((o) => {
  const el = [...document.querySelectorAll(`[data-outlet="${o}"]`)].pop();
  return [o, el ? el.value : null];
})), outlets);

// Presses `key` up to `times` times from the field that has the keyboard, typing `typed` wherever the
// focus lands inside the screen other than on `typedFields` (where the person's own text is); answers
// the outlets the focus visited.
async function tabAndType(page, key, times, typed, typedFields) {
  const visited = [];
  for (let i = 0; i < times; ++i) {
    await page.keyboard.press(key);
    const outlet = await focusedOutlet(page);
    if (!outlet || typedFields.includes(outlet)) break;
    visited.push(outlet);
    await page.keyboard.type(typed);
  }
  return visited;
}

async function addAccount(page, device, sql, shot) {
  await openFromHome(page, device, 'Accounts');
  await bar(page, '+').click();
  await navbar(page, 'Add Account').waitFor();
  const before = await shownValues(page, ['balance', 'currencyTextField', 'asOfDate']);
  await typeInto(page, 'name', 'TabTest');
  await typeInto(page, 'accountType', 'Cash', { tab: true });
  const visited = await tabAndType(page, 'Tab', 4, '777', ['name', 'accountType']);
  await shot('account-tabbed');
  assert.deepEqual(visited.filter((o) => PICKED.includes(o)), [], `Tab reached picked fields: ${visited}`);
  assert.deepEqual(await shownValues(page, Object.keys(before)), before, 'a picked field took typing');
  await bar(page, 'Save').click();
  await gone(navbar(page, 'Add Account'));
  assert.equal(sql("SELECT name || '|' || accountType || '|' || balance || '|' || balanceDate FROM Account WHERE name = 'TabTest';"),
    'TabTest|Cash|0.0|2026-03-01');
}

async function addExpense(page, device, sql, shot) {
  await openFromHome(page, device, 'Expenses');
  await bar(page, '+').click();
  await navbar(page, 'Add Expense').waitFor();
  await pickCategory(page, 'Household', 'Groceries');
  await padEnters(page, '12');
  await fieldShows(page, 'currencyAmount', '12.00');
  const outlets = ['catTextField', 'subCatTextField', 'expDate', 'currencyAmount', 'payFromTextField', 'payee'];
  const before = await shownValues(page, outlets);
  // The account just added is the one the form proposes.
  assert.equal(before.payFromTextField, 'TabTest');
  await typeInto(page, 'notes', 'Tabbed 🍎');
  const visited = [
    ...(await tabAndType(page, 'Shift+Tab', 8, '77', ['notes'])),
  ];
  await typeInto(page, 'notes', 'Tabbed 🍎');
  visited.push(...(await tabAndType(page, 'Tab', 4, '77', ['notes'])));
  await shot('expense-tabbed');
  assert.deepEqual(visited.filter((o) => PICKED.includes(o)), [], `Tab reached picked fields: ${visited}`);
  assert.deepEqual(await shownValues(page, outlets), before, 'a picked field took typing');
  await bar(page, 'Save').click();
  await gone(navbar(page, 'Add Expense'));
  const account = sql("SELECT key FROM Account WHERE name = 'TabTest';");
  assert.equal(sql("SELECT amount || '|' || payFrom || '|' || ifnull(payeeKey, 0) || '|' || notes FROM Expense;"),
    `12.0|${account}|0|Tabbed 🍎`);
}

const passed = await journey(playwright, 'picked-fields', ['phone', 'tablet'], async ({ page, device, sql, shot }) => {
  await addAccount(page, device, sql, shot);
  await addExpense(page, device, sql, shot);
}, { ledger: LEDGER });
process.exit(passed ? 0 : 1);
