// Browser test of the settings: starts the real brivane on a fresh Documents folder for a phone
// and a tablet, opens the settings (phones from the side menu, tablets in the home screen's
// popover), sets the e-mail address through its picker, turns the password lock on in its screen,
// sees the lock after the page was hidden, then turns the lock off again and sees the page come
// back without it. Then, with an income on the ledger, the home currency is changed in the settings
// and the dashboard's figures are drawn in the new currency. Screenshots of each step are saved as
// artefacts.
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import assert from 'node:assert/strict';

import { requireApp, sqlcipher, startApp } from './lib/app.mjs';

import {
  answered, barButton, byLabel, byOutlet, byText, eachDevice, gone, launchBrowser, navbarWith, panelButton,
  requireBrowser, rowWith, screenshot, setPageVisible, settled, stopServing, waitForNewLedger,
} from './lib/browser.mjs';

const PASSWORD = "o'k-2468";

const playwright = requireBrowser();
requireApp();

const lockField = (page) => answered(page).locator('input[type="password"]');

// A row's value is drawn in its (read-only) text field.
async function rowValueShown(page, value) {
  await page.waitForFunction((v) => [...document.querySelectorAll('input[data-kind="textfield"]')]
    .some((e) => e.value === v), value);
}

async function openSettings(page, device) {
  await settled(page);
  if (await byText(page, 'Password Protection').isVisible()) return;
  if (device === 'tablet') {
    await byLabel(page, 'Settings').click();
  } else {
    await byLabel(page, 'Menu').click();
    await byText(page, 'Settings').click();
  }
  await byText(page, 'Password Protection').waitFor();
}

async function typeInto(page, outlet, text) {
  const field = byOutlet(page, outlet);
  await field.click();
  await field.fill('');
  await field.pressSequentially(text);
}

async function setLock(page, device, on) {
  await openSettings(page, device);
  // The row's value field lies over the caption's right part: tap the caption's start.
  await byText(page, 'Password Protection').click({ position: { x: 8, y: 8 } });
  await navbarWith(page, 'Password Lock').waitFor();
  const onOff = byOutlet(page, 'onOff');
  if ((await onOff.getAttribute('class')).split(/\s+/).includes('on') !== on) await onOff.click();
  if (on) {
    await typeInto(page, 'password', PASSWORD);
    await typeInto(page, 'confirmPassword', PASSWORD);
    await typeInto(page, 'passwordEmail', 'ana@example.org');
    await byOutlet(page, 'delayControl').locator('div', { hasText: /^0$/ }).click();
  }
  await screenshot(page, `settings-${device}-lock-${on ? 'on' : 'off'}-form`);
  await barButton(page, 'Save').click();
  await byText(page, 'Password Protection').waitFor();
  await rowValueShown(page, on ? 'ON' : 'OFF');
  await screenshot(page, `settings-${device}-lock-${on ? 'on' : 'off'}`);
}

async function awayAndBack(page) {
  await setPageVisible(page, false);
  await page.waitForTimeout(1500);
  await setPageVisible(page, true);
}

async function settingsFlow(page, url, device, documents) {
  await page.goto(url);
  await answered(page).locator('[data-kind="navbar"]').first().waitFor();
  await waitForNewLedger(page, documents);
  // Tablets greet a new ledger with an alert first.
  if (device === 'tablet') {
    await panelButton(page, 'OK').click();
    await gone(panelButton(page, 'OK'));
  }

  await openSettings(page, device);
  await byText(page, 'Home Currency').waitFor();
  await screenshot(page, `settings-${device}`);

  // The e-mail address through the one-line picker, pushed on the settings' own stack.
  await byText(page, 'Email').click({ position: { x: 8, y: 8 } });
  await byText(page, 'Email Address').waitFor();
  await page.waitForFunction(() => document.activeElement && document.activeElement.dataset.outlet === 'textField');
  await byOutlet(page, 'textField').fill("o'brien@example.org");
  await screenshot(page, `settings-${device}-email`);
  await barButton(page, 'Save').click();
  await byText(page, 'Password Protection').waitFor();
  await rowValueShown(page, "o'brien@example.org");

  // The lock on: hiding the page and showing it again asks for the password.
  await setLock(page, device, true);
  await awayAndBack(page);
  await lockField(page).waitFor();
  await screenshot(page, `settings-${device}-locked`);
  await page.keyboard.type(PASSWORD);
  await gone(lockField(page));

  // The lock off: the page comes back without it.
  await setLock(page, device, false);
  await awayAndBack(page);
  await page.waitForTimeout(500);
  await settled(page);
  assert.equal(await lockField(page).count(), 0, 'the lock came back after it was turned off');
  await screenshot(page, `settings-${device}-unlocked`);
}

