// Journey: the settings. The real brivane on a ledger with some income and expenses in March
// (seeded with SQL before the start), its clock on the 20th. The person sets the e-mail address,
// moves the month's start to the 15th and sees the home figures follow, changes the home currency,
// turns the password lock on (the lock comes back after the page was away, takes the password
// typed over a wrong start, and offers "Forgot Password"), and off again; backs the ledger up over
// Wi-Fi to a computer's browser (the address refuses a request without its code), makes a change,
// restores the backup (the app asks, restarts, and the change is gone), and tries a damaged backup,
// which is refused with the ledger left as it was; last the icon upload screen shows its address.
// On a phone and a tablet, with screenshots of each step among the artefacts.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

import { requireApp } from './lib/app.mjs';
import { answered, fieldSays, gone, requireBrowser, screenshot, setPageVisible, settled } from './lib/browser.mjs';
import {
  alertButton, bar, exactText, field, fillPasswordLock, goHome, homeBarAside, isTablet, journey, labelled, navbar,
  openFromHome, openFromMenu, padEnters, restoreConfirmed, row, typeInto,
} from './lib/person.mjs';

const playwright = requireBrowser();
requireApp();

const PASSWORD = "o'k-2468é";
const LEDGER = `
  UPDATE Settings SET currency = 'USD', locale = 'en_US', monthlyCycleStart = 1;
  INSERT INTO Income (name, date, amount) VALUES ('Salaire', '2026-03-02', 1200), ('Prime', '2026-03-16', 500);
  INSERT INTO Expense (date, catKey, subCatKey, amount, notes, isDetailEntry)
    VALUES ('2026-03-05', 1, 1, 100, 'Einkauf', 'Y'), ('2026-03-18', 1, 1, 40, 'Café', 'Y');`;

const lockField = (page) => answered(page).locator('input[type="password"]');
// The words a field says beside it.
const fieldNotice = (page, words) => page.locator('.fieldnotice', { hasText: words });

// A settings row is tapped at its caption's start: its value field lies over the rest of it. A row
// below the visible part of the list is scrolled to first, with the wheel over the list.
async function settingsRow(page, caption) {
  const row_ = exactText(page, caption);
  const list = answered(page).locator('[data-kind="table"]', { hasText: /Email|Group/ }).last();
  await list.waitFor();
  for (let i = 0; i < 20; ++i) {
    await settled(page);
    const box = (await row_.count()) ? await row_.boundingBox() : null;
    const shown = await list.boundingBox();
    const below = !box || box.y + box.height > shown.y + shown.height;
    if (!below && box.y >= shown.y) break;
    await list.hover();
    await page.mouse.wheel(0, below ? 150 : -150);
    await page.waitForTimeout(100);
  }
  await row_.click({ position: { x: 8, y: 8 } });
}

async function openSettings(page, device) {
  await openFromMenu(page, device, 'Settings');
  await exactText(page, 'Password Protection').waitFor();
}

const rowValueShown = (page, value) => page.waitForFunction((v) => [...document.querySelectorAll('input[data-kind="textfield"]')]
  .some((e) => e.value === v), value);

async function emailAndMonthStart(page, device, shot) {
  await goHome(page, device);
  await exactText(page, '$1,700.00').waitFor();
  await exactText(page, '$140.00').waitFor();
  await openSettings(page, device);
  await shot('settings');
  await settingsRow(page, 'Email');
  await exactText(page, 'Email Address').waitFor();
  await page.waitForFunction(() => document.activeElement && document.activeElement.dataset.outlet === 'textField');
  await page.keyboard.type("o'brien.müller@example.org");
  await shot('email');
  await bar(page, 'Save').click();
  await rowValueShown(page, "o'brien.müller@example.org");

  // The month starts on the 15th: from the 15th of March to the 14th of April.
  const start = answered(page).locator('[aria-label="Month Start Date (1-28)"]').last();
  await start.click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('15');
  await page.keyboard.press('Enter');
  await exactText(page, 'Monthly cycle start date changed').waitFor();
  await shot('month-start');
  await alertButton(page, 'OK').click();
  // A day typed over the one shown replaces it; a key that makes no day up to 28 is refused with
  // words beside the field; Return on the day already stored stores nothing and says nothing again.
  const refused = 'The month can start on a day from 1 to 28.';
  await start.click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('2');
  await page.waitForFunction((el) => el.value === '2', await start.elementHandle());
  await page.keyboard.type('9');
  await fieldNotice(page, refused).waitFor();
  await shot('month-start-refused');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('15');
  await page.keyboard.press('Enter');
  await gone(fieldNotice(page, refused));
  await settled(page);
  assert.equal(await exactText(page, 'Monthly cycle start date changed').count(), 0, 'the same day alerted again');
  await goHome(page, device);
  await exactText(page, '$500.00').waitFor();
  await exactText(page, '$40.00').waitFor();
  await shot('home-from-15th');
}

