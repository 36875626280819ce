// Browser test of what the phones draw, in the real brivane on a phone and a larger phone: the titles
// "Recurring Expenses" and "Add SubCategory" are whole beside their bar buttons; in Add Account the
// type's hint is whole and the help line under the balance clears the balance box; the Family Sync bar's icon clears "Family"; in the budget entry the currency code clears
// the amount's digits; an emoji in an expense's notes draws with the colour emoji font.
import assert from 'node:assert/strict';

import { bar, goHome, journey, labelled, navbar, openFromHome, padEnters, row } from './lib/person.mjs';
import { requireApp } from './lib/app.mjs';
import { byText, requireBrowser, settled } from './lib/browser.mjs';

const playwright = requireBrowser();
requireApp();

const LEDGER = `
  UPDATE Settings SET currency = 'USD', locale = 'en_US', showMonthlyBudgetView = 'N';
  INSERT INTO Category (key, name, icon, deleteOK, seqNum) VALUES (900, 'Household', '', 'Y', -1);
  INSERT INTO SubCategory (key, catKey, name, icon, deleteOK, seqNum) VALUES (901, 900, 'Groceries', 'Cart.png', 'Y', 0);
  INSERT INTO Account (key, name, accountType, balance, balanceDate, includeAccount, deleteOK, seqNum)
    VALUES (700, 'Wallet', 'Cash', 50, '2026-03-01', 'Y', 'Y', 0);
  INSERT INTO Expense (date, catKey, subCatKey, amount, notes, isDetailEntry, payFrom)
    VALUES ('2026-03-10', 900, 901, 12, 'Birthday cake 🎂', 'Y', 700);
  UPDATE SyncInfo SET inAGroup = 'Y';`;

// The title of the top navigation bar is drawn whole.
async function titleWhole(page, title) {
  await navbar(page, title).waitFor();
  await settled(page);
  const cut = await navbar(page, title).evaluate((bar) => [...bar.querySelectorAll('[data-kind="label"] span')]
    .filter((s) => s.offsetParent && s.scrollWidth > s.clientWidth + 1).map((s) => s.textContent));
  assert.deepEqual(cut, [], `title cut on "${title}"`);
}

const overlap = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;

// The rectangle of a label's text as drawn.
const textRect = (locator) => locator.evaluate((el) => {
  const range = document.createRange();
  range.selectNodeContents(el.querySelector('span') || el);
  const r = range.getBoundingClientRect();
  return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
});
// The rectangle of the text a field shows, drawn right-aligned as it is.
const fieldTextRect = (locator) => locator.evaluate((el) => {
  const style = getComputedStyle(el);
  const ctx = document.createElement('canvas').getContext('2d');
  ctx.font = style.font;
  const scale = el.getBoundingClientRect().width / el.offsetWidth || 1;
  const width = ctx.measureText(el.value).width * scale;
  const box = el.getBoundingClientRect();
  const right = box.right - (parseFloat(style.paddingRight) + parseFloat(style.borderRightWidth)) * scale;
  const height = parseFloat(style.fontSize) * scale;
  const middle = box.top + box.height / 2;
  return { left: right - width, right, top: middle - height / 2, bottom: middle + height / 2 };
});

async function familySyncBar(page, device, shot) {
  await goHome(page, device);
  const button = labelled(page, 'Sync now');
  await button.waitFor();
  const icon = await button.evaluate((el) => {
    const r = el.getBoundingClientRect();
    return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
  });
  const family = await textRect(byText(page, 'Family'));
  await shot('family-sync');
  assert.ok(!overlap(icon, family), `the sync icon ${JSON.stringify(icon)} covers "Family" ${JSON.stringify(family)}`);
}

async function titles(page, device, shot) {
  await openFromHome(page, device, 'Expenses');
  await labelled(page, 'Recurring').click();
  await titleWhole(page, 'Recurring Expenses');
  await shot('recurring-expenses');

  await openFromHome(page, device, 'Budget');
  await row(page, 'Household').click();
  await bar(page, 'Edit').click();
  await row(page, 'Add a new Subcategory').click();
  await titleWhole(page, 'Add SubCategory');
  await shot('add-subcategory');
  await bar(page, 'Cancel').click();
}

async function accountForm(page, device, shot) {
  await openFromHome(page, device, 'Accounts');
  await bar(page, '+').click();
  await navbar(page, 'Add Account').waitFor();
  await settled(page);
  const help = await textRect(byText(page, 'Opening balance on the As of date'));
  const balance = await page.locator('[data-outlet="balance"]').last().evaluate((el) => {
    const r = el.getBoundingClientRect();
    return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
  });
  // The type's hint is whole in its field.
  const hint = await page.locator('[data-outlet="accountType"]').last().evaluate((el) => {
    const style = getComputedStyle(el);
    const ctx = document.createElement('canvas').getContext('2d');
    ctx.font = style.font;
    const room = el.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    return { text: el.placeholder, width: ctx.measureText(el.placeholder).width, room };
  });
  await shot('add-account');
  assert.ok(!overlap(help, balance), 'the help line overlaps the balance box');
  assert.ok(hint.text && hint.width <= hint.room, `the type's hint is cut: ${JSON.stringify(hint)}`);
}

async function budgetEntry(page, device, shot) {
  await openFromHome(page, device, 'Budget');
  await row(page, 'Household').click();
  await row(page, 'Groceries').click();
  await navbar(page, 'Set Budget').waitFor();
  await padEnters(page, '12345.67', { opener: 'Enter budget amount' });
  await settled(page);
  const code = await textRect(page.locator('[data-outlet="currency"]').last());
  const digits = await fieldTextRect(page.locator('[data-outlet="budgetAmount"]').last());
  await shot('set-budget');
  assert.ok(!overlap(code, digits), `the currency code ${JSON.stringify(code)} runs into the digits ${JSON.stringify(digits)}`);
}

async function emojiNotes(page, device, shot) {
  await openFromHome(page, device, 'Search');
  await page.locator('[data-kind="searchbar"] input').last().fill('cake');
  await row(page, 'Birthday cake 🎂').waitFor();
  await page.waitForFunction(() => [...document.fonts].some((f) => f.family.replace(/"/g, '') === 'Noto Color Emoji'
    && f.status === 'loaded')).catch(() => {
    throw new Error('the colour emoji font was not used for the emoji');
  });
  await shot('emoji');
}

const passed = await journey(playwright, 'phone-fit', ['phone', 'large-phone'], async ({ page, device, shot }) => {
  await familySyncBar(page, device, shot);
  await titles(page, device, shot);
  await accountForm(page, device, shot);
  await budgetEntry(page, device, shot);
  await emojiNotes(page, device, shot);
}, { ledger: LEDGER });
process.exit(passed ? 0 : 1);
