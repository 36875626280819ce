// Browser test of the bars and titles in the real brivane. On the tablet, every screen the home
// screen opens beside it keeps its bars inside its own pane, opened upright or on its side and after
// each turn, and every button on them is what a tap at its centre reaches: the accounts screen's
// "Edit" among them, pressed there to start and end the reordering. On the phones, the Transfer form
// shows its title again after the amount pad, closed with Back or with Save.
import assert from 'node:assert/strict';

import { bar, journey, labelled, navbar, openFromHome, padEnters, row } from './lib/person.mjs';
import { requireApp } from './lib/app.mjs';
import { answered, backButton, gone, requireBrowser, settled } from './lib/browser.mjs';

const playwright = requireBrowser();
requireApp();

const LEDGER = `
  UPDATE Settings SET currency = 'USD', locale = 'en_US';
  INSERT INTO Account (key, name, accountType, balance, balanceDate, includeAccount, deleteOK, seqNum)
    VALUES (700, 'Wallet', 'Cash', 50, '2026-03-01', 'Y', 'Y', 0);
  INSERT INTO Account (key, name, accountType, balance, balanceDate, includeAccount, deleteOK, seqNum)
    VALUES (701, 'Savings', 'Bank', 900, '2026-03-01', 'Y', 'Y', 1);`;

// The screens of the tablet's home rows, shown in the detail pane.
const DETAIL = ['Expenses', 'Bills', 'Income', 'Budget', 'Accounts', 'Payees', 'Reports', 'Search'];

// What is wrong with the bars of the detail pane as drawn: a bar reaching outside the pane, or a
// button on a bar that a tap at its centre does not reach (the element there is not the button).
const barFaults = (page) => page.evaluate(() => {
  const split = document.querySelector('#screen [data-kind="split"]');
  const panes = [...split.querySelectorAll('[data-kind="navigation"]')]
    .filter((n) => n.parentElement.closest('[data-kind]') === split);
  const pane = panes[panes.length - 1];
  const p = pane.getBoundingClientRect();
  const inside = (r) => r.left >= p.left - 1 && r.right <= p.right + 1 && r.top >= p.top - 1 && r.bottom <= p.bottom + 1;
  const shown = (el) => el.checkVisibility() && el.getBoundingClientRect().width > 0;
  const name = (el) => el.getAttribute('aria-label') || el.textContent.trim() || el.dataset.outlet || el.dataset.kind;
  const faults = [];
  for (const b of pane.querySelectorAll('[data-kind="toolbar"], [data-kind="navbar"]')) {
    if (!shown(b)) continue;
    const r = b.getBoundingClientRect();
    if (!inside(r)) faults.push(`${b.dataset.kind} ${Math.round(r.left)}..${Math.round(r.right)} outside the pane ${Math.round(p.left)}..${Math.round(p.right)}`);
    for (const button of b.querySelectorAll('[data-kind="baritem"], [data-kind="button"], [data-kind="segmented"]')) {
      if (!shown(button)) continue;
      const c = button.getBoundingClientRect();
      const hit = document.elementFromPoint(c.left + c.width / 2, c.top + c.height / 2);
      if (!inside(c) || !hit || !button.contains(hit)) faults.push(`"${name(button)}" on the ${b.dataset.kind} is not reached at its centre`);
    }
  }
  return faults;
});

// Waits until the detail pane's bars are as they should be (a screen sliding in or a turn settles
// first, frame by frame); fails with what is still wrong.
async function barsFit(page, where) {
  let faults = [];
  for (let frame = 0; frame < 60; ++frame) {
    await settled(page);
    faults = await barFaults(page);
    if (!faults.length) return;
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
  }
  assert.deepEqual(faults, [], where);
}

const sideways = (page) => page.evaluate(() => {
  const d = document.getElementById('device');
  return d.offsetWidth > d.offsetHeight;
});

async function turn(page) {
  const was = await sideways(page);
  await page.locator('#rotate').click();
  await page.waitForFunction((w) => {
    const d = document.getElementById('device');
    return (d.offsetWidth > d.offsetHeight) !== w;
  }, was);
  await settled(page);
}

// "Edit" of the accounts toolbar, pressed where it is drawn, starts the reordering; "Done" ends it.
async function reorderAccounts(page, shot, when) {
  const edit = bar(page, 'Edit');
  const box = await edit.boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await bar(page, 'Done').waitFor();
  await shot(`accounts-reordering-${when}`);
  await bar(page, 'Done').click();
  await bar(page, 'Edit').waitFor();
}

async function tabletBars(page, shot) {
  await page.waitForFunction(() => document.getElementById('device').classList.contains('tablet'));
  assert.ok(await sideways(page), 'the tablet starts on its side');
  // On its side, then upright: the turn at the end of each round leaves the tablet as the next wants it.
  for (const upright of [false, true]) {
    assert.equal(await sideways(page), !upright, 'the tablet stands as the round expects');
    const how = upright ? 'upright' : 'on its side';
    for (const name of DETAIL) {
      await openFromHome(page, 'tablet', name);
      await barsFit(page, `${name}, opened ${how}`);
    }
    await shot(`search-${upright ? 'upright' : 'sideways'}`);
    await openFromHome(page, 'tablet', 'Accounts');
    await shot(`accounts-${upright ? 'upright' : 'sideways'}`);
    await reorderAccounts(page, shot, upright ? 'upright' : 'sideways');
    await turn(page);
    await barsFit(page, `Accounts, turned ${upright ? 'on its side' : 'upright'}`);
    await shot(`accounts-turned-${upright ? 'sideways' : 'upright'}`);
    await reorderAccounts(page, shot, `turned-${upright ? 'sideways' : 'upright'}`);
  }
}

// The title the top navigation bar shows (not its buttons).
const shownTitle = (page) => page.evaluate(() => {
  const bars = [...document.querySelectorAll('#screen [data-kind="navbar"]')].filter((b) => b.checkVisibility());
  const title = [...bars[bars.length - 1].querySelectorAll(':scope [data-kind="label"]')].find((l) => l.checkVisibility());
  return title ? title.textContent.trim() : '';
});

async function transferTitle(page, device, shot) {
  await openFromHome(page, device, 'Accounts');
  await labelled(page, 'Transfer').click();
  await navbar(page, 'Transfer').waitFor();
  await labelled(page, 'Pick from account').click();
  await row(page, 'Wallet').click();
  await labelled(page, 'Pick to account').click();
  await row(page, 'Savings').click();
  await gone(row(page, 'Savings'));
  assert.equal(await shownTitle(page), 'Transfer', 'the title after the account pickers');

  await padEnters(page, '25');
  await settled(page);
  await shot('transfer-after-pad-save');
  assert.equal(await shownTitle(page), 'Transfer', 'the title after the amount pad\'s Save');

  await labelled(page, 'Enter amount').click();
  await answered(page).locator('[data-outlet="displayField"]').waitFor();
  await backButton(page).click();
  await gone(answered(page).locator('[data-outlet="displayField"]'));
  await shot('transfer-after-pad-back');
  assert.equal(await shownTitle(page), 'Transfer', 'the title after Back from the amount pad');
}

const passed = await journey(playwright, 'bars-titles', ['phone', 'large-phone', 'tablet'], async ({ page, device, shot }) => {
  if (device === 'tablet') await tabletBars(page, shot);
  else await transferTitle(page, device, shot);
}, { ledger: LEDGER });
process.exit(passed ? 0 : 1);
