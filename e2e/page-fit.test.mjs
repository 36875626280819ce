// Browser test of how the page draws on each device kind, in the real brivane: text measured by the
// app takes the width Chromium draws it with (Latin, accented, CJK and Arabic names in the expense
// list), labels and titles are whole, the receipt's paper clip and the info button are icons, lists
// and popovers scroll without scrollbars, the settings' switches lie inside their rows, the amount
// pad's keys all show, a long alert scrolls with its OK button on the screen, and the Wi-Fi address
// can be selected. Screenshots of the settings, the amount pad, the bills calendar and the export
// screen of each device go to the artefacts folder.
import { readdirSync, rmSync } from 'node:fs';
import path from 'node:path';
import assert from 'node:assert/strict';

import { everyDevice, requireApp } from './lib/app.mjs';
import {
  artifacts, backButton, barButton, byLabel, byOutlet, byText, gone, launchBrowser, navbarWith, panelButton,
  requireBrowser, rowWith, screenshot, settled, answered,
} from './lib/browser.mjs';
import { goHome, tapOutside } from './lib/person.mjs';

const playwright = requireBrowser();
requireApp();

const NAMES = {
  latin: 'Groceries and Household Supplies',
  accented: 'Crème brûlée à l’œuvre, Ærøskøbing',
  cjk: '日用品と食料品の買い物',
  arabic: 'البقالة والمستلزمات المنزلية',
};
const quoted = (s) => `'${s.replace(/'/g, "''")}'`;
const LEDGER = `
  INSERT INTO Category (key, name, icon, deleteOK, seqNum) VALUES (900, 'Household', '', 'Y', -1);
  ${Object.values(NAMES).map((name, i) => `
  INSERT INTO SubCategory (key, catKey, name, icon, deleteOK, seqNum) VALUES (${901 + i}, 900, ${quoted(name)}, 'Cart.png', 'Y', ${i});
  INSERT INTO Expense (date, catKey, subCatKey, amount, notes, isDetailEntry, includesReceipt)
    VALUES (date('now', 'localtime'), 900, ${901 + i}, ${10 + i}, '', 'Y', '${i === 0 ? 'Y' : 'N'}');`).join('')}
  INSERT INTO Account (name, accountType, balance, balanceDate, includeAccount, deleteOK, seqNum)
    VALUES ('Wallet', 'Cash', 100, '2026-12-01', 'Y', 'Y', 0);`;

const rowNamed = (page, text) => answered(page).locator('[data-kind="cell"]').filter({ has: page.getByText(text, { exact: true }) }).last();

async function openFromHome(page, device, label) {
  await goHome(page, device);
  if (device === 'tablet') await byText(page, label).click();
  else await byLabel(page, label).click();
}

async function openFromMenu(page, device, rowText) {
  await goHome(page, device);
  await byLabel(page, 'Menu').click();
  await byText(page, rowText).click();
}

// Every label shows its whole text, and no list, popover or text area has a scrollbar or scrolls
// sideways.
async function drawnWhole(page, where) {
  const faults = await page.evaluate(() => {
    const found = [];
    for (const el of document.querySelectorAll('#screen [data-kind]')) {
      if (!el.offsetParent && el.dataset.kind !== 'window') continue;
      const kind = el.dataset.kind;
      if (kind === 'label' && el.closest('[data-kind="navbar"]')) {
        const span = el.querySelector('span');
        if (span && span.scrollWidth > span.clientWidth + 1) found.push(`title cut: "${span.textContent}"`);
      }
      if (['table', 'scroll', 'textview'].includes(kind)) {
        const style = getComputedStyle(el);
        const px = (p) => parseFloat(style[p]) || 0;
        const barWidth = el.offsetWidth - el.clientWidth - px('borderLeftWidth') - px('borderRightWidth');
        const barHeight = el.offsetHeight - el.clientHeight - px('borderTopWidth') - px('borderBottomWidth');
        if (barWidth > 0.5 || barHeight > 0.5) found.push(`scrollbar on a ${kind}`);
        if (style.overflowX !== 'hidden') found.push(`a ${kind} may scroll sideways`);
      }
    }
    if (document.documentElement.scrollWidth > innerWidth) found.push('the page scrolls sideways');
    return found;
  });
  assert.deepEqual(faults, [], where);
}

async function fontsLoaded(page) {
  await page.waitForFunction(() => document.fonts.status === 'loaded'
    && document.fonts.check('13px "Noto Sans CJK"', '日') && document.fonts.check('13px "Noto Sans Arabic"', 'ب'));
}

