// Browser test of a bill paid into an account of another currency, in the real brivane on a phone and
// a tablet, with yen at home and a euro card at 163.2 yen: from the home screen the person makes a bill
// of 15.49 € into the card on the Bills screen, sees it listed as 15,49 € and counted as ￥2,528, pays
// it from the yen account (￥2,528 leave it, 15,49 € arrive in the card) and finds both balances on the
// accounts screen. There a franc account, whose rate nobody gave, is left out of the total with a line
// that says so; the person taps the line, gives the rate, and the total counts the francs. Screenshots
// of each step among the artefacts.
import assert from 'node:assert/strict';

import { requireApp } from './lib/app.mjs';
import { requireBrowser, settled } from './lib/browser.mjs';
import {
  back, bar, choose, exactText, field, fieldShows, isTablet, journey, labelled, navbar, openFromHome, padEnters,
  row, rowShows, rowShowsExactly,
} from './lib/person.mjs';

const playwright = requireBrowser();
requireApp();

const LEDGER = `
  UPDATE Settings SET currency = 'JPY', locale = 'ja_JP', monthlyCycleStart = 1;
  DELETE FROM Currency WHERE code IN ('JPY', 'EUR', 'CHF');
  INSERT INTO Currency (code, name, locale, exchangeRate) VALUES ('JPY', 'Japanese Yen (JPY)', 'ja_JP', '1.0'),
    ('EUR', 'Euro (EUR)', 'fr_FR', '163.2');
  INSERT INTO Currency (code, name, locale) VALUES ('CHF', 'Swiss Franc (CHF)', 'de_CH');
  INSERT INTO Account (key, name, accountType, balance, balanceDate, includeAccount, deleteOK, seqNum, icon, currency)
    VALUES (1, 'Girokonto', 'Bank', 100000, '2026-12-01', 'Y', 'Y', 0, 'Bank.png', 'JPY'),
           (2, 'Carte Visa', 'Bank', 0, '2026-12-01', 'Y', 'Y', 1, 'Visa.png', 'EUR'),
           (3, 'Konto CH', 'Bank', 329, '2026-12-01', 'Y', 'Y', 2, 'Bank.png', 'CHF');
  INSERT INTO AccountTrans (accountKey, timeStamp, transType, transKey, transDate, transAmount)
    SELECT key, balanceDate || ' 00:00:00', 0, key, balanceDate, balance FROM Account;`;

// Back, or on a tablet's bill form its Cancel, which stands where Back would.
async function leave(page) {
  await settled(page);
  if (await page.locator('.back').count()) await back(page);
  else await bar(page, 'Cancel').click();
}

// The bill, made on the Bills screen: a transfer into the card of 15.49 €, due on the 20th.
async function makeBill(page, device, shot, sql) {
  await openFromHome(page, device, 'Bills');
  await field(page, 'sortOrder').getByText('List').click();
  await bar(page, '+').click();
  await navbar(page, 'Add Bill').waitFor();
  await field(page, 'expenseOrTransfer').locator('div', { hasText: 'Transfer' }).click();
  await fieldShows(page, 'captionPayee', 'Account');
  await labelled(page, 'Pick payee or account').click();
  await choose(page, 'Carte Visa');
  await fieldShows(page, 'currency', 'EUR');
  await padEnters(page, '15.49');
  await fieldShows(page, 'currencyAmount', '15.49');
  await labelled(page, 'Pick due date').click();
  await navbar(page, 'Pick Date').waitFor();
  await page.locator('[data-kind="datepicker"]').last().fill('2026-12-20');
  await bar(page, 'Select').click();
  await navbar(page, 'Add Bill').waitFor();
  await shot('bill-form');
  await bar(page, 'Save').click();
  await labelled(page, 'Unpaid').click();  // the section opens
  await rowShowsExactly(page, ['Carte Visa', '15,49\u00a0€']);
  await rowShows(page, ['Carte Visa', 'Due on:']);
  await exactText(page, '￥2,528').waitFor();  // 15.49 × 163.2 = 2,527.968
  await shot('bills-list');
  assert.equal(sql("SELECT billType || ' ' || currency || ' ' || currencyAmount FROM Bill;"), '1 EUR 15.49');
}

// Paid from the yen account: the bill's 15.49 € arrive, its ￥2,528 leave.
async function payBill(page, device, shot) {
  await row(page, 'Carte Visa').click();
  await navbar(page, 'Update Bill').waitFor();
  await exactText(page, 'Make Payment').click();
  await fieldShows(page, 'toAccountTextField', 'Carte Visa');
  await fieldShows(page, 'currency', 'EUR');
  await fieldShows(page, 'currencyAmount', '15.49');
  await labelled(page, 'Pick from account').click();
  await choose(page, 'Girokonto');
  await fieldShows(page, 'currency', 'JPY');
  await fieldShows(page, 'currencyAmount', '2528');
  await fieldShows(page, 'nativeAmountField', 'EUR 15.49');
  await field(page, 'doTransferButton').click();
  await fieldShows(page, 'statusMessage', 'Transfer Complete');
  await shot('paid');
  await leave(page);
  await exactText(page, 'View Bill').waitFor();
  await leave(page);
  await rowShowsExactly(page, ['Carte Visa', '15,49\u00a0€']);
}

// The accounts: the balances the payment left; the francs left out with a line that leads to their
// rate; given, the total counts them.
async function accounts(page, device, shot, sql) {
  await openFromHome(page, device, 'Accounts');
  await rowShowsExactly(page, ['Girokonto', '￥97,472']);
  await rowShowsExactly(page, ['Carte Visa', '15,49\u00a0€']);
  const line = field(page, 'missingRate');
  await line.filter({ hasText: /^Without CHF.329\.00: no exchange rate$/ }).waitFor();
  // The section's total names the francs beside it.
  await page.locator('[data-id]', { hasText: /^￥100,000 \+ CHF.329\.00$/ }).last().waitFor();
  await shot('accounts-without-rate');
  await line.click();
  await fieldShows(page, 'paidCurrencyField', 'CHF');
  await field(page, 'exchangeRateField').click();
  await page.keyboard.type('180');
  await shot('rate-form');
  await bar(page, 'Save').click();
  await line.waitFor({ state: 'detached' });
  assert.equal(sql("SELECT exchangeRate FROM Currency WHERE code = 'CHF';"), '180');
  await exactText(page, '￥159,220').waitFor();  // 97,472 + 2,528 + 329 × 180
  await shot('accounts-with-rate');
}

const passed = await journey(playwright, 'foreign-bill', ['phone', 'tablet'], async ({ page, device, shot, sql }) => {
  await makeBill(page, device, shot, sql);
  await payBill(page, device, shot);
  await accounts(page, device, shot, sql);
}, { clock: '2026-12-13 10:00:00', ledger: LEDGER });
process.exit(passed ? 0 : 1);
