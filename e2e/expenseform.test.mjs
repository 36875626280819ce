// Browser test of the expense form in the real brivane, on a phone and a tablet: an expense to a
// payee is added with a receipt photo (the phone starts on the form, start page 8; the tablet opens
// it from an account's information) and shows in the home screen's figures; it is edited from the
// payee's payments; then an expense of the account is split over two categories. Screenshots of
// each step go to the artefacts folder.
import { existsSync, readdirSync } from 'node:fs';
import path from 'node:path';
import assert from 'node:assert/strict';

import { preparedLedger, requireApp, startApp } from './lib/app.mjs';
import {
  barButton, byLabel, byOutlet, byText, launchBrowser, newDevicePage, requireBrowser, screenshot, stopServing,
} from './lib/browser.mjs';

const playwright = requireBrowser();
requireApp();

const LEDGER = `
  INSERT INTO Category (name, icon, deleteOK, seqNum) VALUES ('Pets', 'Cart.png', 'Y', -2);
  INSERT INTO SubCategory (catKey, name, icon, deleteOK, seqNum, expenseType)
    VALUES ((SELECT max(key) FROM Category), 'Vet', 'Cart.png', 'Y', 0, 1);
  INSERT INTO Category (name, icon, deleteOK, seqNum) VALUES ('Garden', 'Home.png', 'Y', -1);
  INSERT INTO SubCategory (catKey, name, icon, deleteOK, seqNum, expenseType)
    VALUES ((SELECT max(key) FROM Category), 'Tools', 'Home.png', 'Y', 0, 1);
  INSERT INTO Payee (name) VALUES ('Corner Shop');
  INSERT INTO Account (name, accountType, balance, balanceDate, includeAccount, deleteOK, seqNum)
    VALUES ('Wallet', 'Cash', 100, '2026-12-01', 'Y', 'Y', 0);
  UPDATE Settings SET startPage = 8;`;

const navbarWith = (page, title) => page.locator('[data-kind="navbar"]', { hasText: title }).first();
const row = (page, text) => page.locator('[data-kind="cell"]').filter({ hasText: text }).last();
const expectText = (page, outlet, text) =>
  page.waitForFunction(({ o, x }) => {
    const el = [...document.querySelectorAll(`[data-outlet="${o}"]`)].pop();
    return el && (el.value !== undefined ? el.value : el.textContent).trim() === x;
  }, { o: outlet, x: text });

async function pickCategory(page, category, subCategory) {
  await byLabel(page, 'Pick category').click();
  await row(page, category).click();
  await row(page, subCategory).click();
}

async function typeAmount(page, keys) {
  await byLabel(page, 'Enter amount').click();
  await byOutlet(page, 'displayField').waitFor();
  await byOutlet(page, 'ac').click();
  for (const k of keys) await byOutlet(page, k).click();
  await barButton(page, 'Save').last().click();
}

// Home, then the account's information and its "Add Expense".
async function openFromAccount(page, device) {
  await goHome(page, device);
  if (device === 'tablet') await byText(page, 'Accounts').click();
  else await byLabel(page, 'Accounts').click();
  await row(page, 'Wallet').click();
  await page.locator('[data-outlet="addExpenseButton"]').last().click();
  await navbarWith(page, 'Add Expense').waitFor();
}

async function goHome(page, device) {
  if (device === 'tablet') return;
  for (let i = 0; i < 10 && !(await navbarWith(page, 'Brivane').isVisible()); ++i) {
    const back = page.locator('.back').last();
    if (await back.count()) await back.click().catch(() => {});
    await page.waitForTimeout(500);
  }
  await navbarWith(page, 'Brivane').waitFor();
}