// The names in the expense list: each label is as wide as the app measured its text, within 2 %
// of what Chromium draws, and shows it whole. The receipt's paper clip is an icon after the name.
async function measuredNames(page, device) {
  await openFromHome(page, device, 'Expenses');
  for (const name of Object.values(NAMES)) await rowWith(page, name).waitFor();
  await fontsLoaded(page);
  await page.waitForTimeout(200);
  const labels = await page.evaluate(() => [...document.querySelectorAll('[data-outlet="label1"]')]
    .filter((el) => el.offsetParent).map((el) => {
      const span = el.querySelector('span');
      const range = document.createRange();
      range.selectNodeContents(span);
      const scale = el.getBoundingClientRect().width / el.offsetWidth || 1;
      return { text: span.textContent, model: parseFloat(el.style.width), drawn: range.getBoundingClientRect().width / scale,
        cut: span.scrollWidth > span.clientWidth };
    }));
  for (const [script, name] of Object.entries(NAMES)) {
    const label = labels.find((l) => l.text === name);
    assert.ok(label, `the ${script} name is shown`);
    const error = Math.abs(label.model - label.drawn) / label.drawn;
    console.log(`${device} ${script}: measured ${label.model}, drawn ${label.drawn.toFixed(2)} (${(100 * error).toFixed(2)} %)`);
    assert.ok(error <= 0.02, `the ${script} name measures ${label.model} and draws ${label.drawn}`);
    assert.ok(!label.cut, `the ${script} name is cut`);
  }
  assert.ok(!labels.some((l) => l.text.includes('\u{1F4CE}')), 'no paper clip glyph in a name');
  const clip = answered(page).locator('[data-outlet="receipt"]').filter({ visible: true });
  await settled(page);
  assert.equal(await clip.count(), 1, 'one expense shows its receipt');
  assert.match(await clip.evaluate((el) => getComputedStyle(el).maskImage || getComputedStyle(el).webkitMaskImage),
    /SymbolPaperclip/);
  await drawnWhole(page, 'the expense list');
  await screenshot(page, `fit-${device}-expenses`);
}

async function billsCalendar(page, device) {
  await openFromHome(page, device, 'Bills');
  await answered(page).locator('[data-outlet="nextButton"]').last().waitFor();
  await page.waitForTimeout(500);
  await drawnWhole(page, 'the bills calendar');
  await screenshot(page, `fit-${device}-bills-calendar`);
}

// The pad's keys all show where a person can tap them, and on every device the pad takes the
// width it is given.
async function amountPad(page, device) {
  await openFromHome(page, device, 'Accounts');
  await rowWith(page, 'Wallet').click();
  await answered(page).locator('[data-outlet="addExpenseButton"]').last().click();
  await navbarWith(page, 'Add Expense').waitFor();
  await byLabel(page, 'Enter amount').click();
  await byOutlet(page, 'displayField').waitFor();
  await page.waitForTimeout(300);
  for (const key of ['zero', 'dot', 'equal', 'seven', 'divide']) {
    const shown = await byOutlet(page, key).evaluate((el) => {
      const r = el.getBoundingClientRect();
      const hit = (x, y) => { const at = document.elementFromPoint(x, y); return !!at && el.contains(at); };
      return hit(r.left + r.width / 2, r.top + 3) && hit(r.left + r.width / 2, r.bottom - 3)
        && hit(r.left + 3, r.top + r.height / 2) && hit(r.right - 3, r.top + r.height / 2);
    });
    assert.ok(shown, `the "${key}" key shows whole`);
  }
  const [pad, equal] = await Promise.all([byOutlet(page, 'displayView').boundingBox(), byOutlet(page, 'equal').boundingBox()]);
  assert.ok(Math.abs(pad.x + pad.width - (equal.x + equal.width)) <= 3, 'the keys reach the pad\'s right edge');
  assert.equal(await byOutlet(page, 'clear').locator('img').count(), 1, 'the delete key is an icon');
  await drawnWhole(page, 'the amount pad');
  await screenshot(page, `fit-${device}-amount-pad`);
  if (device === 'tablet') await tapOutside(page);
  else await backButton(page).click();
  await barButton(page, 'Cancel').click();
  await gone(navbarWith(page, 'Add Expense'));
}

async function openSettings(page, device) {
  const list = answered(page).locator('[data-kind="table"]').filter({ hasText: /General|Misc/i }).last();
  await settled(page);
  if (await navbarWith(page, 'Settings').isVisible() && await list.count()) {
    await list.evaluate((el) => { el.scrollTop = 0; });
    await byText(page, 'Password Protection').waitFor();
    return;
  }
  await goHome(page, device);
  if (device === 'tablet') await byLabel(page, 'Settings').click({ force: true });
  else await openFromMenu(page, device, 'Settings');
  await byText(page, 'Password Protection').waitFor();
}