// The home currency changed from dollars to pounds: the income of this month, stored as 1200, is
// drawn as pounds on the dashboard once the picker has answered, and so are an account and a bill
// kept in dollars: every figure is relabelled alike, none converted.
async function homeCurrencyFlow(page, url, device) {
  await page.goto(url);
  for (const figure of ['$1,200.00', '$75.00', '$95.50']) await byText(page, figure).waitFor();
  await openSettings(page, device);
  await byText(page, 'Home Currency').click({ position: { x: 8, y: 8 } });
  await navbarWith(page, 'Select Currency').waitFor();
  await byText(page, 'Default Currency on this Device').waitFor();
  await rowWith(page, 'British Pound (GBP)').click();
  await screenshot(page, `settings-${device}-currency-picker`);
  await barButton(page, 'Select').click();
  await byText(page, 'Password Protection').waitFor();
  await rowValueShown(page, 'GBP');
  await screenshot(page, `settings-${device}-currency`);
  if (device === 'tablet') {
    await page.mouse.click(900, 600);
    await page.locator('[data-kind="popover"]').waitFor({ state: 'detached' });
  } else {
    await byLabel(page, 'Menu').click();
    await byText(page, 'Dashboard').click();
    await navbarWith(page, 'Brivane').waitFor();
  }
  for (const figure of ['£1,200.00', '£75.00', '£95.50']) await byText(page, figure).waitFor();
  await settled(page);
  assert.equal(await answered(page).getByText('$').count(), 0, 'no figure is left in dollars');
  await screenshot(page, `settings-${device}-dashboard-pounds`);
}

// No exchange-rate service is asked: a home-currency change leaves the other rates as they are.
const start = (documents, device) => startApp(documents, device, { BRIVANE_EXCHANGE_RATE_TIMEOUT: '0.5' });

const browser = await launchBrowser(playwright);
const passed = await eachDevice(browser, ['phone', 'tablet'], 'settings', async ({ page, device, documents, started }) => {
  const app = started(await start(documents, device));
  await settingsFlow(page, app.url, device, documents);
  assert.equal(await stopServing(app.child), 0);

  execFileSync(sqlcipher, [path.join(documents, 'brivane.db'),
    `INSERT INTO Income (name, date, amount) VALUES ('Salary', date('now', 'localtime', 'start of month'), 1200);
     UPDATE Currency SET exchangeRate = '1.0' WHERE code = 'USD';
     UPDATE Currency SET exchangeRate = '1.3' WHERE code = 'GBP';
     INSERT INTO Account (name, accountType, balance, balanceDate, includeAccount, deleteOK, currency)
       VALUES ('Travel', 'Cash', 75, date('now', 'localtime', 'start of month'), 'Y', 'Y', 'USD');
     INSERT INTO Payee (key, name) VALUES (901, 'Power');
     INSERT INTO Bill (payeeKey, dueDate, amount, paid, billType, currency, currencyAmount)
       VALUES (901, date('now', 'localtime'), 95.5, 'N', 0, 'USD', '95.5');`]);
  const again = started(await start(documents, device));
  await homeCurrencyFlow(page, again.url, device);
});
await browser.close();
process.exit(passed ? 0 : 1);
