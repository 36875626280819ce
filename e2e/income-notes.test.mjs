// Browser test of the income list with notes in accented Latin, Japanese and emoji, in the real
// brivane on a phone, a larger phone and a tablet: the incomes are added through the income form,
// their notes typed as people type them; the list shows each note's first 25 characters, never a
// broken one, and the app goes on answering when the list is opened again.
import { readdirSync, rmSync } from 'node:fs';
import path from 'node:path';
import assert from 'node:assert/strict';

import { everyDevice, requireApp } from './lib/app.mjs';
import {
  answered, artifacts, barButton, byLabel, byOutlet, gone, launchBrowser, requireBrowser, rowWith, screenshot,
  settled,
} from './lib/browser.mjs';
import { navbar, openFromHome } from './lib/person.mjs';

const playwright = requireBrowser();
requireApp();

const monthCaption = (() => {
  const d = new Date();
  return `${d.toLocaleString('en-US', { month: 'short' })} ${d.getFullYear()}`;
})();

// Each note as typed and as the list shows it, all under one description (one section of the list).
const NAME = 'Remboursements';
const NOTES = [
  ['Remboursement mutuelle décembre', 'Remboursement mutuelle dé'],
  ['東京で買った新しい家具の代金', '東京で買った新しい家具の代金'],
  ['🎁 anniversaire de Léa 🎂🎉 et des amis', '🎁 anniversaire de Léa 🎂🎉'],
];

const openIncome = (page, device) => openFromHome(page, device, 'Income', monthCaption);

async function addIncome(page, notes, shown) {
  await barButton(page, '+').click();
  await navbar(page, 'Add Income').waitFor();
  await byOutlet(page, 'name').fill(NAME);
  await byLabel(page, 'Enter amount').click();
  await byOutlet(page, 'displayField').waitFor();
  for (const k of ['one', 'zero']) await byOutlet(page, k).click();
  await barButton(page, 'Save').click();
  await gone(byOutlet(page, 'displayField'));
  const field = byOutlet(page, 'notes');
  await field.click();
  await field.pressSequentially(notes);
  await barButton(page, 'Save').click();
  await rowWith(page, shown).waitFor();
}

// The texts of the list's rows as the page draws them.
const rowTexts = async (page) => {
  await settled(page);
  return answered(page).locator('[data-kind="cell"]').allTextContents();
};

for (const old of readdirSync(artifacts).filter((f) => f.startsWith('income-notes-'))) rmSync(path.join(artifacts, old));
const browser = await launchBrowser(playwright);
const passed = await everyDevice(browser, 'income-notes', 'SELECT 1;', async (page, device) => {
  await openIncome(page, device);
  for (const [notes, shown] of NOTES) await addIncome(page, notes, shown);
  // Opened again from the home screen, as when the process used to end here.
  await openIncome(page, device);
  await rowWith(page, NOTES[0][1]).waitFor();
  const texts = (await rowTexts(page)).join('\n');
  for (const [typed, shown] of NOTES) {
    assert.ok(texts.includes(shown), `the list shows "${shown}":\n${texts}`);
    if (shown !== typed) assert.ok(!texts.includes(typed), `"${typed}" is cut`);
  }
  assert.ok(!texts.includes('\uFFFD'), 'no broken character');
  await screenshot(page, `income-notes-${device}`);
  await openIncome(page, device);
  await navbar(page, monthCaption).filter({ hasText: '$30.00' }).waitFor();
});
await browser.close();
process.exit(passed ? 0 : 1);
