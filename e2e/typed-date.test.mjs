// Browser test of the real brivane, on a phone and a tablet: a person opens a new expense from an
// account and types a day into the date picker's field digit by digit, without Enter and without
// leaving the field. The written-out day above the field follows each whole date as it is typed; a
// year still being typed leaves it as it was, and the app's answers neither move the caret nor
// replace what is typed. Selected and saved, the expense holds the day typed.
import assert from 'node:assert/strict';

import { requireApp } from './lib/app.mjs';
import { answered, gone, requireBrowser, settled } from './lib/browser.mjs';
import {
  WALLET_LEDGER, bar, exactText, field, fieldShows, journey, labelled, navbar, newExpenseFromWallet, padEnters,
  pickCategory,
} from './lib/person.mjs';

const playwright = requireBrowser();
requireApp();

// What the date field holds while it keeps the keyboard: the typing goes on in it.
async function fieldStillTyped(page, value) {
  const held = await page.evaluate(() => {
    const el = document.activeElement;
    return el && el.dataset.kind === 'datepicker' ? el.value : null;
  });
  assert.equal(held, value, 'the date field lost the keyboard or what was typed into it');
}

async function typeDayIntoPicker(page, shot) {
  await labelled(page, 'Pick date').click();
  await exactText(page, 'Tuesday, December 15, 2026').waitFor();
  const box = await answered(page).locator('[data-kind="datepicker"]').last().boundingBox();
  await page.mouse.click(box.x + 12, box.y + box.height / 2);  // the month, the field's first part

  // Each whole date is written out as soon as it is typed, while the person goes on typing in the
  // same part: the month's "1" is January until its "1" makes it November, the day's "2" the 2nd
  // until its "4" makes it the 24th.
  const typed = async (key, day) => {
    await page.keyboard.type(key);
    await exactText(page, day).waitFor();
  };
  await typed('1', 'Thursday, January 15, 2026');
  await typed('1', 'Sunday, November 15, 2026');
  await typed('2', 'Monday, November 02, 2026');
  await typed('4', 'Tuesday, November 24, 2026');
  await fieldStillTyped(page, '2026-11-24');

  // The year's first three digits are no year yet: the written-out day stays.
  await page.keyboard.type('202', { delay: 30 });
  await settled(page);
  await fieldStillTyped(page, '0202-11-24');
  assert.equal((await field(page, 'label2').textContent()).trim(), 'Tuesday, November 24, 2026');
  await shot('year-being-typed');

  await typed('5', 'Monday, November 24, 2025');
  await fieldStillTyped(page, '2025-11-24');
  await shot('day-typed');

  await bar(page, 'Select').click();
  await fieldShows(page, 'expDate', 'Nov 24, 2025');
}

const passed = await journey(playwright, 'typed-date', ['phone', 'tablet'], async ({ page, device, shot, sql }) => {
  await newExpenseFromWallet(page, device);
  await pickCategory(page, 'Pets', 'Vet');
  await padEnters(page, '12.5');
  await typeDayIntoPicker(page, shot);
  await shot('form');
  await bar(page, 'Save').click();
  await gone(navbar(page, 'Add Expense'));
  assert.equal(sql("SELECT date || '|' || amount FROM Expense;"), '2025-11-24|12.5');
}, { clock: '2026-12-15 10:00:00', ledger: WALLET_LEDGER, env: { LC_ALL: 'en_US.UTF-8', LANG: 'en_US.UTF-8' },
  browserArgs: ['--lang=en-US'] });
process.exit(passed ? 0 : 1);
