// Browser test of the entry screens of the amount pad, the category picker and the payee list, on
// a phone and a tablet: a category and a subcategory added with their icons and then chosen, a
// payee added, and an amount typed through the pad in euros with its dollar equivalent answered.
// Screenshots of each step go to the artefacts folder.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import {
  barButton, byLabel, byOutlet, byText, launchBrowser, newDevicePage, requireBrowser, screenshot, startServing,
} from './lib/browser.mjs';

const demo = process.env.BRIVANE_PROGRAM;
const playwright = requireBrowser();

const row = (page, text) => page.locator('[data-kind="cell"]').filter({ hasText: text }).last();
const expectText = (page, outlet, text) =>
  page.waitForFunction(({ o, x }) => {
    const el = [...document.querySelectorAll(`[data-outlet="${o}"]`)].pop();
    return el && el.textContent.trim() === x;
  }, { o: outlet, x: text });
const key = (page, outlet) => byOutlet(page, outlet).click();

async function addWithIcon(page, addRow, name, icon, shot) {
  await row(page, addRow).click();
  await byOutlet(page, 'textField').waitFor();
  await byOutlet(page, 'textField').fill(name);
  await byLabel(page, icon).click();
  await screenshot(page, shot);
  await barButton(page, 'Save').click();
  await row(page, name).waitFor();
}

async function flow(page, url) {
  const device = page.device;
  await page.goto(url);
  await byText(page, 'Categories').waitFor();

  // A category and a subcategory with their icons, then chosen.
  await byText(page, 'Categories').click();
  await barButton(page, 'Edit').click();
  await addWithIcon(page, 'Add new category', 'Pets', 'BV_Dog.png', `entry-${device}-category-form`);
  await barButton(page, 'Done').click();
  await screenshot(page, `entry-${device}-categories`);
  await row(page, 'Pets').click();
  await addWithIcon(page, 'Add new subcategory', 'Dog food', 'BV_Cat.png', `entry-${device}-subcategory-form`);
  await barButton(page, 'Done').click();
  await row(page, 'Dog food').click();
  await expectText(page, 'answer', 'Pets / Dog food');

  // A payee.
  await byText(page, 'Payees').click();
  await barButton(page, '+').last().click();
  await byOutlet(page, 'name').waitFor();
  await byOutlet(page, 'name').fill("O'Brien Grocers");
  await byOutlet(page, 'phoneNumber').fill('555-0100');
  await screenshot(page, `entry-${device}-payee-form`);
  await barButton(page, 'Save').click();
  await row(page, "O'Brien Grocers").waitFor();
  await screenshot(page, `entry-${device}-payees`);
  await page.locator('.back').last().click();

  // An amount in euros through the pad: 12.5 × 2, at the stored rate of 1.1.
  await byText(page, 'Amount').click();
  await byOutlet(page, 'currencySelect').click();
  await byOutlet(page, 'selectCurrencyButton').click();
  await row(page, 'Euro (EUR)').click();
  await byText(page, "Couldn't get latest rate. Please enter manually.").waitFor();
  await byOutlet(page, 'exchangeRateField').fill('1.1');
  await screenshot(page, `entry-${device}-rate`);
  await barButton(page, 'Save').click();
  await expectText(page, 'currencyField', 'EUR');
  for (const k of ['one', 'two', 'dot', 'five', 'multiply', 'two', 'equal']) await key(page, k);
  await expectText(page, 'displayField', '25.00');
  await expectText(page, 'nativeAmountField', 'USD 27.50');
  await screenshot(page, `entry-${device}-pad`);
  await barButton(page, 'Save').click();
  await expectText(page, 'answer', 'EUR 25.00 = USD 27.50');
  await screenshot(page, `entry-${device}-answered`);
}

const browser = await launchBrowser(playwright);
let failed = false;
for (const device of ['phone', 'tablet']) {
  const documents = mkdtempSync(path.join(tmpdir(), 'brivane-entry-'));
  // No rate service: the rate screen falls back to the stored rate.
  const { child, url } = await startServing(demo, ['--documents', documents, '--device', device],
    { env: { BRIVANE_EXCHANGE_RATE_URL: 'http://127.0.0.1:9' } });
  const page = await newDevicePage(browser, device);
  page.device = device;
  try {
    await flow(page, url);
    console.log(`ok ${device}`);
  } catch (err) {
    failed = true;
    console.error(`not ok ${device}: ${err.stack || err}`);
    await screenshot(page, `entry-${device}-failed`).catch(() => {});
  } finally {
    await page.close();
    child.kill('SIGTERM');
    rmSync(documents, { recursive: true, force: true });
  }
}
await browser.close();
process.exit(failed ? 1 : 0);
