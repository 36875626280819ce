// Browser test of a device whose version the relay no longer takes, on the real brivane for a
// tablet and a phone: brivane-sync runs on loopback with a minimum version above the app's. The
// person creates a group in the settings; as sync starts, the app asks the relay whether its version
// may sync and shows why it may not, telling the person to update Brivane. The device stays in its
// group. Screenshots of each step go to the artefacts.
import assert from 'node:assert/strict';

import { requireApp } from './lib/app.mjs';
import { gone, requireBrowser } from './lib/browser.mjs';
import {
  alertButton, exactText, field, journey, openFromMenu, typeInto, welcomeAnswered,
} from './lib/person.mjs';
import { requireRelay, startRelay } from './lib/relay.mjs';

const playwright = requireBrowser();
requireApp();
requireRelay();

const TITLE = 'Family sync cannot continue';
const REASON = 'This version of Brivane can no longer sync with your family. Update Brivane to version 9.9 or later '
  + 'to sync again.';

async function createGroup(page, device, name) {
  await openFromMenu(page, device, 'Settings');
  await exactText(page, 'Group').click({ position: { x: 8, y: 8 } });
  await field(page, 'createGroupButton').click();
  await alertButton(page, 'OK').click();
  await field(page, 'confirmPassword').waitFor();
  await typeInto(page, 'groupName', name);
  await field(page, 'password').click();  // leaving the name checks it
  await exactText(page, 'Available').waitFor();
  await typeInto(page, 'password', 'jardin-42');
  await typeInto(page, 'confirmPassword', 'jardin-42', { tab: true });
  await typeInto(page, 'email', 'famille@example.org', { tab: true });
  await typeInto(page, 'deviceName', 'Tablette cuisine ☕', { tab: true });
  await field(page, 'createGroupButton').click();
  await exactText(page, 'Group created successfully').waitFor();
  await alertButton(page, 'OK').click();
}

process.env.BRIVANE_MINIMUM_APP_VERSION = '9.9';
const relay = await startRelay();
delete process.env.BRIVANE_MINIMUM_APP_VERSION;

const passed = await journey(playwright, 'sync-update', ['tablet', 'phone'], async ({ page, device, shot, sql }) => {
  await welcomeAnswered(page, device);
  await createGroup(page, device, `Famille ${device}`);
  await exactText(page, TITLE).waitFor();
  await exactText(page, REASON).waitFor();
  await shot('told-to-update');
  await alertButton(page, 'OK').click();
  await gone(exactText(page, TITLE));
  assert.equal(sql('SELECT inAGroup FROM SyncInfo;'), 'Y', 'the device stays in its group');
}, { env: relay.env });

await relay.stop();
process.exit(passed ? 0 : 1);
