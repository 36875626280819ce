// Browser test of typed numbers and converted amounts in the real brivane, with the euro at home
// written the German way, on a phone and a tablet. From the home screen the person opens the accounts
// screen: two dollar accounts at a rate of 1.15 show their euros rounded once at the half (12.30 USD is
// 14,15 €, 0.10 USD is 0,12 €) and the total is the sum of the rows. A new expense from the expense
// list is entered in dollars: the rate typed with the German decimal comma, "1,0845", is 1.0845 (not
// 10845), and 10 dollars are stored as 10.85 euros (10.845). Then two expenses typed on the computer's
// keyboard into the amount pad: Arabic-Indic digits "١٢٣٤" are 1234, and "-12.50" and "−12,50" (the
// minus sign) are minus 12.50.
import assert from 'node:assert/strict';

import { requireApp } from './lib/app.mjs';
import { gone, requireBrowser } from './lib/browser.mjs';
import {
  bar, choose, exactText, field, fieldShows, goHome, isTablet, journey, labelled, navbar, openFromHome, pickCategory,
  rowShowsExactly, typeInto,
} from './lib/person.mjs';

const playwright = requireBrowser();
requireApp();

const LEDGER = `
  UPDATE Settings SET currency = 'EUR', locale = 'de_DE', monthlyCycleStart = 1;
  DELETE FROM Currency WHERE code IN ('EUR', 'USD');
  INSERT INTO Currency (code, name, locale, exchangeRate) VALUES ('EUR', 'Euro (EUR)', 'de_DE', '1.0');
  INSERT INTO Currency (code, name, locale, exchangeRate) VALUES ('USD', 'United States Dollar (USD)', 'en_US', '1.15');
  INSERT INTO Category (name, icon, deleteOK, seqNum) VALUES ('Pets', 'Cart.png', 'Y', -2);
  INSERT INTO SubCategory (catKey, name, icon, deleteOK, seqNum, expenseType)
    VALUES ((SELECT max(key) FROM Category), 'Vet', 'Cart.png', 'Y', 0, 1);
  INSERT INTO Account (name, accountType, balance, balanceDate, includeAccount, deleteOK, seqNum, currency, icon)
    VALUES ('Giro', 'Bank', 100, '2026-12-01', 'Y', 'Y', 0, NULL, 'Bank.png'),
           ('Dollars', 'Bank', 12.30, '2026-12-01', 'Y', 'Y', 1, 'USD', 'Bank.png'),
           ('Pennies', 'Bank', 0.10, '2026-12-01', 'Y', 'Y', 2, 'USD', 'Bank.png');
  INSERT INTO AccountTrans (accountKey, timeStamp, transType, transKey, transAmount, transDate)
    SELECT key, balanceDate || ' 00:00:00', 0, key, balance, balanceDate FROM Account;`;

// A new expense of the month's list, its category picked.
async function newExpense(page, device) {
  await openFromHome(page, device, 'Expenses');
  await bar(page, '+').click();
  await navbar(page, 'Add Expense').waitFor();
  await pickCategory(page, 'Pets', 'Vet');
}

// A key of a keyboard layout that writes `ch` (an Arabic one for "١"), as the system hands it to the
// browser: Playwright's own keyboard knows only the US layout's keys.
async function pressLayoutKey(page, ch) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: ch, text: ch, unmodifiedText: ch });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: ch });
  await cdp.detach();
}

async function saveExpense(page) {
  await bar(page, 'Save').click();
  await gone(navbar(page, 'Add Expense'));
}

const passed = await journey(playwright, 'money-readings', ['phone', 'tablet'], async ({ page, device, shot, sql }) => {
  // The accounts screen: each dollar row in euros, rounded once; the total the sum of the rows.
  await goHome(page, device);
  if (isTablet(device)) await exactText(page, 'Accounts').click();
  else await labelled(page, 'Accounts').click();
  await rowShowsExactly(page, ['Dollars', '14,15 €']);
  await rowShowsExactly(page, ['Pennies', '0,12 €']);
  await exactText(page, '114,27\u00a0€').waitFor();  // the title's total, a no-break space before the sign
  await shot('accounts');

  // A rate typed the German way.
  await newExpense(page, device);
  await labelled(page, 'Enter amount').click();
  await field(page, 'displayField').waitFor();
  await field(page, 'currencySelect').click();
  await field(page, 'selectCurrencyButton').click();
  await choose(page, 'United States Dollar (USD)');
  await fieldShows(page, 'exchangeRateField', '1,15');
  await typeInto(page, 'exchangeRateField', '1,0845');
  await shot('rate');
  await bar(page, 'Save').click();
  await fieldShows(page, 'rateField', '1 USD = 1,0845 EUR');
  await page.keyboard.press('Escape');
  await page.keyboard.type('10');
  await fieldShows(page, 'nativeAmountField', 'EUR 10.85');
  await shot('pad-dollars');
  await bar(page, 'Save').click();
  await gone(field(page, 'displayField'));
  await saveExpense(page);
  assert.equal(sql("SELECT amount || '|' || currency || '|' || currencyAmount FROM Expense;"), '10.85|USD|10.00');

  // Arabic-Indic digits on the keyboard, then a minus or a minus sign before the number.
  for (const [keys, shown, stored] of [[['١', '٢', '٣', '٤'], '1234', '1234.0'],
    [['-', '1', '2', '.', '5', '0'], '-12.50', '-12.5'], [['\u2212', '1', '2', ',', '5', '0'], '-12,50', '-12.5']]) {
    await newExpense(page, device);
    await labelled(page, 'Enter amount').click();
    await field(page, 'displayField').waitFor();
    await page.keyboard.press('Escape');
    for (const key of keys) await pressLayoutKey(page, key);
    await fieldShows(page, 'displayField', shown);
    await shot(`pad-${shown}`);
    await bar(page, 'Save').click();
    await gone(field(page, 'displayField'));
    await saveExpense(page);
    assert.equal(sql("SELECT amount FROM Expense WHERE currency = 'EUR' ORDER BY key DESC LIMIT 1;"), stored);
  }
}, { clock: '2026-12-15 10:00:00', ledger: LEDGER, env: { LC_ALL: 'en_US.UTF-8', LANG: 'en_US.UTF-8' },
  browserArgs: ['--lang=en-US'] });
process.exit(passed ? 0 : 1);
