// Journey: bills and recurring entries across a month change. The real brivane on a ledger with a
// dollar checking account, a euro card account and a few bills (seeded with SQL before the start),
// its clock on the 30th of March. The person reads the bills calendar (rings, today's bills, next
// month, a day's bills, a bill opened, the list), makes a monthly bill paid into the card by a
// transfer from the checking account and pays the first one, adds an income, a recurring income
// generated at once and a recurring expense left to its due date; then the clock passes midnight
// into April, the app's generation runs, and the April lists and calendar show what came due. On a
// phone and a tablet, with screenshots of each step among the artefacts.
import assert from 'node:assert/strict';

import { requireApp } from './lib/app.mjs';
import { answered, gone, requireBrowser, settled } from './lib/browser.mjs';
import {
  back, bar, choose, exactText, field, fieldShows, goHome, isTablet, journey, labelled, navbar, openFromHome,
  padEnters, pickCategory, row, rowShows, rowShowsExactly, tapUntil, typeInto, waitUntil,
} from './lib/person.mjs';

const playwright = requireBrowser();
requireApp();

const LEDGER = `
  UPDATE Settings SET currency = 'USD', monthlyCycleStart = 1;
  UPDATE Currency SET exchangeRate = '1.25' WHERE code = 'EUR';
  INSERT INTO Account (key, name, accountType, balance, balanceDate, includeAccount, deleteOK, seqNum, icon, currency)
    VALUES (1, 'Girokonto', 'Checking', 1000, '2026-01-01', 'Y', 'Y', 0, 'Bank.png', 'USD'),
           (2, 'Carte Visa', 'Credit Card', 0, '2026-01-01', 'Y', 'Y', 1, 'Visa.png', 'EUR');
  INSERT INTO AccountTrans (accountKey, timeStamp, transType, transKey, transDate, transAmount)
    VALUES (1, '2026-01-01 00:00:00', 0, 1, '2026-01-01', 1000), (2, '2026-01-01 00:00:00', 0, 2, '2026-01-01', 0);
  INSERT INTO Category (key, name, icon, deleteOK, seqNum) VALUES (900, 'Maison', '', 'Y', 0);
  INSERT INTO SubCategory (key, catKey, name, icon, deleteOK, seqNum) VALUES (901, 900, 'Courses', 'Cart.png', 'Y', 0);
  INSERT INTO Payee (key, name) VALUES (801, 'Stadtwerke'), (802, 'Wasserwerk'), (803, 'Fitnessstudio'), (804, 'Téléphone');
  INSERT INTO Bill (payeeKey, dueDate, amount, paid, billType, currency, currencyAmount)
    VALUES (801, '2026-03-30', 40, 'N', 0, 'USD', '40'), (803, '2026-03-01', 25, 'Y', 0, 'USD', '25'),
           (802, '2026-04-10', 12.5, 'N', 0, 'USD', '12.5'), (804, '2026-04-10', 30, 'N', 0, 'USD', '30');`;

// A calendar tile is labelled with its date as month/day/year. While a month slides in, the month
// before is drawn beside it: the tile is the one left once the slide is over.
const tile = (page, m, d) => labelled(page, `${m}/${d}/2026`);
async function tileSettled(page, m, d) {
  await page.waitForFunction((label) => document.querySelectorAll(`[aria-label="${label}"]`).length === 1, `${m}/${d}/2026`);
  // ... and has stopped moving.
  let last = null;
  for (let i = 0; i < 40; ++i) {
    const box = await tile(page, m, d).boundingBox();
    if (last && box && Math.abs(box.x - last.x) < 0.5 && Math.abs(box.y - last.y) < 0.5) return;
    last = box;
    await page.waitForTimeout(100);
  }
}

// Whether the canvas of a tile has pixels of the ring's hue drawn.
async function ringPixels(page, m, d, [r, g, b]) {
  return answered(page).locator(`[aria-label="${m}/${d}/2026"] canvas`).last().evaluate((canvas, rgb) => {
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let n = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (Math.abs(data[i] - rgb[0]) < 40 && Math.abs(data[i + 1] - rgb[1]) < 40 && Math.abs(data[i + 2] - rgb[2]) < 40
          && data[i + 3] > 128) n += 1;
    }
    return n;
  }, [r, g, b]);
}
const RED = [255, 58, 48];
const BLUE = [52, 170, 220];
async function ringed(page, m, d, hue, what) {
  await waitUntil(async () => (await ringPixels(page, m, d, hue)) >= 20, what);
}

