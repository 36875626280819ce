// Browser test of the home screens: starts the real brivane on a small ledger for each device kind
// and checks in headless Chromium that the home screen shows its figures, that the trend chart and
// the budget gauge really draw, and that every tile, row, menu entry and bar button opens its screen.
// Screenshots go to the artefacts.
import { readdirSync, rmSync } from 'node:fs';
import path from 'node:path';
import assert from 'node:assert/strict';

import { everyDevice, requireApp } from './lib/app.mjs';
import { waitUntil } from './lib/person.mjs';
import {
  answered, artifacts, backButton, byLabel, byText, colouredPixelsShown, inkedPixels, launchBrowser, navbarWith,
  requireBrowser, screenshot, settled,
} from './lib/browser.mjs';

const playwright = requireBrowser();
requireApp();

// Expenses today and two months ago, income this month, and an initial budget of 500.
const LEDGER = `
  INSERT INTO Expense (date, catKey, subCatKey, amount, isDetailEntry) VALUES (date('now', 'localtime'), 1, 1, 42.5, 'Y');
  INSERT INTO Expense (date, catKey, subCatKey, amount, isDetailEntry)
    VALUES (date('now', 'localtime', 'start of month', '-2 months', '+3 days'), 1, 1, 310, 'Y');
  INSERT INTO Income (name, date, amount) VALUES ('Salary', date('now', 'localtime', 'start of month'), 1200);
  UPDATE Settings SET initialBudget = 500;`;

// The expense list's title: this month's caption.
const thisMonth = (() => {
  const d = new Date();
  return `${d.toLocaleString('en-US', { month: 'short' })} ${d.getFullYear()}`;
})();

// A web view's chart: the first element drawn for `outlet`.
const inkedChart = (page, outlet, chart, canvasId) =>
  inkedPixels(answered(page).locator(`[data-outlet="${outlet}"]`).first(), chart, canvasId);

async function homeDraws(page, device) {
  await navbarWith(page, 'Brivane').waitFor();
  // The figures: expenses of the cycle, income, and the initial budget standing in for a budget.
  for (const figure of ['$42.50', '$1,200.00', '$500.00']) await byText(page, figure).waitFor();
  const trend = await inkedChart(page, 'trendChart', 'trendChart', 'trend');
  assert.equal(trend.labels.length, 6, 'six chart periods');
  assert.ok(trend.n > 1500, `the trend chart drew ${trend.n} pixels`);
  if (device !== 'tablet') {  // the tablet's gauge is below the fold in landscape
    const gauge = await inkedChart(page, 'gauge', 'gaugeChart', 'gauge');
    assert.ok(gauge.n > 500, `the gauge drew ${gauge.n} pixels`);
  }
  await page.waitForTimeout(300);  // icons
  await screenshot(page, `home-${device}`);
}

// Taps `opener` and waits for the screen titled `title`; then goes back with `back`.
async function opens(page, opener, title, back) {
  await opener.click();
  await navbarWith(page, title).waitFor();
  if (back) await back();
}

