// Browser test of typing on a computer's keyboard into the real brivane, for each device kind: the
// expense form is opened from the home screen (an account's "Add Expense"); its amount is typed on
// the keyboard into the amount pad (digits, the point, Backspace, Enter for "=", Escape for "AC");
// its date is typed digit by digit into the date field ("12 10 2026"), then one part of the date is
// typed over; notes longer than a change may hold are pasted, and the field keeps what it may. The
// saved expense holds the amount, the date and the notes meant. Screenshots go to the artefacts.
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import assert from 'node:assert/strict';

import { everyDevice, requireApp, sqlcipher } from './lib/app.mjs';
import {
  answered, barButton, byLabel, byOutlet, byText, gone, launchBrowser, navbarWith, requireBrowser, rowWith,
  screenshot,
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

// Pastes more notes than the field takes: the field keeps the first 10,000 characters.
async function pasteNotes(page) {
  const notes = answered(page).locator('[data-outlet="notes"]').last();
  await notes.click();
  await page.keyboard.insertText('Vet bill: ' + 'n'.repeat(12000));
  await page.waitForFunction(() => {
    const el = [...document.querySelectorAll('[data-outlet="notes"]')].pop();
    return el && el.value.length === 10000;
  });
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
}

// The date field's parts follow the browser's language: typed as a person in the United States.
const browser = await launchBrowser(playwright, { args: ['--lang=en-US'] });
const passed = await everyDevice(browser, 'typing', LEDGER, typing);
await browser.close();
process.exit(passed ? 0 : 1);
