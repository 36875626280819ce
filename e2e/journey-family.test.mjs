// Journey: a family shares its budget book. brivane-sync on loopback and two real brivane devices,
// a tablet and a phone, each on its own Documents folder. The tablet creates the group in its
// settings; the phone joins it (a wrong password is refused first) and receives the tablet's data;
// each device lists both, the tablet as the primary. A change on each side reaches the other (an
// expense booked on the tablet, an income on the phone), a deletion too; then the phone leaves the
// group and the tablet's list no longer shows it. Group names and passwords take only letters,
// digits and a few signs; the devices' names take any text. Screenshots of each step go to the
// artefacts.
import assert from 'node:assert/strict';
import { readdirSync, rmSync } from 'node:fs';
import path from 'node:path';

import {
  documentsFolder, launchApp, ledgerReady, offline, ranAgain, removeDocuments, requireApp, runsOf, sqlOn,
} from './lib/app.mjs';
import { answered, artifacts, gone, launchBrowser, newDevicePage, requireBrowser, screenshot } from './lib/browser.mjs';
import {
  alertButton, back, bar, exactText, field, goHome, journeyTimeout, navbar, openFromHome, openFromMenu, padEnters,
  pickCategory, row, rowShows, typeInto, waitUntil,
} from './lib/person.mjs';
import { requireRelay, startRelay } from './lib/relay.mjs';

const playwright = requireBrowser();
requireApp();
requireRelay();

const CLOCK = '2026-03-14 10:00:00';
// The tablet's own category, with the origin the app gives its rows (this device, its own key).
const LEDGER = `
  INSERT INTO Category (key, name, icon, deleteOK, seqNum, deviceIdKey, deviceKey)
    VALUES (900, 'Famille', 'Lunch.png', 'Y', 0, 0, 900);
  INSERT INTO SubCategory (key, catKey, name, icon, deleteOK, seqNum, deviceIdKey, deviceKey)
    VALUES (901, 900, 'Cantine', 'Lunch.png', 'Y', 0, 0, 901);`;

async function openGroup(page, device) {
  await openFromMenu(page, device, 'Settings');
  await exactText(page, 'Group').click({ position: { x: 8, y: 8 } });
}

async function createGroup(page, shot) {
  await openGroup(page, 'tablet');
  await field(page, 'joinGroupButton').waitFor();
  await shot('tablet-join');
  await field(page, 'createGroupButton').click();
  await alertButton(page, 'OK').click();
  await field(page, 'confirmPassword').waitFor();
  await typeInto(page, 'groupName', "Famille Muller-O'Hara");
  await field(page, 'password').click();  // leaving the name checks it
  await exactText(page, 'Available').waitFor();
  await typeInto(page, 'password', 'jardin-42');
  await typeInto(page, 'confirmPassword', 'jardin-42', { tab: true });
  await typeInto(page, 'email', 'famille@example.org', { tab: true });
  await typeInto(page, 'deviceName', 'Tablette cuisine', { tab: true });
  await shot('tablet-create');
  await field(page, 'createGroupButton').click();
  await exactText(page, 'Group created successfully').waitFor();
  await alertButton(page, 'OK').click();
  await gone(field(page, 'joinGroupButton'));
}

async function joinGroup(page, shot) {
  await openGroup(page, 'phone');
  await field(page, 'joinGroupButton').waitFor();
  await typeInto(page, 'groupName', "Famille Muller-O'Hara");
  await typeInto(page, 'password', 'falsch', { tab: true });
  await typeInto(page, 'deviceName', 'Téléphone de Sami', { tab: true });
  await field(page, 'joinGroupButton').click();
  await exactText(page, 'Incorrect group password').waitFor();  // the form's status line, no alert
  await shot('phone-refused');
  await typeInto(page, 'password', 'jardin-42');
  await field(page, 'joinGroupButton').click();
  await exactText(page, 'Group join successful').waitFor();
  await shot('phone-joined');
  await alertButton(page, 'OK').click();
  await gone(field(page, 'joinGroupButton'));
}