async function phoneFlows(page, device) {
  const backHome = async () => {
    await backButton(page).click();
    await page.locator('.back').waitFor({ state: 'detached' });
    await navbarWith(page, 'Brivane').waitFor();
  };
  const tiles = [['Expenses', thisMonth], ['Bills', thisMonth],
    ['Income', thisMonth], ['Budget', 'Budget'],
    ['Accounts', 'Accounts'], ['Payees', 'Payees'],
    ['Search', 'Search']];
  for (const [label, screen] of tiles) await opens(page, byLabel(page, label), screen, backHome);

  // The menu slides the home screen aside; a tap on the home screen closes it again.
  const menuShown = () => byText(page, 'Trend & Lookback').waitFor();
  const x = async () => (await navbarWith(page, 'Brivane').boundingBox()).x;
  const closedX = await x();
  await byLabel(page, 'Menu').click();
  await menuShown();
  await page.waitForTimeout(400);
  await screenshot(page, `home-${device}-menu`);
  const bar = await answered(page).locator('[data-kind="toolbar"]').first().boundingBox();
  await page.mouse.click((await x()) + 20, bar.y + bar.height / 2);
  await waitUntil(async () => (await x()) <= closedX + 1, 'a tap on the home screen closes the menu');

  // Every menu row opens its screen, from the home screen or from the screen the menu opened last.
  const rows = [['Quick Summary', 'Quick Summary'], ['Forecast', 'Forecast'],
    ['Trend & Lookback', 'Lookback'], ['PDF/CSV Reports', 'WiFi'],
    ['Settings', 'Settings'], ['Dashboard', 'Brivane']];
  for (const [row, title] of rows) {
    await byLabel(page, 'Menu').click();
    await menuShown();
    await byText(page, row).click();
    await navbarWith(page, title).waitFor();
    if (row === 'Quick Summary') {
      await answered(page).getByText(/^Week: /).waitFor();
      await page.waitForTimeout(400);
      await screenshot(page, `home-${device}-summary`);
    }
  }
  await settled(page);
  assert.equal(await answered(page).locator('.back').count(), 0, 'Dashboard leaves the home screen on top');
}

async function tabletFlows(page, device) {
  const rows = [['Expenses', thisMonth], ['Bills', thisMonth],
    ['Income', thisMonth], ['Budget', 'Budget'],
    ['Accounts', 'Accounts'], ['Payees', 'Payees'],
    ['Reports', 'Lookback'], ['Search', 'Search']];
  for (const [row, screen] of rows) await opens(page, byText(page, row), screen);

  // Upright, the master pane is tall enough for the gauge under the chart: it is drawn where a
  // person sees it, after each turn to portrait.
  for (const turn of ['first', 'second']) {
    await page.getByText(/Rotate/).click();
    await answered(page).locator('[data-outlet="gauge"]').first().waitFor();
    const gauge = await inkedChart(page, 'gauge', 'gaugeChart', 'gauge');
    assert.ok(gauge.n > 500, `the gauge drew ${gauge.n} pixels`);
    await waitUntil(async () => (await colouredPixelsShown(page, answered(page).locator('[data-outlet="gauge"]').first())) >= 500,
      `the page shows the gauge's coloured pixels after the ${turn} turn`);
    await screenshot(page, `home-${device}-portrait-${turn}`);
    await page.getByText(/Rotate/).click();
    await byText(page, 'Search').waitFor();
  }

  // The bar buttons open their screens in popovers, one at a time: a button on the bar that opened
  // the shown popover replaces it, a tap elsewhere closes it.
  const popover = answered(page).locator('[data-kind="popover"]');
  const popoverShows = async (screen) => {
    await popover.locator('[data-kind="navbar"]', { hasText: screen }).waitFor();
    await settled(page);
    assert.equal(await popover.count(), 1, 'one popover at a time');
  };
  await byLabel(page, 'Quick Summary').click();
  await popover.getByText(/^Week: /).waitFor();
  await page.waitForTimeout(400);
  await screenshot(page, `home-${device}-summary`);
  // (forced: the click lands on the popover's backdrop, which passes it on)
  await byLabel(page, 'Forecast').click({ force: true });
  await popoverShows('Forecast');
  await page.mouse.click(900, 600);
  await popover.waitFor({ state: 'detached' });
  await byLabel(page, 'Help').click();
  await popoverShows('Help');
  await byLabel(page, 'Settings').click({ force: true });
  await popoverShows('Settings');
}

for (const old of readdirSync(artifacts).filter((f) => f.startsWith('home-'))) rmSync(path.join(artifacts, old));
// Sandboxed web views stay in the page's process, where the test can read their canvases.
const browser = await launchBrowser(playwright, { args: ['--disable-features=IsolateSandboxedIframes'] });
const passed = await everyDevice(browser, 'home', LEDGER, async (page, device) => {
  await homeDraws(page, device);
  if (device === 'tablet') await tabletFlows(page, device);
  else await phoneFlows(page, device);
});
await browser.close();
process.exit(passed ? 0 : 1);
