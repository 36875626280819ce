// Journey: looking back over the month. The real brivane on a ledger of a few months (seeded with
// SQL before the start; its clock on the 14th of March): every tile, row and menu entry of the home
// screen opens its screen and the charts draw; the month's expense list is stepped back and forth,
// sorted and opened by section; an expense is found by a search that takes "%" and "_" as plain
// characters, opened, changed from its payee's payments and deleted; an account's monthly register
// is reconciled and its full register paged to the oldest of 250 rows. On a phone and a tablet,
// with screenshots of each step among the artefacts.
import assert from 'node:assert/strict';

import { requireApp } from './lib/app.mjs';
import { answered, chartFigures, gone, inkedPixels, requireBrowser, settled } from './lib/browser.mjs';
import {
  alertButton, back, bar, choose, exactText, field, fieldShows, goHome, homeBarAside, isTablet, journey, labelled,
  navbar, openFromHome, openFromMenu, padEnters, row, rowShows, standsStill, tapOutside, typeInto,
} from './lib/person.mjs';

const playwright = requireBrowser();
requireApp();

// Two categories (Car first), expenses on the 14th (today), the 1st, and in February, notes that a
// "%" or "_" taken as a wildcard would find too; a payee; an account with 250 expenses, one a day
// back from today (no detail rows: no expense of a month's figures); an income; an initial budget
// of 500 and no budget by category.
const EXPENSES = [
  { date: '2026-03-14', cat: 900, sub: 901, amount: 42.5, notes: 'Pain et fromage', payee: 700 },
  { date: '2026-03-14', cat: 910, sub: 911, amount: 30, notes: '100% diesel' },
  { date: '2026-03-01', cat: 900, sub: 901, amount: 7.25, notes: 'Pain_et_lait' },
  { date: '2026-02-10', cat: 900, sub: 901, amount: 12, notes: '1000 calories' },
];
const INCOME = [{ date: '2026-03-01', amount: 1200 }];
const BUDGET = 500;
const LEDGER = `
  INSERT INTO Category (key, name, icon, deleteOK, seqNum) VALUES (900, 'Ménage', '', 'Y', 1);
  INSERT INTO Category (key, name, icon, deleteOK, seqNum) VALUES (910, 'Auto 🚗', '', 'Y', 0);
  INSERT INTO SubCategory (key, catKey, name, icon, deleteOK, seqNum) VALUES (901, 900, 'Épicerie', 'Cart.png', 'Y', 0);
  INSERT INTO SubCategory (key, catKey, name, icon, deleteOK, seqNum) VALUES (911, 910, 'Kraftstoff', 'Car.png', 'Y', 0);
  INSERT INTO Payee (key, name) VALUES (700, 'Épicerie du coin');
  ${EXPENSES.map((e) => `INSERT INTO Expense (date, catKey, subCatKey, amount, notes, isDetailEntry, payeeKey)
    VALUES ('${e.date}', ${e.cat}, ${e.sub}, ${e.amount}, '${e.notes}', 'Y', ${e.payee ?? 'NULL'});`).join('\n')}
  ${INCOME.map((i) => `INSERT INTO Income (name, date, amount) VALUES ('Gehalt', '${i.date}', ${i.amount});`).join('\n')}
  UPDATE Settings SET initialBudget = ${BUDGET};
  INSERT INTO Account (key, name, accountType, balance, balanceDate, includeAccount, deleteOK, seqNum, icon)
    VALUES (1, 'Compte joint', 'Checking', 5000, '2025-05-01', 'Y', 'Y', 0, 'Bank.png');
  WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 249)
    INSERT INTO Expense (key, date, catKey, subCatKey, amount, notes, payFrom, isDetailEntry)
    SELECT 1000 + i, date('2026-03-13', '-' || i || ' days'), 0, 0, 1 + i % 7, 'Dépense ' || (i + 1), 1, 'N' FROM n;
  INSERT INTO AccountTrans (accountKey, timeStamp, transType, transKey, transDate, transAmount)
    SELECT 1, '2026-03-13 09:00:00', 1, key, date, amount FROM Expense WHERE key >= 1000;`;