async function devicesListed(page, device, shot) {
  await openGroup(page, device);
  await exactText(page, 'Device Management').click();
  await exactText(page, 'Make this device Primary').waitFor();
  await rowShows(page, ['Tablette cuisine', 'Primary']);
  await row(page, 'Téléphone de Sami').waitFor();
  await shot(`${device}-devices`);
  await goHome(page, device);
}

// Every figure the tablet's right pane shows (its title's and its rows'), as drawn.
const paneFigures = (page) => answered(page).locator('[data-kind="navigation"]').last()
  .evaluate((pane) => [...pane.querySelectorAll('[data-kind="label"]')].map((l) => l.textContent).filter((t) => /\d/.test(t)));

// An expense booked on one device, seen in the other's list of the month.
async function expense(page, device, amount, notes) {
  await openFromHome(page, device, 'Expenses');
  await bar(page, '+').click();
  await navbar(page, 'Add Expense').waitFor();
  await pickCategory(page, 'Famille', 'Cantine');
  await padEnters(page, amount);
  await typeInto(page, 'notes', notes);
  await bar(page, 'Save').click();
  await gone(navbar(page, 'Add Expense'));
}

// Sends or receives the initial data on a device whose Family Sync screen shows, and confirms:
// the device then asks to restart.
async function initialData(d, device, what) {
  await exactText(d.page, what).click();
  await alertButton(d.page, 'Yes').click().catch(() => {});
  await alertButton(d.page, 'OK').waitFor();
  await d.shot(`${device}-${what.split(' ')[0].toLowerCase()}`);
}

// The restart prompt answered: the app runs again in its own process and the tab reconnects by
// itself.
async function restarted(d) {
  const runs = runsOf(d.app);
  await alertButton(d.page, 'OK').click();
  await ranAgain(d.app, runs);
  await navbar(d.page, 'Brivane').waitFor();
}

// Waits until the device's ledger, read with SQL, answers `expected` (the other device's change
// arrives with its next poll, rung by the relay's change signal).
async function arrives(documents, query, expected, what) {
  let got;
  await waitUntil(() => (got = sqlOn(documents, query)) === expected, what).catch((err) => {
    throw new Error(`${err.message}: ${got} instead of ${expected}`);
  });
}

