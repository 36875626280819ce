// Browser test of typing on a computer's keyboard into the real brivane, for each device kind: the
// expense form is opened from the home screen (an account's "Add Expense"); its amount is typed on
// the keyboard into the amount pad (digits, the point, Backspace, Enter for "=", Escape for "AC");
// its date is typed digit by digit into the date field ("12 10 2026"), then one part of the date is
// typed over; notes longer than the field takes are pasted, and the field keeps what it may. The
// saved expense holds the amount, the date and the notes meant. Then a payee's name is typed and
// pasted at its bound of 100 characters as a person counts them: emoji and a letter with a
// combining accent. Screenshots go to the artefacts.
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import assert from 'node:assert/strict';

import { everyDevice, requireApp, sqlcipher } from './lib/app.mjs';
import { openFromHome } from './lib/person.mjs';
import {
  answered, barButton, byLabel, byOutlet, byText, fieldSays, gone, launchBrowser, navbarWith, requireBrowser,
  rowWith, screenshot,
} from './lib/browser.mjs';

const playwright = requireBrowser();
requireApp();

const LEDGER = `
  INSERT INTO Category (name, icon, deleteOK, seqNum) VALUES ('Pets', 'Cart.png', 'Y', -2);
  INSERT INTO SubCategory (catKey, name, icon, deleteOK, seqNum, expenseType)
    VALUES ((SELECT max(key) FROM Category), 'Vet', 'Cart.png', 'Y', 0, 1);
  INSERT INTO Account (name, accountType, balance, balanceDate, includeAccount, deleteOK, seqNum)
    VALUES ('Wallet', 'Cash', 100, '2026-12-01', 'Y', 'Y', 0);`;

const shows = (page, outlet, text) => page.waitForFunction(({ o, x }) => {
  const el = [...document.querySelectorAll(`[data-outlet="${o}"]`)].pop();
  return el && (el.value !== undefined ? el.value : el.textContent).trim() === x;
}, { o: outlet, x: text });

async function openExpenseForm(page, device) {
  await navbarWith(page, 'Brivane').waitFor();
  if (device === 'tablet') await byText(page, 'Accounts').click();
  else await byLabel(page, 'Accounts').click();
  await rowWith(page, 'Wallet').click();
  await answered(page).locator('[data-outlet="addExpenseButton"]').last().click();
  await navbarWith(page, 'Add Expense').waitFor();
  await byLabel(page, 'Pick category').click();
  await rowWith(page, 'Pets').click();
  await rowWith(page, 'Vet').click();
  await shows(page, 'subCatTextField', 'Vet');
}

async function typeAmount(page, device) {
  await byLabel(page, 'Enter amount').click();
  await byOutlet(page, 'displayField').waitFor();
  const display = (text) => shows(page, 'displayField', text);
  await page.keyboard.type('12.5');
  await display('12.5');
  await page.keyboard.press('Backspace');
  await display('12.');
  await page.keyboard.type('75');
  await display('12.75');
  await page.keyboard.press('Escape');
  await display('');
  for (const key of ['4', '2', '.', '7', '5']) await page.keyboard.press(key);
  await page.keyboard.press('Enter');
  await display('42.75');
  await screenshot(page, `typing-${device}-amount-pad`);
  await barButton(page, 'Save').click();
  await shows(page, 'currencyAmount', '42.75');
}