const rowCount = async (page, text) => {
  await settled(page);
  return answered(page).locator('[data-kind="cell"]', { hasText: text }).count();
};

// The six months up to March 2026 as the home chart names them ("Oct 25"), each with the sum of
// what the ledger was given for it.
const MONTHS = [-5, -4, -3, -2, -1, 0].map((n) => new Date(Date.UTC(2026, 2 + n, 1)));
const monthName = (d) => `${d.toLocaleString('en-US', { month: 'short', timeZone: 'UTC' })} ${String(d.getUTCFullYear()).slice(2)}`;
const sumOfMonth = (entries, d) => entries.filter((e) => e.date.startsWith(d.toISOString().slice(0, 7)))
  .reduce((sum, e) => sum + e.amount, 0);

// Where the gauge's pointer stands once it points at `expected` (or once a step's wait is over). The app may
// draw the gauge's page anew meanwhile (after the turn of the tablet): it is then read from the new one.
async function gaugePointsAt(page, expected) {
  for (let i = 0; ; ++i) {
    const frame = await (await field(page, 'gauge').elementHandle()).contentFrame();
    try {
      await frame.waitForFunction((n) => window.needle?.percent === n, expected).catch((err) => {
        if (!/Timeout/.test(err.message)) throw err;
      });
      return await frame.evaluate(() => window.needle?.percent);
    } catch (err) {
      if (i >= 4 || !/context was destroyed|detached/i.test(err.message)) throw err;
    }
  }
}

async function home(page, device, shot) {
  await navbar(page, 'Brivane').waitFor();
  for (const figure of ['$79.75', '$1,200.00', '$500.00']) await exactText(page, figure).waitFor();
  const trend = await inkedPixels(field(page, 'trendChart'), 'trendChart', 'trend');
  assert.ok(trend.n > 1500, `the trend chart drew ${trend.n} pixels`);
  // The chart is given the budget, the expenses and the income of each month, as entered. The
  // budget is the categories' (none); the tablet's chart takes the single total budget in its place.
  assert.deepEqual(await chartFigures(field(page, 'trendChart'), 'trendChart'), {
    labels: MONTHS.map(monthName),
    sets: {
      Budget: MONTHS.map(() => (isTablet(device) ? BUDGET : 0)),
      Expenses: MONTHS.map((d) => sumOfMonth(EXPENSES, d)),
      Income: MONTHS.map((d) => sumOfMonth(INCOME, d)),
    },
  });
  // The tablet's gauge is below the fold in landscape: upright, it shows under the chart.
  const rotate = isTablet(device) ? () => page.getByText(/Rotate/).click() : async () => {};
  await rotate();
  const gauge = await inkedPixels(field(page, 'gauge'), 'gaugeChart', 'gauge');
  assert.ok(gauge.n > 500, `the gauge drew ${gauge.n} pixels`);
  // Its pointer stands at the whole percentage of the budget spent in March.
  const spent = Math.trunc((sumOfMonth(EXPENSES, MONTHS[5]) / BUDGET) * 100);
  assert.equal(await gaugePointsAt(page, spent), spent, 'the gauge points at the share spent');
  await exactText(page, `${spent}%`).waitFor();
  await shot('home');
  await rotate();
  await navbar(page, 'Brivane').waitFor();
}

