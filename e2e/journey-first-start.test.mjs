// Journey: a new user's first days. The real brivane starts on an empty Documents folder (its clock
// on a Saturday in March) with brivane-sync answering its exchange rates; the person opens two
// accounts in two currencies, makes a category with its icon and a payee, books an expense with a
// receipt photo and one split over two categories, an income and a transfer between the accounts,
// typing names and notes in French, German, Arabic, Japanese and with emoji, reaching fields by tap
// and by Tab. The home screen's figures, the accounts' balances and the budget screen's bars are
// then checked against sums the test computes itself. On a phone, a larger phone and a tablet, with
// screenshots of each step among the artefacts.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { requireApp } from './lib/app.mjs';
import { answered, gone, requireBrowser, settled } from './lib/browser.mjs';
import {
  alertButton, back, bar, choose, exactText, field, fieldShows, goHome, isTablet, journey, labelled, navbar, openFromHome,
  padEnters, pickCategory, row, rowShows, tapOutside, typeInto, waitUntil, welcomeAnswered,
} from './lib/person.mjs';
import { requireRelay, startRelay } from './lib/relay.mjs';

const playwright = requireBrowser();
requireApp();
requireRelay();

const here = path.dirname(fileURLToPath(import.meta.url));
const RECEIPT = readFileSync(path.join(here, 'fixtures', 'receipt.jpg'));
// The savings account is in euros; one euro is 1.1 dollars, as the relay answers it.
const EUR_IN_USD = 1.1;

