// Browser test of what a bounded field says after it cut a paste, in the real brivane on a phone and
// a tablet: every form that bounds a text is reached as a person reaches it (the home screen, its
// lists and their buttons), more than each field takes is pasted into it, and the notice that says
// so stands against that field's own box, inside the field's pane, wherever the field lies on the
// form. The bound in it is written as the device's locale writes a count: the phone runs without a
// locale set (as a plain shell does), where a person still reads "10,000"; the tablet in German.
// Screenshots of each form with its notice go to the artefacts.
import assert from 'node:assert/strict';

import { requireApp } from './lib/app.mjs';
import { answered, byLabel, byOutlet, fieldSays, requireBrowser, rowWith } from './lib/browser.mjs';
import { bar, goHome, journey, navbar, openFromHome } from './lib/person.mjs';

const playwright = requireBrowser();
requireApp();

const LEDGER = `
  INSERT INTO Category (key, name, icon, deleteOK, seqNum) VALUES (900, 'Household', '', 'Y', -1);
  INSERT INTO SubCategory (key, catKey, name, icon, deleteOK, seqNum) VALUES (901, 900, 'Groceries', 'Cart.png', 'Y', 0);
  INSERT INTO Account (name, accountType, balance, balanceDate, includeAccount, deleteOK, seqNum)
    VALUES ('Checking', 'Checking', 100, '2026-03-01', 'Y', 'Y', 0),
           ('Savings', 'Savings', 100, '2026-03-01', 'Y', 'Y', 1);`;

// Any month's caption, in English or German ("Mar 2026", "März 2026").
const MONTH = /\S+ 2026/;

// How to reach each form from the home screen, and its bounded fields with what each takes; a
// phone number is typed key by key (its field takes a paste of one digit, "-" or "+" at a time).
const FORMS = [
  ['account', async (page, device) => {
    await openFromHome(page, device, 'Accounts');
    await bar(page, '+').click();
    await navbar(page, 'Add Account').waitFor();
  }, [['name', 100], ['accountType', 100]]],
  ['payee', async (page, device) => {
    await openFromHome(page, device, 'Payees');
    await bar(page, '+').click();
    await navbar(page, 'Add Payee').waitFor();
  }, [['name', 100], ['accountNumber', 64], ['phoneNumber', 40, 'typed'], ['webURL', 2048], ['notes', 10000]]],
  ['expense', async (page, device) => {
    await openFromHome(page, device, 'Expenses', MONTH);
    await bar(page, '+').click();
    await navbar(page, 'Add Expense').waitFor();
  }, [['notes', 10000]]],
  ['bill options', async (page, device) => {
    await openFromHome(page, device, 'Bills', MONTH);
    await bar(page, '+').click();
    await byLabel(page, 'Bill Options').click();
    await byOutlet(page, 'notesCaption').waitFor();
  }, [['notes', 10000]]],
  ['income', async (page, device) => {
    await openFromHome(page, device, 'Income', MONTH);
    await bar(page, '+').click();
    await navbar(page, 'Add Income').waitFor();
  }, [['name', 100], ['notes', 10000]]],
  ['recurring income', async (page, device) => {
    await openFromHome(page, device, 'Income', MONTH);
    await byLabel(page, 'Recurring').click();
    await navbar(page, 'Recurring Income').waitFor();
    await bar(page, '+').click();
    await navbar(page, 'Add Recurring Income').waitFor();
  }, [['name', 100], ['notes', 10000]]],
  ['transfer', async (page, device) => {
    await openFromHome(page, device, 'Accounts');
    await byLabel(page, 'Transfer').click();
    await byOutlet(page, 'doTransferButton').waitFor();
  }, [['notes', 10000]]],
  ['recurring transfer', async (page, device) => {
    await openFromHome(page, device, 'Accounts');
    await byLabel(page, 'Recurring Transfers').click();
    await navbar(page, 'Recurring Transfer').waitFor();
    await bar(page, '+').click();
    await byLabel(page, 'Pick from account').waitFor();
  }, [['name', 100]]],
  ['subcategory', async (page, device) => {
    await openFromHome(page, device, 'Budget');
    await rowWith(page, 'Household').click();
    await bar(page, 'Edit').click();
    await rowWith(page, 'Add a new Subcategory').click();
    await navbar(page, 'Add SubCategory').waitFor();
  }, [['textField', 100]]],
];

// Pastes five characters more than `outlet` takes (or types one more, key by key): the field keeps
// its bound and says so against its own box, until the person empties it. A notice out of place is
// added to `misplaced`, and the form goes on to its next field.
async function pastePast(page, outlet, bound, how, count, shot, misplaced) {
  const field = byOutlet(page, outlet);
  await field.click();
  await page.keyboard.press('Control+A');
  if (how === 'typed') await page.keyboard.type('7'.repeat(bound + 1));
  else await page.keyboard.insertText('7'.repeat(bound + 5));
  await page.waitForFunction(({ o, n }) => [...document.querySelectorAll(`[data-outlet="${o}"]`)].pop()?.value.length === n,
    { o: outlet, n: bound });
  try {
    await fieldSays(page, outlet, `Only ${count(bound)} characters fit here: the rest was left out.`);
  } catch (err) {
    if (!(err instanceof assert.AssertionError)) throw err;
    misplaced.push(err.message);
  }
  await shot(outlet);
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Backspace');
  await answered(page).locator(`[data-outlet="${outlet}"]:not([aria-describedby])`).last().waitFor();
}

const notices = (count) => async ({ page, device, shot }) => {
  const misplaced = [];
  for (const [form, open, fields] of FORMS) {
    await open(page, device);
    const shotOf = (outlet) => shot(`${form.replace(/ /g, '-')}-${outlet}`);
    for (const [outlet, bound, how] of fields) {
      const before = misplaced.length;
      await pastePast(page, outlet, bound, how, count, shotOf, misplaced);
      if (misplaced.length > before) misplaced[before] = `${form}: ${misplaced[before]}`;
    }
    await goHome(page, device);
  }
  assert.deepEqual(misplaced, [], `notices out of place on the ${device}`);
};

const english = new Intl.NumberFormat('en-US');
const german = new Intl.NumberFormat('de-DE');
let passed = await journey(playwright, 'typing-notice-c', ['phone', 'large-phone'], notices((n) => english.format(n)),
  { ledger: LEDGER, env: { LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8' } });
passed = await journey(playwright, 'typing-notice-de', ['tablet'], notices((n) => german.format(n)),
  { ledger: LEDGER, env: { LANG: 'de_DE.UTF-8', LC_ALL: 'de_DE.UTF-8' } }) && passed;
process.exit(passed ? 0 : 1);
