// Journey: reports, forecasts and exports. The real brivane on a ledger of a year of expenses and
// income in a few categories (one named with quotes and "</script>"), budgets by expense type,
// recurring entries ahead, a receipt photo and awkward names (seeded with SQL before the start), its
// clock on the 15th of December. The person reads the expense and income charts from their lists,
// the trend and the look-back with its drill-down, the forecast and an account's forecast; then
// exports the month: the report in the PDF format over Wi-Fi (its HTML opened in a computer's
// browser), the CSV report with its receipts over Wi-Fi, and the PDF by mail through a relay on
// loopback, read back with pdftotext; each compared with the ledger. On a phone and a tablet, with
// screenshots of each step among the artefacts.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { requireApp } from './lib/app.mjs';
import { SKIP, answered, chartFigures, requireBrowser, screenshot, settled } from './lib/browser.mjs';
import { removeNow, tempFolder } from './lib/leftovers.mjs';
import {
  back, bar, exactText, field, goHome, isTablet, journey, labelled, navbar, openFromHome, openFromMenu, row,
  rowShows, tapOutside, typeInto,
} from './lib/person.mjs';
import { startSmtpSink } from './lib/smtp.mjs';

const playwright = requireBrowser();
requireApp();
try {
  execFileSync('pdftotext', ['-v'], { stdio: 'ignore' });
} catch {
  console.log('skipped: no pdftotext');
  process.exit(SKIP);
}

const here = path.dirname(fileURLToPath(import.meta.url));
const RECEIPT = readFileSync(path.join(here, 'fixtures', 'receipt.jpg'));
const HOSTILE = 'Tom\'s "Diner" </script>';
const q = (s) => `'${s.replaceAll("'", "''")}'`;

// The subcategories: key, category, name, expense type (0 fixed, 1 variable, 2 discretionary) and
// monthly budget.
const SUBS = [[1, 'Housing', 'Rent', 0, 900], [2, 'Food', 'Groceries', 1, 400], [3, 'Food', 'Dining out', 2, 150],
  [4, HOSTILE, 'Late bites', 2, 60], [5, 'Food', '<script>alert(1)</script>', 1, 0]];
// Month m back from December 2026 (0 to 11): the expenses of the 5th by subcategory, the income of
// the 2nd by name.
const monthlyExpenses = (m) => [[1, 900], [2, 250 + 15 * m], [3, 40 + 20 * (m % 4)], [4, 35]];
const monthlyIncome = (m) => [['Salary', 2100], ...(m % 3 === 0 ? [['Bonus', 300]] : [])];
// December's own: the weekly shop (Groceries) and the script-named subcategory's 12.
const DECEMBER_OWN = [[2, 45.5], [5, 12]];
// Ahead: the recurring income of 1,500 twice a month from the 3rd of January, the recurring rent of
// 400 each month from the 5th of January, the bill of 90 due on the 2nd of January.
const AHEAD = { twiceMonthly: 1500, rent: 400, bill: 90 };