// Dollars to pounds: the figures are drawn in the new currency (amounts are not converted).
async function homeCurrency(page, device, shot) {
  await openSettings(page, device);
  await settingsRow(page, 'Home Currency');
  await navbar(page, 'Select Currency').waitFor();
  await exactText(page, 'Default Currency on this Device').waitFor();
  await row(page, 'British Pound (GBP)').click();
  await bar(page, 'Select').click();
  await rowValueShown(page, 'GBP');
  await shot('currency');
  await goHome(page, device);
  await exactText(page, '£500.00').waitFor();
  await settled(page);
  assert.equal(await answered(page).getByText('$500.00').count(), 0, 'no figure is left in dollars');
  await shot('home-pounds');
}

async function setLock(page, device, shot, on) {
  await openSettings(page, device);
  await settingsRow(page, 'Password Protection');
  await navbar(page, 'Password Lock').waitFor();
  await fillPasswordLock(page, on, PASSWORD);
  await shot(`lock-${on ? 'on' : 'off'}`);
  await bar(page, 'Save').click();
  await exactText(page, 'Password Protection').waitFor();
  await rowValueShown(page, on ? 'ON' : 'OFF');
}

async function awayAndBack(page) {
  await setPageVisible(page, false);
  await page.waitForTimeout(1500);
  await setPageVisible(page, true);
}

async function lock(page, device, shot) {
  await setLock(page, device, shot, true);
  await awayAndBack(page);
  await lockField(page).waitFor();
  await page.waitForFunction(() => document.activeElement && document.activeElement.type === 'password');
  await exactText(page, 'Forgot Password').waitFor();
  await shot('locked');
  // A wrong password keeps the lock and is refused with words beside the field, which empties;
  // the password typed over what is left opens the frame on its last key.
  await page.keyboard.type('24');
  await page.keyboard.press('Enter');
  await fieldNotice(page, 'Wrong password. Try again.').waitFor();
  await page.waitForFunction(() => document.querySelector('input[type="password"]')?.value === '');
  await shot('lock-refused');
  assert.equal(await lockField(page).count(), 1);
  await page.keyboard.type('2');
  await page.keyboard.press('Control+A');
  await page.keyboard.type(PASSWORD);
  await gone(lockField(page));
  if (!isTablet(device)) {
    // The menu slides the home screen aside and back.
    await goHome(page, device);
    await labelled(page, 'Menu').click();
    await homeBarAside(page, true);
    await shot('menu');
    await labelled(page, 'Menu').click();
    await homeBarAside(page, false);
  }
  await setLock(page, device, shot, false);
  await awayAndBack(page);
  await page.waitForTimeout(500);
  await settled(page);
  assert.equal(await lockField(page).count(), 0, 'the lock came back after it was turned off');
}

const CODED = /http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{12}\//;

async function backupScreen(page, device) {
  await openSettings(page, device);
  await settingsRow(page, 'Backup/Restore');
  await answered(page).locator('[data-kind="segmented"] > div', { hasText: 'WiFi' }).last().click();
  await exactText(page, 'Backup App Data').waitFor();
}

