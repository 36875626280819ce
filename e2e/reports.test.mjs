// Browser test of the report screens on a phone and a tablet, on a ledger with a year of expenses
// and income: the expense chart by category, the income chart by name, the 12-cycle trend with its
// income table, and the look-back with its lists and chart each really draw (a canvas with ink, or
// the table's rows); a chart kind chosen on one opening holds at the next; the look-back's drill-down
// reaches the expense list of a subcategory; a category named with quotes and "</script>" arrives in
// the chart as it is written. Screenshots of each step go to the artefacts folder.
import assert from 'node:assert/strict';

import { byLabel, byText, requireBrowser, runLedgerDemoOnDevices, screenshot } from './lib/browser.mjs';

const demo = process.env.BRIVANE_PROGRAM;
const playwright = requireBrowser();
const HOSTILE = 'Tom\'s "Diner" </script>';

const navbarWith = (page, title) => page.locator('[data-kind="navbar"]', { hasText: title }).last();
const row = (page, text) => page.locator('[data-kind="cell"]').filter({ hasText: text }).last();
const back = async (page) => { await page.locator('.back').last().click(); await page.waitForTimeout(300); };

// The chart `chart` (a global of the web view's page) once it exists, of the kind `type` when one is
// named: its kind, labels and the pixels its canvas inked.
async function drawn(page, outlet, chart, canvasId, type) {
  const element = page.locator(`[data-outlet="${outlet}"]`).last();
  await element.waitFor();
  const frame = await (await element.elementHandle()).contentFrame();
  await frame.waitForFunction(({ name, kind }) => window[name] && (!kind || window[name].config.type === kind),
    { name: chart, kind: type }, { timeout: 15000 });
  return frame.evaluate(({ name, id }) => {
    const canvas = document.getElementById(id);
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let n = 0;
    for (let i = 3; i < pixels.length; i += 4) if (pixels[i] !== 0) n += 1;
    return { n, type: window[name].config.type, labels: window[name].data.labels || [] };
  }, { name: chart, id: canvasId });
}

async function frameOf(page, outlet) {
  const element = page.locator(`[data-outlet="${outlet}"]`).last();
  await element.waitFor();
  return (await element.elementHandle()).contentFrame();
}

async function flow(page, url) {
  const device = page.device;
  await page.goto(url);

  // Expenses by category: a doughnut, then bars, and bars again at the next opening.
  await row(page, 'Expenses by category').click();
  let chart = await drawn(page, 'chart', 'shareChart', 'chart', 'doughnut');
  assert.ok(chart.n > 3000, `the doughnut drew ${chart.n} pixels`);
  assert.ok(chart.labels.some((l) => l.startsWith(`${HOSTILE}: $`)), `labels: ${chart.labels}`);
  await screenshot(page, `reports-${device}-categories-doughnut`);
  await byLabel(page, 'Bar Chart').click();
  await byLabel(page, 'Pie Chart').waitFor();
  chart = await drawn(page, 'chart', 'shareChart', 'chart', 'bar');
  await back(page);
  await row(page, 'Expenses by category').click();
  await byLabel(page, 'Pie Chart').waitFor();
  chart = await drawn(page, 'chart', 'shareChart', 'chart', 'bar');  // the bar chart holds at the next opening
  assert.ok(chart.n > 1000, `the bars drew ${chart.n} pixels`);
  await screenshot(page, `reports-${device}-categories-bar`);
  await back(page);

  // Income by name keeps its own kind: still a doughnut.
  await row(page, 'Income by name').click();
  chart = await drawn(page, 'chart', 'shareChart', 'chart', 'doughnut');
  assert.deepEqual(chart.labels.map((l) => l.split(':')[0]), ['Bonus', 'Salary']);
  await screenshot(page, `reports-${device}-income`);
  await back(page);

  // The trend over 12 cycles, then the income and expense table.
  await row(page, 'Trend and look-back').click();
  const trend = await drawn(page, 'trend', 'trendChart', 'trend');
  assert.equal(trend.labels.length, 12);
  assert.ok(trend.n > 2000, `the trend drew ${trend.n} pixels`);
  await page.waitForTimeout(300);
  await screenshot(page, `reports-${device}-trend`);
  await byLabel(page, 'Table').click();
  await byLabel(page, 'Line Chart').waitFor();
  const table = await frameOf(page, 'trend');
  await table.waitForFunction(() => document.querySelectorAll('#incomes tr').length >= 13);
  await screenshot(page, `reports-${device}-income-table`);
  await byLabel(page, 'Line Chart').click();
  await byLabel(page, 'Table').waitFor();

  // The look-back: budget against expenses by type, then the categories, a chart of them, the
  // subcategories of one and the expense list of a subcategory.
  await page.locator('[data-kind="segmented"] > div', { hasText: 'Lookback' }).last().click();
  await navbarWith(page, 'Lookback').waitFor();
  const lookback = await drawn(page, 'webView', 'lookbackChart', 'lookback');
  assert.equal(lookback.labels.length, 3);
  assert.ok(lookback.n > 1500, `the look-back drew ${lookback.n} pixels`);
  await screenshot(page, `reports-${device}-lookback`);
  await byLabel(page, 'Table').click();
  const tables = await frameOf(page, 'webView');
  await tables.waitForFunction(() => document.querySelectorAll('table.prettytable').length === 3);
  await screenshot(page, `reports-${device}-lookback-tables`);

  await byText(page, 'Lookback by Category').click();
  await row(page, 'Housing').waitFor();
  await screenshot(page, `reports-${device}-lookback-categories`);
  await byLabel(page, 'Chart').click();
  chart = await drawn(page, 'chart', 'shareChart', 'chart', 'doughnut');
  assert.equal(chart.labels.length, 3);
  await screenshot(page, `reports-${device}-lookback-chart`);
  await back(page);
  await row(page, 'Food').click();
  await row(page, 'Dining out').click();
  // The expense list of the subcategory: the range's total in its title.
  await navbarWith(page, '$').waitFor();
  await screenshot(page, `reports-${device}-expense-list`);
}

await runLedgerDemoOnDevices(playwright, demo, 'reports', ['phone', 'tablet'], flow,
  ['--disable-features=IsolateSandboxedIframes']);
