// Browser test of typing at full speed, faster than the app answers, into the real brivane on a
// phone and a tablet, with brivane-sync on loopback. The group name of Create Group refuses letters
// outside ASCII: typed in one go, each refused letter leaves the page and the letter after it stays,
// as when the name is typed key by key; the relay gets the name the field shows. An expense's notes,
// typed in one go in accented Latin, Japanese and emoji, are stored as typed.
import assert from 'node:assert/strict';

import { requireApp } from './lib/app.mjs';
import { gone, requireBrowser, settled } from './lib/browser.mjs';
import {
  alertButton, bar, exactText, field, journey, navbar, openFromHome, openFromMenu, padEnters, pickCategory,
  typeInto,
} from './lib/person.mjs';
import { requireRelay, startRelay } from './lib/relay.mjs';

const playwright = requireBrowser();
requireApp();
requireRelay();

const LEDGER = `
  INSERT INTO Category (name, icon, deleteOK, seqNum) VALUES ('Ménage', 'Home.png', 'Y', -2);
  INSERT INTO SubCategory (catKey, name, icon, deleteOK, seqNum, expenseType)
    SELECT key, 'Épicerie', 'Lunch.png', 'Y', 0, 1 FROM Category WHERE name = 'Ménage';`;

// Each device makes a group of its own on the one relay. The refused letters stand between kept
// ones, so a kept letter lost after a refusal shows.
const groupName = (device) => [`Famille Müller-Ünal 東京${device}`, `Famille Mller-nal ${device}`];
const NOTES = 'Goûter chez Zoë 東京のお菓子 🍰🎉 für Jürgen';

// What the field shows once the app has answered every key.
async function shown(page, outlet) {
  await settled(page);
  return field(page, outlet).inputValue();
}

// Each key as soon as the one before it is down: no waiting for the app in between.
const fast = async (page, outlet, text) => {
  await field(page, outlet).click();
  await page.keyboard.type(text);
};

async function createGroup(page, device, relay, sql, shot) {
  const [typed, kept] = groupName(device);
  await openFromMenu(page, device, 'Settings');
  await exactText(page, 'Group').click({ position: { x: 8, y: 8 } });
  await field(page, 'createGroupButton').click();
  await alertButton(page, 'OK').click();
  await field(page, 'confirmPassword').waitFor();
  await fast(page, 'groupName', typed);
  assert.equal(await shown(page, 'groupName'), kept, 'the letters after the refused ones stay');
  await fast(page, 'password', 'jardin-42');
  await exactText(page, 'Available').waitFor();
  await typeInto(page, 'confirmPassword', 'jardin-42', { tab: true });
  await typeInto(page, 'email', 'famille@example.org', { tab: true });
  await typeInto(page, 'deviceName', 'Tablette de Zoë', { tab: true });
  await shot('group');
  await field(page, 'createGroupButton').click();
  await exactText(page, 'Group created successfully').waitFor();
  await alertButton(page, 'OK').click();
  assert.equal(sql('SELECT groupName FROM SyncInfo;'), kept);
  const asked = await fetch(`${relay.url}/sync/v1/group/${encodeURIComponent(kept)}`).then((r) => r.json());
  assert.equal(asked.result, 'unavailable', 'the relay holds the group under the name shown');
}

async function expenseNotes(page, device, sql, shot) {
  await openFromHome(page, device, 'Expenses');
  await bar(page, '+').click();
  await navbar(page, 'Add Expense').waitFor();
  await pickCategory(page, 'Ménage', 'Épicerie');
  await padEnters(page, '12');
  await fast(page, 'notes', NOTES);
  assert.equal(await shown(page, 'notes'), NOTES);
  await shot('notes');
  await bar(page, 'Save').click();
  await gone(navbar(page, 'Add Expense'));
  assert.equal(sql('SELECT notes FROM Expense WHERE amount = 12;'), NOTES);
}

const relay = await startRelay();
let passed = false;
try {
  passed = await journey(playwright, 'fast-typing', ['phone', 'tablet'], async ({ page, device, sql, shot }) => {
    await createGroup(page, device, relay, sql, shot);
    await expenseNotes(page, device, sql, shot);
  }, { ledger: LEDGER, env: relay.env });
} finally {
  await relay.stop();
}
process.exit(passed ? 0 : 1);