// Types into the date field as a person does: the month, the day and the year, digit by digit.
async function typeDate(page, device) {
  await byLabel(page, 'Pick date').click();
  const field = answered(page).locator('[data-kind="datepicker"]').last();
  await field.waitFor();
  const box = await field.boundingBox();
  await page.mouse.click(box.x + 12, box.y + box.height / 2);  // the month, the field's first part
  for (const part of ['12', '10', '2026']) await page.keyboard.type(part, { delay: 30 });
  await page.keyboard.press('Enter');
  await byText(page, 'Thursday, December 10, 2026').waitFor();
  await screenshot(page, `typing-${device}-date-typed`);
  await barButton(page, 'Select').click();
  await shows(page, 'expDate', 'Dec 10, 2026');

  // One part typed over: the day, reached with the arrow key; Select taken straight from the field.
  await byLabel(page, 'Pick date').click();
  await field.waitFor();
  await page.mouse.click(box.x + 12, box.y + box.height / 2);
  await page.keyboard.press('ArrowRight');
  await page.keyboard.type('24', { delay: 30 });
  await barButton(page, 'Select').click();
  await shows(page, 'expDate', 'Dec 24, 2026');
}

// Pastes more notes than the field takes: the field keeps the first 10,000 characters and says so.
async function pasteNotes(page) {
  const notes = answered(page).locator('[data-outlet="notes"]').last();
  await notes.click();
  await page.keyboard.insertText('Vet bill: ' + 'n'.repeat(12000));
  await page.waitForFunction(() => {
    const el = [...document.querySelectorAll('[data-outlet="notes"]')].pop();
    return el && el.value.length === 10000;
  });
  await fieldSays(page, 'notes', 'Only 10,000 characters fit here: the rest was left out.');
}

// A payee's name holds 100 characters as a person counts them. Typed: 99 emoji (two UTF-16 units
// each, which the browser's own limit would count) and a letter with its combining accent, all
// kept; a paste past them is cut at the bound and the field says so. Pasted over them: 99 other
// emoji, a letter with its accent and more, kept up to the accent, never between letter and accent.
async function typeANameAtItsBound(page, device, documents) {
  await openFromHome(page, device, 'Payees');
  await barButton(page, '+').click();
  await navbarWith(page, 'Add Payee').waitFor();
  const typed = '😀'.repeat(99) + 'e\u0301';
  await byOutlet(page, 'name').click();
  await page.keyboard.type(typed);
  await shows(page, 'name', typed);
  await page.keyboard.insertText('🎉 and more');
  await fieldSays(page, 'name', 'Only 100 characters fit here: the rest was left out.');
  await shows(page, 'name', typed);
  await screenshot(page, `typing-${device}-name-at-its-bound`);

  const pasted = '🛒'.repeat(99) + 'e\u0301';
  await page.keyboard.press('Control+A');
  await page.keyboard.insertText(pasted + 'xyz');
  await shows(page, 'name', pasted);
  await barButton(page, 'Save').click();
  await gone(navbarWith(page, 'Add Payee'));
  const stored = execFileSync(sqlcipher, [path.join(documents, 'brivane.db'), 'SELECT hex(name) FROM Payee;'],
    { encoding: 'utf8' }).trim();
  assert.equal(stored, Buffer.from(pasted, 'utf8').toString('hex').toUpperCase());
}

async function typing(page, device, documents) {
  await openExpenseForm(page, device);
  await typeAmount(page, device);
  await typeDate(page, device);
  await pasteNotes(page);
  await screenshot(page, `typing-${device}-form`);
  await barButton(page, 'Save').click();
  await gone(navbarWith(page, 'Add Expense'));
  const stored = execFileSync(sqlcipher,
    [path.join(documents, 'brivane.db'), 'SELECT date || "|" || amount || "|" || length(notes) FROM Expense;'],
    { encoding: 'utf8' }).trim();
  assert.equal(stored, '2026-12-24|42.75|10000');
  await typeANameAtItsBound(page, device, documents);
}

// The date field's parts follow the browser's language: typed as a person in the United States.
const browser = await launchBrowser(playwright, { args: ['--lang=en-US'] });
// The app writes numbers as a person in the United States reads them ("10,000").
const passed = await everyDevice(browser, 'typing', LEDGER, typing, undefined,
  { env: { LANG: 'en_US.UTF-8', LC_ALL: 'en_US.UTF-8' } });
await browser.close();
process.exit(passed ? 0 : 1);