// A year of months back from December 2026: expenses on the 5th, income on the 2nd; recurring
// entries, a bill and a transfer in January; December's own awkward entries.
function ledger() {
  const lines = [`
    DELETE FROM SubCategory; DELETE FROM Category; DELETE FROM Expense; DELETE FROM Income;
    UPDATE Settings SET currency = 'USD', locale = 'en_US', monthlyCycleStart = 1, future2 = '1', future3 = '0',
      future4 = 'N';
    INSERT INTO Account (key, name, accountType, balance, balanceDate, includeAccount, deleteOK, seqNum, icon, currency)
      VALUES (1, 'Girokonto', 'Checking', 2500, '2026-11-15', 'Y', 'Y', 0, 'Bank.png', 'USD'),
             (2, 'Épargne', 'Checking', 100, '2026-11-15', 'Y', 'Y', 1, 'Bank.png', 'USD');
    INSERT INTO Payee (key, name) VALUES (1, 'Joe''s "Diner", Main St'), (2, 'Stadtwerke');`];
  const subs = SUBS;
  const cats = [...new Set(subs.map((s) => s[1]))];
  cats.forEach((c, i) => lines.push(`INSERT INTO Category (key, name, icon, deleteOK, seqNum) VALUES (${i + 1}, ${q(c)}, '', 'Y', ${i});`));
  for (const [key, cat, name, type, budget] of subs) {
    const catKey = cats.indexOf(cat) + 1;
    lines.push(`INSERT INTO SubCategory (key, catKey, name, icon, deleteOK, seqNum, expenseType, amount, forPeriod)
      VALUES (${key}, ${catKey}, ${q(name)}, '', 'Y', ${key}, ${type}, ${budget}, 1);`);
    if (budget) {
      lines.push(`INSERT INTO BudgetSettings (budgetType, catKey, subCatKey, cycle, startDate, endDate, amount,
        rolloverOnOff, rolloverBalance, modulus) VALUES ('E', ${catKey}, ${key}, 0, '2025-12-01', '2099-12-31', ${budget}, 'N', 0, 0);`);
    }
  }
  for (let m = 0; m < 12; ++m) {
    const month = `date('2026-12-01', '-${m} months')`;
    for (const [sub, amount] of monthlyExpenses(m)) {
      lines.push(`INSERT INTO Expense (date, catKey, subCatKey, amount, periods, notes, isDetailEntry, masterKey)
        VALUES (date(${month}, '+4 days'), (SELECT catKey FROM SubCategory WHERE key = ${sub}), ${sub}, ${amount}, 1, '', 'Y', -1);`);
    }
    for (const [name, amount] of monthlyIncome(m)) {
      lines.push(`INSERT INTO Income (name, date, amount, notes, masterKey) VALUES ('${name}', date(${month}, '+1 day'), ${amount}, '', -1);`);
    }
  }
  lines.push(`
    INSERT INTO Expense (key, date, catKey, subCatKey, amount, periods, notes, isDetailEntry, masterKey, payFrom,
      payeeKey, includesReceipt) VALUES (500, '2026-12-03', 2, ${DECEMBER_OWN[0][0]}, ${DECEMBER_OWN[0][1]}, 1, 'weekly shop, "big"', 'Y', -1, 1, 1, 'Y');
    INSERT INTO Expense (key, date, catKey, subCatKey, amount, periods, notes, isDetailEntry, masterKey, payFrom)
      VALUES (501, '2026-12-07', 2, ${DECEMBER_OWN[1][0]}, ${DECEMBER_OWN[1][1]}, 1, 'two
lines', 'Y', -1, 1);
    INSERT INTO AccountTrans (accountKey, timeStamp, transType, transKey, transDate, transAmount)
      VALUES (1, '2026-11-15 08:00:00', 0, 1, '2026-11-15', 2500), (2, '2026-11-15 08:00:00', 0, 2, '2026-11-15', 100),
             (1, '2026-12-03 08:00:00', 1, 500, '2026-12-03', 45.5), (1, '2026-12-07 08:00:00', 1, 501, '2026-12-07', 12);
    INSERT INTO RecurringIncome (name, amount, currencyAmount, timesAYear, nextGenDate, startDate, modulus, addIncomeTo,
      generateNow, notes) VALUES ('Gehalt', ${AHEAD.twiceMonthly}, '${AHEAD.twiceMonthly}', 10, '2027-01-03', '2027-01-03', 0, 1, 'N', '');
    INSERT INTO RecurringExpense (subCatKey, catKey, amount, currencyAmount, timesAYear, nextGenDate, startDate, modulus,
      payFrom, generateNow, notes) VALUES (1, 1, '${AHEAD.rent}', '${AHEAD.rent}', 0, '2027-01-05', '2027-01-05', 0, 1, 'N', '');
    INSERT INTO Bill (payeeKey, amount, currencyAmount, dueDate, paid, billType, fromAccountKey, notes)
      VALUES (2, ${AHEAD.bill}, '${AHEAD.bill}', '2027-01-02', 'N', 0, 1, 'Strom');
    INSERT INTO Transfer (transferDate, fromAccount, toAccount, amount, currencyAmount, notes)
      VALUES ('2027-01-10', 1, 2, 200, '200', 'Notgroschen');
    INSERT INTO AccountTrans (accountKey, timeStamp, transType, transKey, transDate, transAmount)
      VALUES (1, '2026-12-01 08:00:00', 3, 1, '2027-01-10', 200), (2, '2026-12-01 08:00:00', 4, 1, '2027-01-10', 200);`);
  return lines.join('\n');
}

