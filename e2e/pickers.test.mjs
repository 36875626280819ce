// Browser test of the shared pickers: the catalogue's demo screen on each device kind, each
// field opening its picker (pushed on phones, in a popover at the field on tablets), answered, and
// left without an answer (Back on phones, a tap outside on tablets). Screenshots of each picker and
// of the answered fields go to the artefacts folder.
import assert from 'node:assert/strict';

import {
  barButton, byOutlet, byText, panelButton, requireBrowser, runLedgerDemoOnDevices, screenshot,
} from './lib/browser.mjs';

const demo = process.env.BRIVANE_PROGRAM;
const playwright = requireBrowser();

// What the field of the demo shows (its detail text, named by the picker's context tag).
const fieldText = async (page, tag) => (await byOutlet(page, tag).textContent()).trim();
const expectField = (page, tag, text) =>
  page.waitForFunction(({ t, x }) => {
    const el = [...document.querySelectorAll(`[data-outlet="${t}"]`)].pop();
    return el && el.textContent.trim() === x;
  }, { t: tag, x: text });

// The table row showing `text` (its labels overlap, as the row's columns do).
const row = (page, text) => page.locator('[data-kind="cell"]').filter({ hasText: text }).last();

// The picker is gone: no popover (tablet) and the demo's month title view is back on top (phone).
async function pickerClosed(page) {
  await page.locator('[data-kind="popover"]').waitFor({ state: 'detached' });
  await byOutlet(page, 'prevButton').waitFor();
}

async function openField(page, caption, shows) {
  await byText(page, caption).click();
  await byText(page, shows).waitFor();
  if (page.device === 'tablet') await page.locator('[data-kind="popover"]').waitFor();
}

// Leaves the open picker without answering.
async function leave(page) {
  if (page.device === 'tablet') await page.mouse.click(1000, 820);
  else await page.locator('.back').last().click();
  await pickerClosed(page);
}

async function flow(page, url) {
  const device = page.device;
  await page.goto(url);
  await byText(page, 'Repeat').waitFor();
  await screenshot(page, `pickers-${device}`);

  // A choice from a list.
  await openField(page, 'Repeat', 'Every 2 weeks');
  await screenshot(page, `pickers-${device}-choice`);
  await byText(page, 'Every 2 weeks').click();
  await expectField(page, 'RecurringPeriod', 'Every 2 weeks');
  await pickerClosed(page);
  // Opened again and left: the field keeps its answer.
  await openField(page, 'Repeat', 'Every day');
  await leave(page);
  assert.equal(await fieldText(page, 'RecurringPeriod'), 'Every 2 weeks');

  // One line of text, with the keyboard up at once.
  await openField(page, 'Email', 'Email Address');
  await page.waitForFunction(() => document.activeElement && document.activeElement.dataset.outlet === 'textField');
  await byOutlet(page, 'textField').fill('sam@example.com');
  await screenshot(page, `pickers-${device}-text`);
  await barButton(page, 'Save').click();
  await expectField(page, 'Email', 'sam@example.com');
  await pickerClosed(page);

  // The months an expense is split over, with its explanation.
  await openField(page, 'Split', 'Split (Divide) expense across next');
  await byOutlet(page, 'infoButton').click();
  await panelButton(page, 'OK').waitFor();
  await screenshot(page, `pickers-${device}-split-info`);
  await panelButton(page, 'OK').click();
  await byOutlet(page, 'periodSegementedControl').getByText('6', { exact: true }).click();
  await screenshot(page, `pickers-${device}-split`);
  await barButton(page, 'Save').click();
  await expectField(page, 'AdditionalOption', '6');
  await pickerClosed(page);

  // A day, not before the first of the month the title view shows.
  await openField(page, 'Date', 'Pick Date');
  const wheel = page.locator('[data-kind="datepicker"]');
  const min = await wheel.getAttribute('min');
  assert.match(min, /^\d{4}-\d{2}-01$/);
  const day = `${min.slice(0, 8)}15`;
  await wheel.fill(day);
  const written = new Date(`${day}T12:00:00`).toLocaleDateString('en-US',
    { weekday: 'long', month: 'long', day: '2-digit', year: 'numeric' });
  await byText(page, written).waitFor();
  await screenshot(page, `pickers-${device}-date`);
  assert.equal(await barButton(page, 'Cancel').count(), device === 'tablet' ? 0 : 1);
  await barButton(page, 'Select').click();
  await pickerClosed(page);
  assert.match(await fieldText(page, 'SelectDate'), /15/);

  // An account with its balance, or explicitly none.
  await openField(page, 'Account', 'Select no account');
  await byText(page, 'Leave account blank').waitFor();
  await screenshot(page, `pickers-${device}-account`);
  await row(page, 'Visa').click();
  await expectField(page, 'PayFrom', 'Visa');
  await pickerClosed(page);
  await openField(page, 'Account', 'Select no account');
  await row(page, 'Select no account').click();
  await expectField(page, 'PayFrom', '');
  await pickerClosed(page);

  // A side of a transfer: no no-account row and no Add button.
  await openField(page, 'Transfer from', 'Savings');
  assert.equal(await page.getByText('Select no account', { exact: true }).count(), 0);
  await row(page, 'Savings').click();
  await expectField(page, 'TransferFrom', 'Savings');
  await pickerClosed(page);

  await screenshot(page, `pickers-${device}-answered`);
}

await runLedgerDemoOnDevices(playwright, demo, 'pickers', ['phone', 'large-phone', 'tablet'], flow);