for (const old of readdirSync(artifacts).filter((f) => f.startsWith('family-'))) rmSync(path.join(artifacts, old));
const relay = await startRelay();
const browser = await launchBrowser(playwright);
const devices = {};
let failed = false;
try {
  for (const device of ['tablet', 'phone']) {
    const documents = documentsFolder(`brivane-family-${device}-`);
    const env = { ...offline, ...relay.env, TZ: 'Europe/Paris' };
    const first = await launchApp(documents, device, { clock: CLOCK, env });
    await ledgerReady(first);
    await first.stop();
    if (device === 'tablet') sqlOn(documents, LEDGER);
    const app = await launchApp(documents, device, { clock: CLOCK, env });
    const page = await newDevicePage(browser, device);
    page.setDefaultTimeout(journeyTimeout());
    await page.goto(app.url);
    devices[device] = { documents, app, page, shot: (what) => screenshot(page, `family-${what}`) };
  }
  const { tablet, phone } = devices;

  await createGroup(tablet.page, tablet.shot);
  await joinGroup(phone.page, phone.shot);

  // The tablet sends its data and the phone receives it (its category, used below); each app
  // restarts afterwards, as it asks. The relay holds the data for a minute: the phone's Family Sync
  // screen is open before the tablet sends, and it receives before either restarts.
  await openGroup(phone.page, 'phone');
  await openGroup(tablet.page, 'tablet');
  await initialData(tablet, 'tablet', 'Send Initial Data');
  await initialData(phone, 'phone', 'Receive Initial Data');
  await restarted(tablet);
  await restarted(phone);
  await arrives(phone.documents, "SELECT count(*) FROM SubCategory WHERE name = 'Cantine';", '1', 'the initial data');
  await goHome(tablet.page, 'tablet');
  await goHome(phone.page, 'phone');

  await devicesListed(phone.page, 'phone', phone.shot);
  await devicesListed(tablet.page, 'tablet', tablet.shot);

  // A change on each side.
  await expense(tablet.page, 'tablet', '18.5', 'Repas de midi 🍝');
  await arrives(phone.documents, "SELECT count(*) FROM Expense WHERE notes = 'Repas de midi 🍝';", '1', 'the tablet\'s expense');
  await openFromHome(phone.page, 'phone', 'Expenses');
  await rowShows(phone.page, ['Cantine', '$18.50']);
  await phone.shot('phone-sees-expense');
  // The tablet keeps its Expenses pane open while the phone's expense arrives: the pane shows it
  // without being opened again, with the month's total in its title, as a fresh opening shows them.
  await openFromHome(tablet.page, 'tablet', 'Expenses');
  await rowShows(tablet.page, ['Cantine', '$18.50']);
  await expense(phone.page, 'phone', '7', 'おやつ');
  await arrives(tablet.documents, "SELECT count(*) FROM Expense WHERE notes = 'おやつ';", '1', 'the phone\'s expense');
  await rowShows(tablet.page, ['Cantine', '$7.00']);
  await tablet.shot('tablet-sees-expense');
  const kept = await paneFigures(tablet.page);
  await openFromHome(tablet.page, 'tablet', 'Expenses');
  await rowShows(tablet.page, ['Cantine', '$7.00']);
  assert.deepEqual(await paneFigures(tablet.page), kept, 'the pane kept open shows what a fresh opening shows');

  // A deletion: the tablet deletes the phone's expense; the phone loses it too.
  await row(tablet.page, 'Cantine').waitFor();
  await answered(tablet.page).locator('[data-kind="cell"]', { hasText: '$7.00' }).last().click();
  await field(tablet.page, 'trashButton').click();
  await alertButton(tablet.page, 'OK').click();
  await arrives(phone.documents, "SELECT count(*) FROM Expense WHERE notes = 'おやつ';", '0', 'the deletion');

  // The phone leaves; the tablet's list no longer has it.
  await openGroup(phone.page, 'phone');
  await exactText(phone.page, 'Leave Group').click();
  await exactText(phone.page, 'Leave Group?').waitFor().catch(() => {});
  await phone.shot('phone-leave');
  await alertButton(phone.page, 'Yes').click();
  await arrives(phone.documents, 'SELECT inAGroup FROM SyncInfo;', 'N', 'the phone left');
  await goHome(phone.page, 'phone');
  await openGroup(tablet.page, 'tablet');
  await exactText(tablet.page, 'Device Management').click();
  await rowShows(tablet.page, ['Tablette cuisine', 'Primary']);
  await tablet.page.waitForFunction(() => ![...document.querySelectorAll('[data-kind="cell"]')]
    .some((c) => c.textContent.includes('Téléphone de Sami')));
  await tablet.shot('tablet-alone');
  console.log('ok tablet creates, phone joins, both change, delete and the phone leaves');
} catch (err) {
  failed = true;
  console.error(`not ok: ${err.stack || err}`);
  for (const [device, d] of Object.entries(devices)) {
    await screenshot(d.page, `family-${device}-failed`).catch(() => {});
    console.error(d.app.log().split('\n').slice(-15).join('\n'));
  }
} finally {
  for (const d of Object.values(devices)) {
    await d.page.close();
    await d.app.stop();
    removeDocuments(d.documents);
  }
  await browser.close();
  await relay.stop();
}
process.exit(failed ? 1 : 0);