// What the ledger was given, summed as a person would: month m's expenses (by subcategory when
// `keep` says which) and income; a year's by expense type; a year's budget by expense type.
const sum = (pairs) => pairs.reduce((total, [, amount]) => total + amount, 0);
const expensesOf = (m, keep = () => true) => sum([...monthlyExpenses(m), ...(m === 0 ? DECEMBER_OWN : [])].filter(([s]) => keep(s)));
const incomeOf = (m) => sum(monthlyIncome(m));
const ofType = (type) => (sub) => SUBS.find((s) => s[0] === sub)[3] === type;
const YEAR = [...Array(12).keys()];  // months back from December, all of 2026
const TYPES = [0, 1, 2];
const yearsExpense = (type) => YEAR.reduce((total, m) => total + expensesOf(m, ofType(type)), 0);
const yearsBudget = (type) => 12 * SUBS.filter((s) => s[3] === type).reduce((total, s) => total + s[4], 0);
const MONTHLY_BUDGET = SUBS.reduce((total, s) => total + s[4], 0);
// Months as the charts name them: "Jan 26".
const monthName = (year, month) => `${new Date(Date.UTC(year, month, 1)).toLocaleString('en-US', { month: 'short', timeZone: 'UTC' })} ${String(year).slice(2)}`;

