// Browser test of the real brivane on an English device (LC_ALL en_US.UTF-8) whose person makes the
// euro the home currency (Settings, Home Currency): dates stay in the device's language. On a phone and a tablet the person opens a new expense from an
// account, sees today's date in English, picks another day by typing it into the date picker (whose
// written-out day is English too), and saves; the expense is stored on the day typed.
import assert from 'node:assert/strict';

import { requireApp } from './lib/app.mjs';
import { answered, gone, requireBrowser } from './lib/browser.mjs';
import {
  WALLET_LEDGER, bar, exactText, fieldShows, journey, labelled, navbar, newExpenseFromWallet, openFromMenu, padEnters,
  pickCategory, row,
} from './lib/person.mjs';

const playwright = requireBrowser();
requireApp();

// A settings row, tapped at its caption's start (its value field lies over the rest of it).
async function euroAtHome(page, device, shot) {
  await openFromMenu(page, device, 'Settings');
  await exactText(page, 'Home Currency').click({ position: { x: 8, y: 8 } });
  await exactText(page, 'Default Currency on this Device').waitFor();
  await row(page, 'Euro (EUR)').click();
  await bar(page, 'Select').click();
  await page.waitForFunction(() => [...document.querySelectorAll('input[data-kind="textfield"]')]
    .some((e) => e.value === 'EUR'));
  await shot('euro-at-home');
}

async function typedDay(page, shot) {
  await fieldShows(page, 'expDate', 'Dec 15, 2026');
  await labelled(page, 'Pick date').click();
  await exactText(page, 'Tuesday, December 15, 2026').waitFor();
  const field = answered(page).locator('[data-kind="datepicker"]').last();
  const box = await field.boundingBox();
  await page.mouse.click(box.x + 12, box.y + box.height / 2);  // the month, the field's first part
  for (const part of ['12', '05', '2026']) await page.keyboard.type(part, { delay: 30 });
  await page.keyboard.press('Enter');
  await exactText(page, 'Saturday, December 05, 2026').waitFor();
  await shot('picker');
  await bar(page, 'Select').click();
  await fieldShows(page, 'expDate', 'Dec 5, 2026');
}

const passed = await journey(playwright, 'home-currency-dates', ['phone', 'tablet'], async ({ page, device, shot, sql }) => {
  await euroAtHome(page, device, shot);
  await newExpenseFromWallet(page, device);
  await pickCategory(page, 'Pets', 'Vet');
  await padEnters(page, '12.5');
  await typedDay(page, shot);
  await shot('form');
  await bar(page, 'Save').click();
  await gone(navbar(page, 'Add Expense'));
  assert.equal(sql("SELECT date || '|' || amount FROM Expense;"), '2026-12-05|12.5');
}, { clock: '2026-12-15 10:00:00', ledger: WALLET_LEDGER, env: { LC_ALL: 'en_US.UTF-8', LANG: 'en_US.UTF-8' },
  browserArgs: ['--lang=en-US'] });
process.exit(passed ? 0 : 1);