// Every tile or row opens its screen; every menu entry or bar button too.
async function everyPlace(page, device, shot) {
  const places = [['Expenses', 'Mar 2026'], ['Bills', 'Mar 2026'], ['Income', 'Mar 2026'], ['Budget', 'Budget'],
    ['Accounts', 'Accounts'], ['Payees', 'Payees'], ['Search', 'Search']];
  if (isTablet(device)) places.push(['Reports', 'Lookback']);
  for (const [place, title] of places) {
    await openFromHome(page, device, place);
    await navbar(page, title).waitFor();
  }
  const menu = [['Quick Summary', 'Quick Summary'], ['Forecast', 'Forecast'], ['Trend & Lookback', 'Lookback'],
    ['Settings', 'Settings'], ['Help', 'Help']];
  if (!isTablet(device)) menu.push(['PDF/CSV Reports', 'WiFi']);
  for (const [entry, title] of menu) {
    if (entry === 'Help' && !isTablet(device)) continue;  // phones keep Help in the settings
    await openFromMenu(page, device, entry);
    await navbar(page, title).waitFor();
    if (entry === 'Quick Summary') {
      await answered(page).getByText(/^Week: /).first().waitFor();
      await shot('summary');
    }
  }
  await goHome(page, device);
  if (isTablet(device)) {
    // The bar buttons open their screens in popovers, one at a time: a button on the bar that
    // opened the shown popover replaces it (the click lands on the popover's backdrop, which
    // passes it on), a tap elsewhere closes it.
    const popovers = answered(page).locator('[data-kind="popover"]');
    await labelled(page, 'Quick Summary').click();
    await popovers.getByText(/^Week: /).first().waitFor();
    await labelled(page, 'Forecast').click({ force: true });
    await popovers.locator('[data-kind="navbar"]', { hasText: 'Forecast' }).waitFor();
    await settled(page);
    assert.equal(await popovers.count(), 1, 'one popover at a time');
    await tapOutside(page);
    await labelled(page, 'Help').click();
    await labelled(page, 'Settings').click({ force: true });
    await popovers.locator('[data-kind="navbar"]', { hasText: 'Settings' }).waitFor();
    await settled(page);
    assert.equal(await popovers.count(), 1, 'one popover at a time');
    await tapOutside(page);
  } else {
    // The menu slides the home screen aside; once it stands there, a tap on the home screen closes
    // the menu again.
    await labelled(page, 'Menu').click();
    await homeBarAside(page, true);
    await standsStill(navbar(page, 'Brivane'));
    await shot('menu');
    const home = await navbar(page, 'Brivane').boundingBox();
    const toolbar = await answered(page).locator('[data-kind="toolbar"]').first().boundingBox();
    await page.mouse.click(home.x + 20, toolbar.y + toolbar.height / 2);
    await homeBarAside(page, false);
  }
}

async function monthlyList(page, device, shot) {
  await openFromHome(page, device, 'Expenses');
  await navbar(page, 'Mar 2026').filter({ hasText: '$79.75' }).waitFor();
  // By category: Auto (open, the first section) above Ménage (closed).
  await row(page, 'Kraftstoff').waitFor();
  assert.equal(await rowCount(page, 'Épicerie'), 0, 'the second section starts closed');
  await exactText(page, '$49.75').waitFor();
  await shot('by-category');
  await labelled(page, 'Ménage').click();
  await row(page, 'Épicerie').waitFor();
  assert.equal(await rowCount(page, 'Épicerie'), 2);
  await field(page, 'prevButton').click();
  await navbar(page, 'Feb 2026').filter({ hasText: '$12.00' }).waitFor();
  await row(page, 'Épicerie').waitFor();
  await shot('last-month');
  await field(page, 'nextButton').click();
  await navbar(page, 'Mar 2026').filter({ hasText: '$79.75' }).waitFor();
  await field(page, 'sortOrder').getByText('By Date').click();
  await exactText(page, '$72.50').waitFor();  // today's section
  await shot('by-date');
  await field(page, 'sortOrder').getByText('By Category').click();
  await exactText(page, '$49.75').waitFor();
}