// The three switches lie inside their rows and on the screen, and answer a tap.
async function settingsSwitches(page, device) {
  await openSettings(page, device);
  // The switches are in the last rows: their cells are made once the list scrolls to them.
  const table = answered(page).locator('[data-kind="table"]').filter({ hasText: 'Password Protection' }).last();
  assert.ok(await table.evaluate((el) => el.scrollHeight > el.clientHeight), 'the settings are a long list');
  await table.evaluate((el) => { el.scrollTop = el.scrollHeight; });
  for (const name of ['Keyboard Clicks', 'Amount in Numbers', 'Rollover in Forecast']) {
    const onOff = byLabel(page, name);
    await onOff.scrollIntoViewIfNeeded();
    await page.waitForTimeout(200);
    const inside = await onOff.evaluate((el) => {
      const r = el.getBoundingClientRect();
      const cell = el.closest('[data-kind="cell"]').getBoundingClientRect();
      const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      return r.width > 40 && r.left >= cell.left && r.right <= cell.right && r.top >= cell.top && r.bottom <= cell.bottom
        && hit === el;
    });
    assert.ok(inside, `the ${name} switch lies inside its row`);
  }
  const onOff = byLabel(page, 'Keyboard Clicks');
  const was = (await onOff.getAttribute('class')).split(/\s+/).includes('on');
  await onOff.click();
  await page.waitForFunction(({ on }) => document.querySelector('[aria-label="Keyboard Clicks"]').classList.contains('on') === on,
    { on: !was });
  await drawnWhole(page, 'the settings');
  await screenshot(page, `fit-${device}-settings`);
}

// The Family Sync information: its OK button is on the screen; on a phone held sideways the text
// is taller than the screen and scrolls inside the alert.
async function longAlert(page, device) {
  await openSettings(page, device);
  await rowNamed(page, 'Group').click();
  const info = byOutlet(page, 'infoButton');
  await info.waitFor();
  assert.equal((await info.textContent()).trim(), '', 'the info button draws no glyph');
  assert.equal(await info.locator('.tinted').count(), 1, 'the info button is an icon');
  for (const sideways of device === 'tablet' ? [false] : [false, true]) {
    if (sideways) await page.locator('#rotate').click();
    await page.waitForTimeout(300);
    await info.click();
    const ok = panelButton(page, 'OK');
    await ok.waitFor();
    const [screen, button] = await Promise.all([page.locator('#screen').boundingBox(), ok.boundingBox()]);
    assert.ok(button.y >= screen.y && button.y + button.height <= screen.y + screen.height, 'the OK button is on the screen');
    const body = answered(page).locator('[data-kind="alertpanel"] [data-kind="scroll"]');
    const scrolls = await body.evaluate((el) => el.scrollHeight > el.clientHeight + 1);
    assert.equal(scrolls, sideways, sideways ? 'the long text scrolls inside the alert' : 'the text fits');
    if (scrolls) {
      await body.evaluate((el) => { el.scrollTop = el.scrollHeight; });
      await answered(page).getByText(/accept its terms/).waitFor();
    }
    await drawnWhole(page, 'the long alert');
    await screenshot(page, `fit-${device}-family-sync-info${sideways ? '-sideways' : ''}`);
    await ok.click();
    await gone(ok);
    if (sideways) await page.locator('#rotate').click();
  }
}

// The address of the Wi-Fi backup can be selected, to be copied.
async function wifiAddress(page, device) {
  await openSettings(page, device);
  await rowNamed(page, 'Backup/Restore').click();
  await answered(page).locator('[data-kind="segmented"]').getByText('WiFi', { exact: true }).last().click();
  await byText(page, 'Backup App Data').click();
  const message = answered(page).locator('[data-outlet="backupRestoreMessage"]').last();
  await message.getByText(/http:\/\//).waitFor();
  await message.click({ clickCount: 3 });
  const selected = await page.evaluate(() => document.getSelection().toString());
  assert.match(selected, /http:\/\/[^/]+:\d+\//, 'the address is selected');
  // With the address still selected, a tap on a button is a tap.
  await byText(page, 'Backup Receipt Images').click();
  await answered(page).locator('[data-outlet="backupRestoreMessage"]').last().getByText(/download files/).waitFor();
}

async function exportScreen(page, device) {
  if (device === 'tablet') {
    await openFromHome(page, device, 'Reports');
    await barButton(page, 'Export').click();
  } else {
    await openFromMenu(page, device, 'PDF/CSV Reports');
  }
  await byOutlet(page, 'submitButton').waitFor();
  await page.waitForTimeout(300);
  // The Email/WiFi switch in the bar takes the room its titles need, inside the bar.
  const [mode, bar] = await Promise.all([byOutlet(page, 'modeSelector').boundingBox(),
    navbarWith(page, 'Email').boundingBox()]);
  assert.ok(mode.y > bar.y && mode.y + mode.height < bar.y + bar.height, 'the mode switch lies inside its bar');
  assert.ok(mode.width < bar.width / 2, 'the mode switch is as wide as its titles need');
  assert.ok(Math.abs(mode.x + mode.width / 2 - (bar.x + bar.width / 2)) <= 2, 'the mode switch is centred');
  await drawnWhole(page, 'the export screen');
  await screenshot(page, `fit-${device}-export`);
}

for (const old of readdirSync(artifacts).filter((f) => f.startsWith('fit-'))) rmSync(path.join(artifacts, old));
const browser = await launchBrowser(playwright);
const passed = await everyDevice(browser, 'fit', LEDGER, async (page, device) => {
  await measuredNames(page, device);
  await billsCalendar(page, device);
  await amountPad(page, device);
  await settingsSwitches(page, device);
  await longAlert(page, device);
  await wifiAddress(page, device);
  await exportScreen(page, device);
});
await browser.close();
process.exit(passed ? 0 : 1);
