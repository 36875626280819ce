// Browser test of the bills screen on a phone, a larger phone and a tablet: the real brivane on a
// ledger with a bill due today, one paid on the 1st and two due on the 10th of next month. The
// calendar shown with its rings, today's bills listed under the grid, a slide to next month, a
// marked day tapped and a bill opened in the bill form; the list view with its sections. Screenshots
// of each step go to the artefacts folder.
import { readdirSync, rmSync } from 'node:fs';
import path from 'node:path';
import assert from 'node:assert/strict';

import { everyDevice, requireApp } from './lib/app.mjs';
import { artifacts, barButton, byLabel, byOutlet, byText, launchBrowser, requireBrowser, screenshot } from './lib/browser.mjs';

const playwright = requireBrowser();
requireApp();

const LEDGER = `
  INSERT INTO Payee (key, name) VALUES (801, 'Power'), (802, 'Water'), (803, 'Gym'), (804, 'Phone');
  INSERT INTO Bill (payeeKey, dueDate, amount, paid, billType, currency, currencyAmount)
    VALUES (801, date('now', 'localtime'), 40, 'N', 0, 'USD', '40');
  INSERT INTO Bill (payeeKey, dueDate, amount, paid, billType, currency, currencyAmount)
    VALUES (803, date('now', 'localtime', 'start of month'), 25, 'Y', 0, 'USD', '25');
  INSERT INTO Bill (payeeKey, dueDate, amount, paid, billType, currency, currencyAmount)
    VALUES (802, date('now', 'localtime', 'start of month', '+1 months', '+9 days'), 12.5, 'N', 0, 'USD', '12.5');
  INSERT INTO Bill (payeeKey, dueDate, amount, paid, billType, currency, currencyAmount)
    VALUES (804, date('now', 'localtime', 'start of month', '+1 months', '+9 days'), 30, 'N', 0, 'USD', '30');`;

const monthStart = (offset) => {
  const d = new Date();
  d.setDate(1);
  d.setMonth(d.getMonth() + offset);
  return d;
};
const monthCaption = (offset) => {
  const d = monthStart(offset);
  return `${d.toLocaleString('en-US', { month: 'short' })} ${d.getFullYear()}`;
};
// A calendar tile is labelled with its date as month/day/year.
const tileLabel = (d) => `${d.getMonth() + 1}/${d.getDate()}/${d.getFullYear()}`;
const navbarWith = (page, text) => page.locator('[data-kind="navbar"]', { hasText: text }).last();
const row = (page, text) => page.locator('[data-kind="cell"]', { hasText: text }).last();

// Whether the canvas of the tile labelled `label` has pixels of the ring's hue drawn.
async function ringPixels(page, label, [r, g, b]) {
  return page.locator(`[aria-label="${label}"] canvas`).last().evaluate((canvas, rgb) => {
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let n = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (Math.abs(data[i] - rgb[0]) < 40 && Math.abs(data[i + 1] - rgb[1]) < 40 && Math.abs(data[i + 2] - rgb[2]) < 40
          && data[i + 3] > 128) n += 1;
    }
    return n;
  }, [r, g, b]);
}

async function calendar(page, device) {
  await navbarWith(page, 'Brivane').waitFor();
  if (device === 'tablet') await byText(page, 'Bills').click();
  else await byLabel(page, 'Bills').click();
  await navbarWith(page, monthCaption(0)).filter({ hasText: '$65.00' }).waitFor();

  const today = new Date();
  const todayTile = byLabel(page, tileLabel(today));
  await todayTile.waitFor();
  const weekdays = await page.locator('[data-kind="label"]', { hasText: /^(Sun|Mon)$/ }).count();
  assert.ok(weekdays >= 1, 'the header names the weekdays');
  await page.waitForTimeout(700);
  for (let i = 0; i < 20 && (await ringPixels(page, tileLabel(today), [255, 58, 48])) < 20; ++i) await page.waitForTimeout(100);
  assert.ok((await ringPixels(page, tileLabel(today), [255, 58, 48])) >= 20, "today's unpaid bill rings it red");
  await screenshot(page, `bills-${device}-calendar`);

  // Today's bill under the grid.
  await todayTile.click();
  await row(page, 'Power').waitFor();
  await row(page, 'Power').filter({ hasText: 'Overdue' }).waitFor();
  await screenshot(page, `bills-${device}-today`);

  // Next month slides in; its 10th carries two unpaid bills.
  await byOutlet(page, 'nextButton').click();
  await navbarWith(page, monthCaption(1)).filter({ hasText: '$42.50' }).waitFor();
  await page.waitForTimeout(150);
  await screenshot(page, `bills-${device}-sliding`);
  await page.waitForTimeout(600);
  const tenth = monthStart(1);
  tenth.setDate(10);
  await byLabel(page, tileLabel(tenth)).waitFor();
  assert.ok((await ringPixels(page, tileLabel(tenth), [52, 170, 220])) >= 20, 'unpaid bills ahead ring their day blue');
  await byLabel(page, tileLabel(tenth)).click();
  await row(page, 'Water').waitFor();
  await row(page, 'Phone').filter({ hasText: 'Unpaid' }).waitFor();
  await screenshot(page, `bills-${device}-next-month`);

  // A bill opens the bill form, pushed on the screen's stack in place of the calendar; Back (on a
  // tablet the form's Cancel, which stands where Back would) returns to the calendar.
  await row(page, 'Water').click();
  await byLabel(page, tileLabel(tenth)).waitFor({ state: 'hidden' });
  await byText(page, 'Update Bill').waitFor();
  await screenshot(page, `bills-${device}-bill-form`);
  if (await page.locator('.back').count()) await page.locator('.back').last().click();
  else await barButton(page, 'Cancel').last().click();
  await byLabel(page, tileLabel(tenth)).waitFor();

  // The list view: the month's bills in an "Unpaid" section with its total.
  await page.locator('[data-outlet="sortOrder"]').getByText('List').click();
  await byText(page, 'Unpaid').waitFor();
  await byText(page, '$42.50').waitFor();
  await screenshot(page, `bills-${device}-list`);
}

for (const old of readdirSync(artifacts).filter((f) => f.startsWith('bills-'))) rmSync(path.join(artifacts, old));
const browser = await launchBrowser(playwright);
const passed = await everyDevice(browser, 'bills', LEDGER, calendar);
await browser.close();
process.exit(passed ? 0 : 1);