// The backup downloaded by a computer's browser; a change; the backup restored (asked on the
// device, then the restart prompt); a damaged backup refused.
async function backupAndRestore(page, device, shot, browser, { sql, current }) {
  await backupScreen(page, device);
  await exactText(page, 'Backup App Data').click();
  const message = field(page, 'backupRestoreMessage');
  await message.filter({ hasText: 'point your browser at' }).waitFor();
  const shown = (await message.textContent()).match(CODED);
  assert.ok(shown, 'an address with a code');
  await shot('backup');
  const computer = await browser.context.newPage();
  let backup;
  try {
    await computer.goto(shown[0]);
    await computer.getByText('The following files are hosted live from the iPhone.').waitFor();
    assert.equal(await computer.locator('form').count(), 0, 'a backup offers no upload');
    await screenshot(computer, `settings-${device}-backup-index`);
    const [download] = await Promise.all([computer.waitForEvent('download'), computer.locator('a[href="Brivane.data"]').click()]);
    assert.equal(download.suggestedFilename(), 'Brivane.data');
    backup = readFileSync(await download.path());
    assert.ok(backup.length > 0 && backup.length % 16 === 0, `a scrambled container, not ${backup.length} bytes`);
    const bare = shown[0].replace(/[0-9a-f]{12}\/$/, '');
    assert.equal((await computer.request.get(bare)).status(), 403);
    assert.equal((await computer.request.get(`${bare}Brivane.data`)).status(), 403);
  } finally {
    await computer.close();
  }

  // A change after the backup: an income of 999.
  assert.equal(sql("SELECT count(*) FROM Income WHERE amount = 999;"), '0');
  await goHome(page, device);
  await openFromHome(page, device, 'Income');
  await bar(page, '+').click();
  await typeInto(page, 'name', 'Après la sauvegarde');
  await padEnters(page, '999');
  await bar(page, 'Save').click();
  await row(page, 'Après la sauvegarde').waitFor();
  await shot('after-backup-change');

  // A damaged backup: refused, nothing restarts.
  const damaged = Buffer.from(backup);
  damaged.fill(0x41, 64, 256);
  await uploadBackup(page, device, browser, damaged.subarray(0, damaged.length - 16));
  await field(page, 'backupRestoreMessage').filter({ hasText: 'No changes made.' }).waitFor();
  await shot('damaged');
  assert.equal(current().child.exitCode, null, 'the app goes on');
  assert.equal(sql("SELECT count(*) FROM Income WHERE amount = 999;"), '1', 'the ledger is left as it was');

  // The good backup: asked on the device, restored; the restart prompt runs the app again in its
  // own process and the tab reconnects by itself.
  await uploadBackup(page, device, browser, backup);
  await alertButton(page, 'Restore').waitFor();
  await shot('restore-asked');
  const app = current();
  await restoreConfirmed(page, app, { restored: () => shot('restored') });
  assert.equal(page.url(), app.url, 'the tab stayed on its address');
  assert.equal(sql("SELECT count(*) FROM Income WHERE amount = 999;"), '0', 'the change after the backup is gone');
  await goHome(page, device);
  await exactText(page, '£500.00').waitFor();
}

async function uploadBackup(page, device, browser, bytes) {
  await backupScreen(page, device);
  await exactText(page, 'Restore App Data').click();
  const message = field(page, 'backupRestoreMessage');
  await message.filter({ hasText: 'to restore application data' }).waitFor();
  const address = (await message.textContent()).match(CODED)[0];
  const computer = await browser.context.newPage();
  try {
    await computer.goto(address);
    await computer.locator('input[type="file"]').setInputFiles({ name: 'Brivane.data', mimeType: 'application/octet-stream', buffer: bytes });
    await Promise.all([computer.waitForNavigation(), computer.locator('input[value="Restore"]').click()]);
  } finally {
    await computer.close();
  }
}

// The icon upload screen: its instructions, and the address offering the icon set's form.
async function icons(page, device, shot, browser) {
  await openSettings(page, device);
  await settingsRow(page, 'Upload Category Icons');
  await exactText(page, 'Upload icons.zip').click();
  const status = field(page, 'statusMessage');
  await status.filter({ hasText: 'to upload icons.zip' }).waitFor();
  await page.frameLocator('iframe').last().getByText('Instructions').waitFor();
  await shot('icons');
  const form = await browser.context.newPage();
  try {
    await form.goto((await status.textContent()).match(CODED)[0]);
    await form.getByText('Upload the icons file').waitFor();
  } finally {
    await form.close();
  }
}

const passed = await journey(playwright, 'settings', ['phone', 'tablet'], async (run) => {
  const { page, device, shot, browser } = run;
  await emailAndMonthStart(page, device, shot);
  await homeCurrency(page, device, shot);
  await lock(page, device, shot);
  await backupAndRestore(page, device, shot, browser, run);
  await icons(page, device, shot, browser);
}, { clock: '2026-03-20 10:00:00', ledger: LEDGER });
process.exit(passed ? 0 : 1);