// December in the ledger, as the reports must show it.
const DECEMBER = { expenses: expensesOf(0), rent: 900 };
const money = (x) => `$${x.toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;

// The chart `chart` (a global of the web view's page) once it exists, of the kind `type` when one is
// named: its kind, labels and the pixels its canvas inked.
async function drawn(page, outlet, chart, canvasId, type) {
  const element = field(page, outlet);
  await element.waitFor();
  const frame = await (await element.elementHandle()).contentFrame();
  await frame.waitForFunction(({ name, kind }) => window[name] && (!kind || window[name].config.type === kind),
    { name: chart, kind: type });
  return frame.evaluate(({ name, id }) => {
    const canvas = document.getElementById(id);
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let n = 0;
    for (let i = 3; i < pixels.length; i += 4) if (pixels[i] !== 0) n += 1;
    const c = window[name];
    return { n, type: c.config.type, labels: c.data.labels || [], data: c.data.datasets.map((d) => d.data) };
  }, { name: chart, id: canvasId });
}
async function frameOf(page, outlet) {
  const element = field(page, outlet);
  await element.waitFor();
  return (await element.elementHandle()).contentFrame();
}

// The charts of the monthly lists: expenses by category (a doughnut, then bars, kept at the next
// opening) and income by name.
async function listCharts(page, device, shot) {
  await openFromHome(page, device, 'Expenses', 'Dec 2026');
  await labelled(page, 'Chart').click();
  let chart = await drawn(page, 'chart', 'shareChart', 'chart', 'doughnut');
  assert.ok(chart.n > 3000, `the doughnut drew ${chart.n} pixels`);
  assert.ok(chart.labels.some((l) => l.startsWith(`${HOSTILE}: $`)), `labels: ${chart.labels}`);
  await shot('categories-doughnut');
  await labelled(page, 'Bar Chart').click();
  await labelled(page, 'Pie Chart').waitFor();
  chart = await drawn(page, 'chart', 'shareChart', 'chart', 'bar');
  await back(page);
  await labelled(page, 'Chart').click();
  chart = await drawn(page, 'chart', 'shareChart', 'chart', 'bar');
  assert.ok(chart.n > 1000, `the bars drew ${chart.n} pixels`);
  await shot('categories-bar');
  await back(page);

  await openFromHome(page, device, 'Income', 'Dec 2026');
  await labelled(page, 'Chart').click();
  chart = await drawn(page, 'chart', 'shareChart', 'chart', 'doughnut');
  assert.deepEqual(chart.labels.map((l) => l.split(':')[0]), ['Bonus', 'Salary']);
  await shot('income');
  await back(page);
}

// The trend over 12 cycles and its income table; the look-back and its drill-down to a list.
async function trend(page, device, shot) {
  await openFromMenu(page, device, 'Trend & Lookback');
  const t = await drawn(page, 'trend', 'trendChart', 'trend');
  assert.ok(t.n > 2000, `the trend drew ${t.n} pixels`);
  // January to December 2026, each month's budget, expenses and income as the ledger was given them.
  const months = [...YEAR].reverse();
  assert.deepEqual(await chartFigures(field(page, 'trend'), 'trendChart'), {
    labels: months.map((m) => monthName(2026, 11 - m)),
    sets: { Budget: months.map(() => MONTHLY_BUDGET), Expenses: months.map((m) => expensesOf(m)), Income: months.map(incomeOf) },
  });
  await shot('trend');
  await labelled(page, 'Table').click();
  await labelled(page, 'Line Chart').waitFor();
  await (await frameOf(page, 'trend')).waitForFunction(() => document.querySelectorAll('#incomes tr').length >= 13);
  await shot('income-table');
  await labelled(page, 'Line Chart').click();
  await labelled(page, 'Table').waitFor();

  await answered(page).locator('[data-kind="segmented"] > div', { hasText: 'Lookback' }).last().click();
  await navbar(page, 'Lookback').waitFor();
  const lookback = await drawn(page, 'webView', 'lookbackChart', 'lookback');
  assert.ok(lookback.n > 1500, `the look-back drew ${lookback.n} pixels`);
  // From January (the oldest expense's month) to December: the year's budget and expenses of each
  // expense type, in whole dollars.
  assert.deepEqual(await chartFigures(field(page, 'webView'), 'lookbackChart'), {
    labels: ['Fixed', 'Variable', 'Discretionary'],
    sets: { Budget: TYPES.map(yearsBudget), Expenses: TYPES.map((type) => Math.trunc(yearsExpense(type))) },
  });
  await labelled(page, 'Table').click();
  await (await frameOf(page, 'webView')).waitForFunction(() => document.querySelectorAll('table.prettytable').length === 3);
  await shot('lookback-tables');
  await exactText(page, 'Lookback by Category').click();
  await row(page, 'Housing').waitFor();
  await labelled(page, 'Chart').click();
  const byCategory = await drawn(page, 'chart', 'shareChart', 'chart', 'doughnut');
  assert.equal(byCategory.labels.length, 3);
  await back(page);
  await row(page, 'Food').click();
  await row(page, 'Dining out').click();
  await navbar(page, '$').waitFor();
  await shot('drill-down');
}

// The forecast of three cycles: the chart, a row per cycle, January's entries; and an account's.
async function forecast(page, device, shot) {
  await openFromMenu(page, device, 'Forecast');
  const scope = isTablet(device) ? answered(page).locator('[data-kind="popover"]') : page;
  await navbar(scope, 'Forecast').waitFor();
  const chart = await drawn(page, 'forecastChart', 'forecastChart', 'forecast');
  assert.ok(chart.n > 1500, `the forecast chart drew ${chart.n} pixels`);
  // December as recorded; January and February from what is due: the bill on the 2nd of January,
  // the rent on each 5th, the income on each 3rd and 18th.
  assert.deepEqual(await chartFigures(field(page, 'forecastChart'), 'forecastChart'), {
    labels: [monthName(2026, 11), monthName(2027, 0), monthName(2027, 1)],
    sets: {
      Expenses: [expensesOf(0), AHEAD.bill + AHEAD.rent, AHEAD.rent],
      Income: [incomeOf(0), 2 * AHEAD.twiceMonthly, 2 * AHEAD.twiceMonthly],
    },
  });
  const cycles = scope.locator('[data-kind="cell"]').filter({ hasText: 'Expenses' });
  await settled(page);
  assert.equal(await cycles.count(), 3, 'a row per cycle');
  await shot('forecast');
  await cycles.nth(1).click();
  await row(scope, 'Stadtwerke').waitFor();
  await row(scope, 'Gehalt').waitFor();
  await shot('forecast-cycle');
  await goHome(page, device);
  await openFromHome(page, device, 'Accounts');
  await row(page, 'Girokonto').click();
  await field(page, 'viewTransactionsButton').click();
  await field(page, 'forecastButton').click();
  await row(page, 'Current Balance').waitFor();
  await row(page, 'Transfer out').waitFor();
  await settled(page);
  assert.ok(await answered(page).locator('[data-kind="cell"]').filter({ hasText: 'Month-end Balance' }).count() > 0);
  await shot('account-forecast');
}

// The rows of a CSV text: fields split at commas outside quotes, quotes doubled inside them.
function parseCsv(text) {
  const rows = [[]];
  let field = '';
  let quoted = false;
  for (let i = 0; i < text.length; ++i) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') { field += '"'; ++i; } else if (c === '"') quoted = false; else field += c;
    } else if (c === '"') quoted = true;
    else if (c === ',') { rows[rows.length - 1].push(field); field = ''; }
    else if (c === '\n') { rows[rows.length - 1].push(field); field = ''; rows.push([]); }
    else if (c !== '\r') field += c;
  }
  if (field || rows[rows.length - 1].length) rows[rows.length - 1].push(field);
  return rows.filter((r) => r.length > 1);
}

const segment = (page, outlet, title) => field(page, outlet).getByText(title, { exact: true });

async function addressShown(page) {
  const message = field(page, 'wifiMessage');
  await message.filter({ hasText: 'point your web browser at' }).waitFor();
  const shown = (await message.textContent()).match(/http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{12}\//);
  assert.ok(shown, 'an address with its code');
  return shown[0];
}

async function openExport(page, device) {
  if (isTablet(device)) {
    await openFromHome(page, device, 'Reports');
    await exactText(page, 'Export').click();
  } else {
    await openFromMenu(page, device, 'PDF/CSV Reports');
  }
  await exactText(page, 'Include Receipts').waitFor();
}

// December over Wi-Fi: the PDF format's HTML report in a computer's browser, then the CSV with its
// receipts; both against the ledger.
async function wifiExports(page, device, shot, browser) {
  await openExport(page, device);
  await shot('export-form');
  await segment(page, 'modeSelector', 'WiFi').click();
  await segment(page, 'formatSelector', 'PDF').click();
  await field(page, 'wifiMessage').filter({ hasText: 'private network' }).waitFor();
  await exactText(page, 'Submit').click();
  const first = await addressShown(page);
  await field(page, 'statusOut').filter({ hasText: 'Do not navigate away' }).waitFor();
  await shot('export-wifi');
  const computer = await browser.context.newPage();
  try {
    await computer.setViewportSize({ width: 1024, height: 800 });
    await computer.goto(first);
    await computer.locator('a[href="Report.html"]').click();
    await computer.getByText('<script>alert(1)</script>').first().waitFor();
    await computer.getByText('Joe\'s "Diner", Main St').first().waitFor();
    await computer.getByText(money(DECEMBER.expenses)).first().waitFor();
    assert.equal(await computer.locator('script').count(), 0, 'no script element came from the ledger');
    await screenshot(computer, `reports-${device}-report-html`);

    await segment(page, 'formatSelector', 'CSV').click();
    await segment(page, 'includeReceipts', 'Yes').click();
    await exactText(page, 'Submit').click();
    await field(page, 'wifiMessage').filter({ hasNotText: first }).filter({ hasText: 'point your web browser at' }).waitFor();
    const second = await addressShown(page);
    await computer.goto(second);
    await computer.locator('a[href="Report.csv"]').waitFor();
    assert.equal(await computer.locator('a[href="Report.html"]').count(), 0, 'the last export is gone');
    const csv = await (await computer.request.get(`${second}Report.csv`)).text();
    assert.match(csv, /^Date,Category,SubCategory,Expense Amount,Account,Payee,Notes,Device\n/);
    assert.ok(csv.includes('"Joe\'s ""Diner"", Main St"'), 'quotes doubled inside a quoted field');
    const rows = parseCsv(csv).slice(1).filter((r) => r.length >= 8 && /^\d{4}-\d\d-\d\d$|\d/.test(r[0]));
    const total = rows.reduce((sum, r) => sum + Number(r[3].replace(/[^\d.-]/g, '')), 0);
    assert.equal(total.toFixed(2), DECEMBER.expenses.toFixed(2), `the CSV adds up to December in the ledger:\n${csv}`);
    assert.ok(rows.some((r) => r[2] === '<script>alert(1)</script>' && r[6] === 'two\nlines'), 'a line break kept in its field');
    const zip = await computer.request.get(`${second}Receipts.zip`);
    assert.equal(zip.status(), 200);
    assert.ok((await zip.body()).subarray(0, 2).equals(Buffer.from('PK')), 'a zip archive');
  } finally {
    await computer.close();
  }
}

// December's PDF by mail: the relay on loopback receives it; its text names December's entries and
// their total.
async function mailedPdf(page, device, shot, sink) {
  await segment(page, 'modeSelector', 'Email').click();
  await segment(page, 'formatSelector', 'PDF').click();
  await field(page, 'emailArea').click();
  await exactText(page, 'Email Address').waitFor();
  await page.keyboard.type('buchhaltung@example.org');
  await bar(page, 'Save').click();
  await exactText(page, 'buchhaltung@example.org').waitFor();
  await exactText(page, 'Submit').click();
  const mail = await sink.nextMessage();
  await field(page, 'statusOut').filter({ hasText: /sent/ }).waitFor();
  await shot('export-mail');
  const pdf = mail.parts.find((p) => p.filename === 'Brivane-Report.pdf');
  assert.ok(pdf, `a PDF among ${mail.parts.map((p) => p.filename)}`);
  const dir = tempFolder('brivane-pdf-');
  try {
    writeFileSync(path.join(dir, 'report.pdf'), pdf.body);
    const text = execFileSync('pdftotext', ['-layout', path.join(dir, 'report.pdf'), '-'], { encoding: 'utf8' });
    for (const expected of ['Rent', 'Groceries', 'Late bites', '<script>alert(1)</script>', money(DECEMBER.rent),
      money(DECEMBER.expenses)]) {
      assert.ok(text.includes(expected), `the PDF shows ${expected}`);
    }
  } finally {
    removeNow(dir);
  }
}

const sink = await startSmtpSink();
const passed = await journey(playwright, 'reports', ['phone', 'tablet'], async ({ page, device, shot, browser }) => {
  await listCharts(page, device, shot);
  await trend(page, device, shot);
  await forecast(page, device, shot);
  await wifiExports(page, device, shot, browser);
  await mailedPdf(page, device, shot, sink);
}, {
  clock: '2026-12-15 10:00:00',
  env: sink.env,
  browserArgs: ['--disable-features=IsolateSandboxedIframes'],
  ledger: ledger(),
  prepare: (documents) => {
    mkdirSync(path.join(documents, 'Receipts'), { recursive: true });
    writeFileSync(path.join(documents, 'Receipts', '500.jpg'), RECEIPT);
  },
});
await sink.stop();
process.exit(passed ? 0 : 1);
