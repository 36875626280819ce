// Browser test that a change of a setting refreshes the screens that show it, on the real brivane
// for each device kind: two expenses of this month, on the 3rd and the 25th, fall into two cycles
// once the month's start day is moved to the 10th in the settings. The home screen's expenses show
// one of them; on a tablet, where the home screen stays in sight beside the settings, at once, and
// its 6-month trend chart splits them too. Screenshots of each step go to the artefacts.
import { readdirSync, rmSync } from 'node:fs';
import path from 'node:path';
import assert from 'node:assert/strict';

import { everyDevice, requireApp } from './lib/app.mjs';
import { waitUntil } from './lib/person.mjs';
import {
  answered, artifacts, byLabel, byText, launchBrowser, navbarWith, panelButton, requireBrowser, screenshot, settled,
} from './lib/browser.mjs';

const playwright = requireBrowser();
requireApp();

// The 3rd and the 25th of this month: one cycle while months start on the 1st, two once they start
// on the 10th.
const LEDGER = `
  INSERT INTO Expense (date, catKey, subCatKey, amount, isDetailEntry)
    VALUES (date('now', 'localtime', 'start of month', '+2 days'), 1, 1, 100, 'Y'),
           (date('now', 'localtime', 'start of month', '+24 days'), 1, 1, 300, 'Y');`;


// The expenses the trend chart draws, one a cycle, once the chart has drawn them.
async function chartedExpenses(page) {
  const element = answered(page).locator('[data-outlet="trendChart"]').first();
  await element.waitFor();
  const frame = await (await element.elementHandle()).contentFrame();
  await frame.waitForFunction(() => window.trendChart !== undefined);
  return frame.evaluate(() => window.trendChart.data.datasets.find((d) => d.label === 'Expenses').data.map(Number));
}

// The home screen's expenses figure shows one of the two.
const splitShown = (page) => answered(page).locator('[data-id]', { hasText: /^\$(100|300)\.00$/ }).first().waitFor();

async function monthStartMoves(page, device) {
  await navbarWith(page, 'Brivane').waitFor();
  await byText(page, '$400.00').waitFor();
  const before = device === 'tablet' ? await chartedExpenses(page) : [];
  if (device === 'tablet') assert.ok(before.includes(400), `one cycle holds both expenses: ${before}`);

  if (device === 'tablet') {
    await byLabel(page, 'Settings').click();
  } else {
    await byLabel(page, 'Menu').click();
    await byText(page, 'Settings').click();
  }
  const field = answered(page).locator('[data-kind="cell"]', { hasText: 'Month Start Date' }).last().locator('input');
  await field.click();
  await page.keyboard.press('End');
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Backspace');
  await page.keyboard.type('10');
  await page.keyboard.press('Enter');
  await byText(page, 'Monthly cycle start date changed').waitFor();
  await answered(page).getByText(/from January 10 to February 9 will appear under January/).waitFor();
  await panelButton(page, 'OK').click();
  if (device !== 'tablet') {
    await byLabel(page, 'Menu').click();
    await byText(page, 'Dashboard').click();
    await navbarWith(page, 'Brivane').waitFor();
    await splitShown(page);
    await screenshot(page, `settings-refresh-${device}-home`);
    return;
  }
  // The settings are still open beside the home screen, which shows the new cycles already.
  await splitShown(page);
  await settled(page);
  assert.equal(await answered(page).locator('[data-kind="popover"]').count(), 1, 'the settings are still open');
  await screenshot(page, `settings-refresh-${device}-month-start`);
  let after = before;
  await waitUntil(async () => !(after = await chartedExpenses(page)).includes(400), `the chart leaves the one cycle: ${before}`);
  assert.ok(after.includes(100) && after.includes(300) && !after.includes(400), `two cycles now: ${after}`);
  await page.waitForTimeout(300);
  await screenshot(page, `settings-refresh-${device}-chart`);
}

for (const old of readdirSync(artifacts).filter((f) => f.startsWith('settings-refresh-'))) rmSync(path.join(artifacts, old));
// Sandboxed web views stay in the page's process, where the test can read their charts.
const browser = await launchBrowser(playwright, { args: ['--disable-features=IsolateSandboxedIframes'] });
const passed = await everyDevice(browser, 'settings-refresh', LEDGER, monthStartMoves);
await browser.close();
process.exit(passed ? 0 : 1);