// "%" and "_" are plain characters in a search; the expense found opens in its form.
async function search(page, device, shot) {
  await openFromHome(page, device, 'Search');
  const box = answered(page).locator('[data-kind="searchbar"] input').last();
  await box.click();
  await page.keyboard.type('100%');
  await row(page, 'Kraftstoff').waitFor();
  // The list follows each key: the total says the whole "100%" was searched.
  await navbar(page, 'Search').filter({ hasText: '$30.00' }).waitFor();
  assert.equal(await rowCount(page, 'Épicerie'), 0, '"%" is no wildcard: "1000 calories" stays out');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('n_et');
  await row(page, 'Épicerie').waitFor();
  await page.waitForTimeout(300);
  assert.equal(await rowCount(page, 'Épicerie'), 1, '"_" is no wildcard: "Pain et fromage" stays out');
  await shot('search');
  await row(page, 'Épicerie').click();
  await field(page, 'trashButton').waitFor();
  await shot('found');
  // Deleted from its form, it is gone from the list and its total.
  await field(page, 'trashButton').click();
  await alertButton(page, 'OK').click();
  await navbar(page, 'Search').waitFor();
  await openFromHome(page, device, 'Expenses');
  await navbar(page, 'Mar 2026').filter({ hasText: '$72.50' }).waitFor();
  if (await rowCount(page, 'Épicerie') === 0) await labelled(page, 'Ménage').click();
  await row(page, 'Épicerie').waitFor();
  assert.equal(await rowCount(page, 'Épicerie'), 1, 'the deleted expense is gone');
  await shot('deleted');
}

// The payee's payments list an expense; opened from there, its amount changes.
async function fromPayments(page, device, shot) {
  await openFromHome(page, device, 'Payees');
  await row(page, 'Épicerie du coin').click();
  // The payee's own row says "Épicerie" too: the payment is tapped once its list is there.
  await navbar(page, 'Payments').waitFor();
  await row(page, 'Pain et fromage').click();
  await navbar(page, 'Update Expense').waitFor();
  await fieldShows(page, 'currencyAmount', '42.5');
  await padEnters(page, '45');
  await fieldShows(page, 'currencyAmount', '45.00');
  await typeInto(page, 'notes', 'Pain, fromage et vin 🍷');
  await shot('payment-edit');
  await bar(page, 'Save').click();
  await gone(navbar(page, 'Update Expense'));
  await goHome(page, device);
  await exactText(page, '$75.00').waitFor();  // 45 + 30
}

// The monthly register: the newest expense reconciled; then the full register paged to its oldest row.
async function registers(page, device, shot) {
  const pageSize = isTablet(device) ? 100 : 50;
  await openFromHome(page, device, 'Accounts');
  await row(page, 'Compte joint').click();
  await field(page, 'viewTransactionsButton').click();
  await exactText(page, 'Closing balance').waitFor();
  await answered(page).locator('[data-outlet="checkedButton"]').first().click();
  await shot('reconciled');
  await back(page);
  await fieldShows(page, 'label6', '$1.00');  // the reconciled funds out: Dépense 1, of 13 March
  // The n-th expense back (from 0) is dated n days before the 13th of March; rows show the date as M/D/YY.
  const day = (n) => {
    const d = new Date(Date.UTC(2026, 2, 13 - n));
    return `${d.getUTCMonth() + 1}/${d.getUTCDate()}/${String(d.getUTCFullYear()).slice(2)}`;
  };
  await field(page, 'viewTransactionsButton2').click();
  await row(page, day(0)).waitFor();
  for (let i = 1; i < Math.ceil(250 / pageSize); i++) {
    await field(page, 'nextButton').click();
    await row(page, day(i * pageSize)).waitFor();
  }
  const table = answered(page).locator('[data-kind="table"]').last();
  await table.evaluate((el) => { el.scrollTop = el.scrollHeight; el.dispatchEvent(new Event('scroll')); });
  await row(page, day(249)).waitFor();
  await shot('paged-last');
}

const passed = await journey(playwright, 'review', ['phone', 'tablet'], async ({ page, device, shot }) => {
  await home(page, device, shot);
  await everyPlace(page, device, shot);
  await monthlyList(page, device, shot);
  await search(page, device, shot);
  await fromPayments(page, device, shot);
  await registers(page, device, shot);
}, {
  browserArgs: ['--disable-features=IsolateSandboxedIframes'],
  ledger: LEDGER,
});
process.exit(passed ? 0 : 1);