const money = (x) => `$${x.toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;

async function addAccount(page, device, shot, { name, type, balance, currency }) {
  await bar(page, '+').click();
  await navbar(page, 'Add Account').waitFor();
  await typeInto(page, 'name', name);
  await typeInto(page, 'accountType', type, { tab: true });
  await padEnters(page, balance);  // the balance comes from the amount pad
  if (currency) {
    await labelled(page, 'Pick currency').click();
    await choose(page, currency);
    await fieldShows(page, 'currency', currency.match(/\((\w{3})\)/)[1]);
  }
  await shot(`account-${type.toLowerCase()}`);
  await bar(page, 'Save').click();
  await navbar(page, 'Accounts').waitFor();
}

async function accounts(page, device, shot) {
  await openFromHome(page, device, 'Accounts');
  await navbar(page, 'Accounts').waitFor();
  await addAccount(page, device, shot, { name: 'Girokonto Müller', type: 'Checking', balance: '1500' });
  const savings = { name: 'Livret Épargne ✨', type: 'Savings', balance: '800' };
  await addAccount(page, device, shot, { ...savings, currency: 'Euro (EUR)' });
  await labelled(page, 'Savings').click();
  await rowShows(page, ['Livret Épargne ✨', money(800 * EUR_IN_USD)]);
  await shot('accounts');
}

// The category picker's own editor: a category with an icon, then a subcategory in it.
async function category(page, shot) {
  await labelled(page, 'Pick category').click();
  await bar(page, 'Edit').click();
  await row(page, 'Add new category').click();
  await typeInto(page, 'textField', 'Épicerie 🥖');
  await labelled(page, 'BV_Dog.png').click();
  await shot('category-form');
  await bar(page, 'Save').click();
  await row(page, 'Épicerie 🥖').waitFor();
  await bar(page, 'Done').click();
  await row(page, 'Épicerie 🥖').click();
  // A category without subcategories opens ready to take one.
  await row(page, 'Add new subcategory').click();
  await typeInto(page, 'textField', 'Bäckerei');
  await labelled(page, 'BV_Cat.png').click();
  await shot('subcategory-form');
  await bar(page, 'Save').click();
  await row(page, 'Bäckerei').waitFor();
  await bar(page, 'Done').click();
  await row(page, 'Bäckerei').click();
  await fieldShows(page, 'subCatTextField', 'Bäckerei');
}

async function payee(page, device, shot) {
  await openFromHome(page, device, 'Payees');
  await navbar(page, 'Payees').waitFor();
  await bar(page, '+').click();
  await typeInto(page, 'name', 'مخبز الأمل');
  await typeInto(page, 'phoneNumber', '+33 1 23 45 67 89', { tab: true });
  await shot('payee-form');
  await bar(page, 'Save').click();
  await row(page, 'مخبز الأمل').waitFor();
}

async function expenseWithReceipt(page, device, shot, { sql, documents }) {
  await openFromHome(page, device, 'Expenses');
  await bar(page, '+').click();
  await navbar(page, 'Add Expense').waitFor();
  await category(page, shot);
  await padEnters(page, '23.4');
  await fieldShows(page, 'currencyAmount', '23.40');
  await labelled(page, 'Pick account').click();
  await choose(page, 'Girokonto Müller');
  await labelled(page, 'Pick payee').click();
  await choose(page, 'مخبز الأمل');
  await typeInto(page, 'notes', 'パンとクロワッサン 🥐');
  await labelled(page, 'Receipt').click();
  await alertButton(page, 'Photo Library').click();
  await answered(page).locator('[data-kind="filepicker"] input[type=file]').setInputFiles({
    name: 'reçu.jpg', mimeType: 'image/jpeg', buffer: RECEIPT,
  });
  await page.locator('[data-kind="filepicker"]').waitFor({ state: 'detached' });
  await shot('expense-receipt');
  await bar(page, 'Save').click();
  await gone(navbar(page, 'Add Expense'));
  const key = sql("SELECT key FROM Expense WHERE notes = 'パンとクロワッサン 🥐';");
  await waitUntil(() => existsSync(path.join(documents, 'Receipts', `${key}.jpg`)), 'the photo is named after the expense');
}

// A café paid in euros: the amount pad asks the relay for the rate, reckons 12.5 × 2 and answers
// the dollars too. On the way, pickers left without an answer keep what the form had.
async function euroExpense(page, device, shot) {
  await bar(page, '+').click();
  await navbar(page, 'Add Expense').waitFor();
  await pickCategory(page, 'Épicerie 🥖', 'Bäckerei');
  const day = await field(page, 'expDate').inputValue();
  await labelled(page, 'Pick date').click();
  await answered(page).locator('[data-kind="datepicker"]').waitFor();
  await leavePicker(page, device);
  await fieldShows(page, 'expDate', day);
  await labelled(page, 'Pick account').click();
  await exactText(page, 'Select no account').waitFor();
  await shot('account-picker');
  await leavePicker(page, device);
  await labelled(page, 'Pick account').click();
  await choose(page, 'Girokonto Müller');
  await labelled(page, 'Enter amount').click();
  await field(page, 'displayField').waitFor();
  await field(page, 'currencySelect').click();
  await field(page, 'selectCurrencyButton').click();
  await choose(page, 'Euro (EUR)');
  await fieldShows(page, 'exchangeRateField', '1.1');
  await shot('rate');
  await bar(page, 'Save').click();
  await fieldShows(page, 'currencyField', 'EUR');
  for (const key of ['one', 'two', 'dot', 'five', 'multiply', 'two', 'equal']) await field(page, key).click();
  await fieldShows(page, 'displayField', '25.00');
  await fieldShows(page, 'nativeAmountField', 'USD 27.50');
  await shot('pad');
  await bar(page, 'Save').click();
  await fieldShows(page, 'nativeAmountField', 'USD 27.50');
  await typeInto(page, 'notes', 'Café crème et croissant ☕', { tab: false });
  await bar(page, 'Save').click();
  await gone(navbar(page, 'Add Expense'));
}

// A picker left as a person leaves it: on phones its Cancel, or Back where it has none; on tablets
// a tap outside its popover.
async function leavePicker(page, device) {
  const cancel = answered(page).locator('[data-kind="navbar"]', { hasText: /^(?!.*Add Expense)/ }).locator('[data-kind="baritem"]', { hasText: 'Cancel' });
  if (isTablet(device)) {
    await tapOutside(page);
  } else {
    await settled(page);
    if (await cancel.count()) await cancel.last().click();
    else await back(page);
  }
  await navbar(page, 'Add Expense').waitFor();
}

async function splitExpense(page, device, shot) {
  await bar(page, '+').click();
  await navbar(page, 'Add Expense').waitFor();
  await labelled(page, 'Pick account').click();
  await choose(page, 'Girokonto Müller');
  await labelled(page, 'Split Categories').click();
  await exactText(page, 'Expense Total').waitFor();
  for (const [cat, sub, amount] of [['Épicerie 🥖', 'Bäckerei', '12'], ['Épicerie 🥖', 'Bäckerei', '30']]) {
    await pickCategory(page, cat, sub);
    await exactText(page, 'Expense Total').waitFor();
    await padEnters(page, amount);
  }
  await shot('split');
  await bar(page, 'Save').click();
  await fieldShows(page, 'catTextField', 'Multiple');
  await typeInto(page, 'notes', 'Wocheneinkauf für die Familie');
  await bar(page, 'Save').click();
  await gone(navbar(page, 'Add Expense'));
}

async function income(page, device, shot) {
  await openFromHome(page, device, 'Income');
  await bar(page, '+').click();
  await navbar(page, 'Add Income').waitFor();
  await typeInto(page, 'name', 'راتب مارس');
  await padEnters(page, '2400');
  await labelled(page, 'Pick account').click();
  await choose(page, 'Girokonto Müller');
  await typeInto(page, 'notes', 'Prime de décembre 🎄');
  await shot('income-form');
  await bar(page, 'Save').click();
  await row(page, 'راتب مارس').waitFor();
}

async function transfer(page, device, shot) {
  await openFromHome(page, device, 'Accounts');
  await labelled(page, 'Transfer').click();
  await labelled(page, 'Pick from account').click();
  await choose(page, 'Girokonto Müller');
  await labelled(page, 'Pick to account').click();
  await choose(page, 'Livret Épargne ✨');
  await padEnters(page, '110');
  await fieldShows(page, 'nativeAmountField', 'EUR 100.00');
  await typeInto(page, 'notes', '貯金 💰');
  await shot('transfer');
  await field(page, 'doTransferButton').click();
  await fieldShows(page, 'statusMessage', 'Transfer Complete');
}

// The figures, against the test's own sums: 23.40 + 12 + 30 spent, 2400 earned, 110 moved.
async function figures(page, device, shot) {
  const spent = 23.4 + 27.5 + 12 + 30;
  const giro = 1500 - spent + 2400 - 110;
  const livret = 800 + 110 / EUR_IN_USD;
  await goHome(page, device);
  await exactText(page, money(spent)).waitFor();
  await exactText(page, money(2400)).waitFor();
  await exactText(page, money(giro + livret * EUR_IN_USD)).waitFor();
  await shot('home');
  await openFromHome(page, device, 'Accounts');
  await rowShows(page, ['Girokonto Müller', money(giro)]);
  await rowShows(page, ['Livret Épargne ✨', money(livret * EUR_IN_USD)]);
  await shot('balances');
  await openFromHome(page, device, 'Budget');
  await rowShows(page, ['Épicerie 🥖', money(spent)]);
  await shot('budget');
}

const relay = await startRelay({ rates: `EUR USD ${EUR_IN_USD}\n` });
const passed = await journey(playwright, 'first-start', ['phone', 'large-phone', 'tablet'],
  async (run) => {
    const { page, device, shot } = run;
    await welcomeAnswered(page, device);
    await shot('home-new');
    await accounts(page, device, shot);
    await payee(page, device, shot);
    await expenseWithReceipt(page, device, shot, run);
    await euroExpense(page, device, shot);
    await splitExpense(page, device, shot);
    await income(page, device, shot);
    await transfer(page, device, shot);
    await figures(page, device, shot);
  }, { env: relay.env });
await relay.stop();
process.exit(passed ? 0 : 1);