// Back, or on a tablet's bill form its Cancel, which stands where Back would.
async function leave(page) {
  await settled(page);
  if (await answered(page).locator('.back').count()) await back(page);
  else await bar(page, 'Cancel').click();
}

async function calendar(page, device, shot) {
  await openFromHome(page, device, 'Bills');
  await navbar(page, 'Mar 2026').filter({ hasText: '$65.00' }).waitFor();
  await tile(page, 3, 30).waitFor();
  await settled(page);
  assert.ok(await answered(page).locator('[data-kind="label"]', { hasText: /^(Sun|Mon)$/ }).count() >= 1, 'the weekdays');
  await ringed(page, 3, 30, RED, "today's unpaid bill rings it red");
  await shot('calendar');
  await tileSettled(page, 3, 30);
  await tile(page, 3, 30).click();
  await rowShows(page, ['Stadtwerke', 'Overdue']);
  await tapUntil(page, field(page, 'nextButton'), navbar(page, 'Apr 2026').filter({ hasText: '$42.50' }));
  await tileSettled(page, 4, 10);
  await ringed(page, 4, 10, BLUE, 'unpaid bills ahead ring their day blue');
  await tile(page, 4, 10).click();
  await row(page, 'Wasserwerk').waitFor();
  await rowShows(page, ['Téléphone', 'Unpaid']);
  await shot('next-month');
  await row(page, 'Wasserwerk').click();
  await exactText(page, 'Update Bill').waitFor();
  await shot('bill-form');
  await leave(page);
  await tile(page, 4, 10).waitFor();
  await field(page, 'sortOrder').getByText('List').click();
  await exactText(page, 'Unpaid').waitFor();
  await exactText(page, '$42.50').waitFor();
  await shot('list');
  await field(page, 'sortOrder').getByText('Calendar').click();
  // Back from the bill form the calendar slid to its month again; a month move while it slides is
  // ignored, and a person taps again.
  await tapUntil(page, field(page, 'prevButton'), navbar(page, 'Mar 2026'));
}

// A monthly bill of 80 euros into the card, the first paid by 100 dollars from the checking account.
async function cardBill(page, device, shot, sql) {
  await labelled(page, 'Recurring').click();
  await navbar(page, 'Recurring Bills').waitFor();
  await bar(page, '+').click();
  await exactText(page, 'Add Recurring Bill').waitFor();
  await field(page, 'expenseOrTransfer').locator('div', { hasText: 'Transfer' }).click();
  await fieldShows(page, 'captionPayee', 'Account');
  await labelled(page, 'Pick payee or account').click();
  await choose(page, 'Carte Visa');
  await fieldShows(page, 'currency', 'EUR');
  await padEnters(page, '80');
  await fieldShows(page, 'currencyAmount', '80.00');
  await labelled(page, 'Pick due date').click();
  await exactText(page, 'Start').waitFor();
  await bar(page, 'Save').click();
  await fieldShows(page, 'RecurringTextField', 'Every month');
  await shot('card-bill');
  await bar(page, 'Save').click();
  await rowShows(page, ['Carte Visa', 'Every month.']);
  assert.ok(Number(sql("SELECT count(*) FROM Bill WHERE billType = 1 AND currencyAmount = '80.00';")) >= 12,
    'a year of monthly bills written at once');
  await leave(page);
  await field(page, 'sortOrder').getByText('List').click();
  await rowShowsExactly(page, ['Carte Visa', '80,00 €', 'Due on: 3/31/26']);
  await exactText(page, '$140.00').waitFor();  // unpaid: 40 dollars and 80 euros at 1.25
  await shot('card-bills');
  await row(page, 'Carte Visa').click();
  await exactText(page, 'Update Bill').waitFor();
  await exactText(page, 'Make Payment').click();
  await fieldShows(page, 'toAccountTextField', 'Carte Visa');
  await labelled(page, 'Pick from account').click();
  await choose(page, 'Girokonto');
  await fieldShows(page, 'currency', 'USD');
  await fieldShows(page, 'currencyAmount', '100.00');
  await fieldShows(page, 'nativeAmountField', 'EUR 80.00');
  await field(page, 'doTransferButton').click();
  await fieldShows(page, 'statusMessage', 'Transfer Complete');
  await shot('paid');
  await leave(page);
  await exactText(page, 'View Payment').click();
  await fieldShows(page, 'currencyAmount', '100.00');
  await leave(page);
  await exactText(page, 'View Bill').waitFor();
  await leave(page);
  await exactText(page, '$40.00').waitFor();  // left unpaid
  await rowShowsExactly(page, ['Carte Visa', '80,00 €']);
}