async function addWithPhoto(page, device) {
  if (device === 'tablet') await openFromAccount(page, device);
  await navbarWith(page, 'Add Expense').waitFor();
  await screenshot(page, `expenseform-${device}-new`);
  await pickCategory(page, 'Pets', 'Vet');
  await expectText(page, 'subCatTextField', 'Vet');
  await typeAmount(page, ['four', 'two', 'dot', 'five']);
  await expectText(page, 'currencyAmount', '42.5');
  await byLabel(page, 'Pick payee').click();
  await row(page, 'Corner Shop').click();
  await expectText(page, 'payee', 'Corner Shop');

  const photo = await page.screenshot({ type: 'jpeg', quality: 70, clip: { x: 0, y: 0, width: 90, height: 120 } });
  await byLabel(page, 'Receipt').click();
  await page.locator('[data-kind="panelbutton"]', { hasText: 'Photo Library' }).click();
  await page.locator('[data-kind="filepicker"] input[type=file]').setInputFiles({
    name: 'receipt.jpg', mimeType: 'image/jpeg', buffer: photo,
  });
  await page.locator('[data-kind="filepicker"]').waitFor({ state: 'detached' });
  await page.waitForTimeout(300);
  await screenshot(page, `expenseform-${device}-with-photo`);
  await barButton(page, 'Save').last().click();
}

async function editFromPayments(page, device) {
  // The payee's payments list the expense; a tap opens it in the form.
  await goHome(page, device);
  if (device === 'tablet') await byText(page, 'Payees').click();
  else await byLabel(page, 'Payees').click();
  await row(page, 'Corner Shop').click();
  await row(page, 'Vet').click();
  await navbarWith(page, 'Update Expense').waitFor();
  await expectText(page, 'currencyAmount', '42.5');
  await page.waitForTimeout(500);  // the photo is read on the form's queue
  await screenshot(page, `expenseform-${device}-edit`);
  await typeAmount(page, ['five', 'zero']);
  await expectText(page, 'currencyAmount', '50');
  await barButton(page, 'Save').last().click();
  await navbarWith(page, 'Update Expense').waitFor({ state: 'detached' });
}

async function split(page, device) {
  await openFromAccount(page, device);
  await expectText(page, 'payFromTextField', 'Wallet');
  await byLabel(page, 'Split Categories').click();
  await byText(page, 'Expense Total').waitFor();
  for (const [category, subCategory, keys] of [['Pets', 'Vet', ['one', 'two']],
    ['Garden', 'Tools', ['three', 'zero']]]) {
    await pickCategory(page, category, subCategory);
    await byText(page, 'Expense Total').waitFor();
    await typeAmount(page, keys);
    await row(page, subCategory).waitFor();
  }
  await screenshot(page, `expenseform-${device}-split`);
  await barButton(page, 'Save').last().click();
  await expectText(page, 'catTextField', 'Multiple');
  await expectText(page, 'currencyAmount', '42.00');
  await screenshot(page, `expenseform-${device}-split-answered`);
  await barButton(page, 'Save').last().click();
}

const homeShows = async (page, figure) => {
  await navbarWith(page, 'Brivane').waitFor();
  await byText(page, figure).waitFor();
};

const browser = await launchBrowser(playwright);
let failed = false;
for (const device of ['phone', 'tablet']) {
  const page = await newDevicePage(browser, device);
  let app;
  try {
    const documents = await preparedLedger(page, 'brivane-expenseform', device, LEDGER);
    app = await startApp(documents, device);
    await page.goto(app.url);
    await addWithPhoto(page, device);
    await homeShows(page, '$42.50');
    await screenshot(page, `expenseform-${device}-home-added`);
    const receipts = path.join(documents, 'Receipts');
    assert.deepEqual(readdirSync(receipts), ['1.jpg'], 'the photo is named after the expense');

    await editFromPayments(page, device);
    await goHome(page, device);
    await homeShows(page, '$50.00');
    await screenshot(page, `expenseform-${device}-home-edited`);

    await split(page, device);
    await goHome(page, device);
    await homeShows(page, '$92.00');
    await screenshot(page, `expenseform-${device}-home-split`);
    assert.ok(existsSync(path.join(receipts, '1.jpg')));
    console.log(`ok ${device}`);
  } catch (err) {
    failed = true;
    console.error(`not ok ${device}: ${err.stack || err}`);
    await screenshot(page, `expenseform-${device}-failed`).catch(() => {});
  } finally {
    await page.close();
    if (app) await stopServing(app.child);
  }
}
await browser.close();
process.exit(failed ? 1 : 0);
