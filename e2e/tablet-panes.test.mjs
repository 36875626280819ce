// Browser test of the tablet's panes in the real brivane: the Transfer popover of the accounts screen
// (reached from the home screen) shows each field's whole value and, after the transfer, its status
// line, while the accounts screen beside it shows the new totals at once; on its side, the home screen's column of menu rows, trend chart and gauge is taller than its
// pane and scrolls to the gauge by the wheel, by touch and by a mouse drag that selects no text.
import assert from 'node:assert/strict';

import { journey, labelled, navbar, openFromHome, padEnters, popover, row, rowShows } from './lib/person.mjs';
import { requireApp } from './lib/app.mjs';
import { byText, requireBrowser, settled } from './lib/browser.mjs';

const playwright = requireBrowser();
requireApp();

const LEDGER = `
  INSERT INTO Account (key, name, accountType, balance, balanceDate, includeAccount, deleteOK, seqNum)
    VALUES (700, 'Checking Unlimited', 'Bank', 500, '2026-03-01', 'Y', 'Y', 0);
  INSERT INTO Account (key, name, accountType, balance, balanceDate, includeAccount, deleteOK, seqNum)
    VALUES (701, 'Savings', 'Bank', 0, '2026-03-01', 'N', 'Y', 1);`;

// The fields of the popover whose value is wider than the box that shows it.
const cutFields = (page) => popover(page).evaluate((p) => [...p.querySelectorAll('input')]
  .filter((el) => el.offsetParent && el.scrollWidth > el.clientWidth + 1)
  .map((el) => `${el.dataset.outlet}: "${el.value}"`));

// Whether the element lies wholly inside the popover's panel, as drawn.
const insidePanel = (page, locator) => locator.evaluate((el) => {
  const panel = el.closest('[data-kind="popover"]').querySelector(':scope > .v');
  const a = el.getBoundingClientRect(), b = panel.getBoundingClientRect();
  return a.top >= b.top && a.bottom <= b.bottom + 0.5 && a.left >= b.left && a.right <= b.right + 0.5;
});

async function transferInThePopover(page, device, shot) {
  await openFromHome(page, device, 'Accounts');
  await labelled(page, 'Transfer').click();
  const form = popover(page);
  await form.waitFor();
  await labelled(form, 'Pick from account').click();
  await row(popover(page), 'Checking Unlimited').click();
  await labelled(popover(page), 'Pick to account').click();
  await row(popover(page), 'Savings').click();
  await padEnters(page, '100');
  await settled(page);
  await shot('transfer-filled');
  assert.deepEqual(await cutFields(page), [], 'values cut in the Transfer popover');
  await popover(page).locator('[data-outlet="doTransferButton"]').click();
  const status = byText(popover(page), 'Transfer Complete');
  await status.waitFor();
  await shot('transfer-complete');
  assert.ok(await insidePanel(page, status), '"Transfer Complete" lies outside the popover');
  // The accounts screen in the pane beside it shows the transfer at once: its title's total (Savings
  // counts in no total) with its rows, as a fresh opening of the screen shows them.
  await navbar(page, '$400.00').waitFor();
  await rowShows(page, ['Savings', '$100.00']);
  await shot('transfer-pane');
  await page.keyboard.press('Escape');
  await openFromHome(page, device, 'Accounts');
  await navbar(page, '$400.00').waitFor();
  await rowShows(page, ['Checking Unlimited', '$400.00']);
}

// The table of the home screen's column, found by its Expenses row.
const column = (page) => page.locator('[data-kind="table"]', {
  has: page.locator('[data-kind="label"]', { hasText: /^Expenses$/ }),
}).first();
// How far below the column's visible bottom edge (its own, or that of a pane that clips it) its
// last row (the gauge) ends, in pixels: a measure the page is given once.
const measureGauge = (page) => page.evaluate(() => {
  window.gaugeBelowEdge = (t) => {
    let bottom = Infinity;
    for (let e = t; e && e.id !== 'screen'; e = e.parentElement) {
      if (getComputedStyle(e).overflowY !== 'visible') bottom = Math.min(bottom, e.getBoundingClientRect().bottom);
    }
    const cells = [...t.querySelectorAll('[data-kind="cell"]')];
    return Math.max(...cells.map((c) => c.getBoundingClientRect().bottom)) - bottom;
  };
});
const gaugeBelowEdge = (page) => column(page).evaluate((t) => window.gaugeBelowEdge(t));
const toTop = async (page) => {
  await column(page).evaluate((t) => { t.scrollTop = 0; });
  await page.waitForFunction((id) => document.querySelector(`[data-id="${id}"]`).scrollTop === 0,
    await column(page).getAttribute('data-id'));
};
async function reachesGauge(page, how) {
  const id = await column(page).getAttribute('data-id');
  await page.waitForFunction((tableId) => window.gaugeBelowEdge(document.querySelector(`[data-id="${tableId}"]`)) <= 1,
    id).catch(() => {
    throw new Error(`the gauge stays below the pane's edge after scrolling by ${how}`);
  });
}

async function homeColumnScrolls(page, device, shot) {
  await openFromHome(page, device, 'Expenses');
  await settled(page);
  const sideways = await page.evaluate(() => {
    const d = document.getElementById('device');
    return d.offsetWidth > d.offsetHeight;
  });
  assert.ok(sideways, 'the tablet starts on its side');
  await measureGauge(page);
  const below = await gaugeBelowEdge(page);
  assert.ok(below > 100, `the column fits its pane on its side: nothing to scroll (${below})`);
  await shot('landscape');
  const box = await column(page).boundingBox();
  const middle = { x: box.x + box.width / 2, y: box.y + box.height / 2 };

  await page.mouse.move(middle.x, middle.y);
  await page.mouse.wheel(0, 600);
  await reachesGauge(page, 'the wheel');
  await shot('landscape-gauge');

  // A mouse pressed on a menu row's caption (the chart below is a page of its own) and drawn up.
  await toTop(page);
  const caption = await column(page).locator('[data-kind="label"]', { hasText: /^Payees$/ }).boundingBox();
  const from = { x: caption.x + caption.width / 2, y: caption.y + caption.height / 2 };
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  for (let i = 1; i <= 10; ++i) await page.mouse.move(from.x, from.y - 40 * i);
  await page.mouse.up();
  await reachesGauge(page, 'a mouse drag');
  assert.equal(await page.evaluate(() => document.getSelection().toString()), '', 'the drag selected text');
  await toTop(page);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 });
  // A finger laid on the column and drawn up.
  const touch = (type, y) => cdp.send('Input.dispatchTouchEvent',
    { type, touchPoints: type === 'touchEnd' ? [] : [{ x: Math.round(middle.x), y: Math.round(y) }] });
  await touch('touchStart', middle.y + 150);
  for (let i = 1; i <= 10; ++i) await touch('touchMove', middle.y + 150 - 40 * i);
  await touch('touchEnd');
  await reachesGauge(page, 'touch');
  await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: false });
  await cdp.detach();
}

const passed = await journey(playwright, 'tablet-panes', ['tablet'], async ({ page, device, shot }) => {
  await transferInThePopover(page, device, shot);
  await homeColumnScrolls(page, device, shot);
}, { ledger: LEDGER });
process.exit(passed ? 0 : 1);