// The payment moved 100 dollars out of the checking account and 80 euros into the card.
async function balances(page, device, shot) {
  await openFromHome(page, device, 'Accounts');
  await row(page, 'Girokonto').waitFor();
  if (await row(page, 'Carte Visa').count() === 0) await labelled(page, 'Credit Card').click();
  await rowShowsExactly(page, ['Girokonto', '$900.00']);
  await rowShowsExactly(page, ['Carte Visa', '80,00 €']);
  await shot('balances');
}

// Save on the dates screen, then on the form once the dates screen has gone: a tap while it is still
// on its way out lands on its own Save.
async function saveDatesThenForm(page) {
  await bar(page, 'Save').click();
  await gone(exactText(page, 'Start'));
  await bar(page, 'Save').click();
}

// An income now; a recurring income generated at once; a recurring expense left to its due date,
// the 1st of April.
async function recurring(page, device, shot) {
  await openFromHome(page, device, 'Income');
  await bar(page, '+').click();
  await navbar(page, 'Add Income').waitFor();
  await typeInto(page, 'name', 'Gehalt März');
  await padEnters(page, '1200');
  await bar(page, 'Save').click();
  await navbar(page, 'Mar 2026').filter({ hasText: '$1,200.00' }).waitFor();
  await labelled(page, 'Recurring').click();
  await navbar(page, 'Recurring Income').waitFor();
  await bar(page, '+').click();
  await typeInto(page, 'name', 'إيجار مستلم');
  await padEnters(page, '300');
  await labelled(page, 'Pick dates').click();
  await exactText(page, 'Start').waitFor();
  await shot('recurring-dates');
  await saveDatesThenForm(page);
  await rowShows(page, ['إيجار مستلم', 'Every month.']);
  await shot('recurring-income');

  await openFromHome(page, device, 'Expenses');
  await labelled(page, 'Recurring').click();
  await navbar(page, 'Recurring Expenses').waitFor();
  await bar(page, '+').click();
  await pickCategory(page, 'Maison', 'Courses');
  await padEnters(page, '25');
  // Due from the 1st of April, without end: the entries come as they fall due.
  await labelled(page, 'Pick dates').click();
  await row(page, 'Start').click();
  await answered(page).locator('[data-kind="datepicker"]').fill('2026-04-01');
  await rowShows(page, ['Start', 'Apr 1, 2026']);
  // Clearing the end date (the row then shows the start) leaves the entries to their due dates.
  await row(page, 'End').click();
  await rowShows(page, ['End', 'Apr 1, 2026']);
  await shot('due-date');
  await saveDatesThenForm(page);
  await rowShows(page, ['Courses', '$25.00']);
  await shot('recurring-expense');
}

// Past midnight into April: the app's generation adds the recurring expense due on the 1st; the
// home screen, April's lists and the bills screen follow the new month.
async function aMonthOn(page, device, shot, app) {
  await goHome(page, device);
  assert.equal(await app.setClock('2026-04-01 00:00:05'), '2026-04-01 00:00:05');
  await openFromHome(page, device, 'Expenses', 'Apr 2026');
  await navbar(page, 'Apr 2026').filter({ hasText: '$25.00' }).waitFor();
  await row(page, 'Courses').waitFor();
  await shot('april-expenses');
  await openFromHome(page, device, 'Income', 'Apr 2026');
  await navbar(page, 'Apr 2026').filter({ hasText: '$300.00' }).waitFor();
  await openFromHome(page, device, 'Bills', 'Apr 2026');
  await navbar(page, 'Apr 2026').filter({ hasText: '$142.50' }).waitFor();  // 12.50, 30 and 80 euros at 1.25
  await field(page, 'sortOrder').getByText('Calendar').click();
  await tileSettled(page, 4, 30);
  await ringed(page, 4, 30, BLUE, "the card's April bill rings its day blue");
  await shot('april-calendar');
  await goHome(page, device);
  await exactText(page, 'April 2026').waitFor();
  await exactText(page, '$142.50').waitFor();
  await exactText(page, '$25.00').waitFor();
  await shot('april-home');
}

const passed = await journey(playwright, 'bills', ['phone', 'tablet'], async ({ page, device, shot, app, sql }) => {
  await calendar(page, device, shot);
  await cardBill(page, device, shot, sql);
  await balances(page, device, shot);
  await recurring(page, device, shot);
  await aMonthOn(page, device, shot, app);
}, { clock: '2026-03-30 10:00:00', ledger: LEDGER });
process.exit(passed ? 0 : 1);
