// Browser test of a family whose relay stops taking the app's version while the devices run, on the
// real brivane for a tablet and a phone and the real brivane-sync on loopback. The tablet made the
// group and the phone joined it; both sync. Each shows one last-sync time: the home screen's line
// and the Family Sync screen follow every sync. Then the relay is started again with a minimum
// version above the app's: at its first refusal each device stops syncing, says "Family sync cannot
// continue" with the relay's reason once, and its Family Sync screen and home line go on saying that
// sync has stopped and why, also after the app starts again. Syncs are started through the devices'
// test drivers, not waited for. Screenshots of each step go to the artefacts.
import assert from 'node:assert/strict';
import { readdirSync, rmSync } from 'node:fs';
import path from 'node:path';

import { documentsFolder, launchApp, ledgerReady, removeDocuments, requireApp, sqlOn } from './lib/app.mjs';
import { answered, artifacts, gone, launchBrowser, newDevicePage, requireBrowser, screenshot, settled } from './lib/browser.mjs';
import { alertButton, exactText, field, goHome, journeyTimeout, openFromMenu, waitUntil } from './lib/person.mjs';
import { requireRelay, startRelay } from './lib/relay.mjs';

const playwright = requireBrowser();
requireApp();
requireRelay();

const NAME = 'sync-stopped';
const CLOCK = '2026-03-14 10:00:00';
const TITLE = 'Family sync cannot continue';
const REASON = 'This version of Brivane can no longer sync with your family. Update Brivane to version 9.9 or later '
  + 'to sync again.';

for (const old of readdirSync(artifacts).filter((f) => f.startsWith(`${NAME}-`))) rmSync(path.join(artifacts, old));
const relay = await startRelay();
const env = { ...relay.env, TZ: 'Europe/Paris' };
const browser = await launchBrowser(playwright);

// A device of the family: its Documents, its app (with the test driver), its page.
async function makeDevice(device, join) {
  const documents = documentsFolder(`brivane-${NAME}-${device}-`);
  const first = await launchApp(documents, device, { clock: CLOCK, env });
  await ledgerReady(first);
  const joined = await first.driver(join);
  assert.ok(joined.ok, `${device}: ${joined.error}`);
  await first.stop();
  const page = await newDevicePage(browser, device);
  page.setDefaultTimeout(journeyTimeout());
  return { device, documents, page, apps: [], sql: (s) => sqlOn(documents, s) };
}

async function start(d) {
  d.app = await launchApp(d.documents, d.device, { clock: CLOCK, env });
  d.apps.push(d.app);
  await d.page.goto(d.app.url);
  await settled(d.page);
}

const shot = (d, what) => screenshot(d.page, `${NAME}-${d.device}-${what}`);
const status = (d) => d.app.driver({ do: 'status' });

// "10:00:07 AM" for the stored "2026-03-14 10:00:07", as both screens write the time.
function clockTime(stamp) {
  const [h, m, s] = stamp.slice(11).split(':').map(Number);
  return `${String(h % 12 || 12).padStart(2, '0')}:${String(m).padStart(2, '0')}:${String(s).padStart(2, '0')} `
    + (h < 12 ? 'AM' : 'PM');
}

// The home screen's sync line, whatever it says.
const homeLine = (d) => answered(d.page).locator('[data-id]', { hasText: /^(Last sync:|Sync )/ }).first();

async function openFamilySync(d) {
  await openFromMenu(d.page, d.device, 'Settings');
  await exactText(d.page, 'Group').click({ position: { x: 8, y: 8 } });
  await field(d.page, 'lastSyncTime').waitFor();
}

// A sync that brings nothing, at `time`.
async function syncAt(d, time) {
  const before = d.sql('SELECT lastSync FROM SyncInfo;');
  await d.app.setClock(`2026-03-14 ${time}`);
  await d.app.driver({ do: 'syncNow' });
  await waitUntil(() => d.sql('SELECT lastSync FROM SyncInfo;') !== before, `${d.device}: a sync`);
}

// Waits until what `locator` shows ends with the time of the last sync as stored.
async function showsTheLastSync(d, locator, what) {
  let shown;
  let stored;
  await waitUntil(async () => {
    shown = await locator.textContent();
    stored = clockTime(d.sql('SELECT lastSync FROM SyncInfo;'));
    return shown.endsWith(stored);
  }, `${d.device}: ${what} shows the last sync`).catch((err) => {
    throw new Error(`${err.message}: "${shown}", stored ${stored}`);
  });
}

let passed = true;
const devices = [];
try {
  const tablet = await makeDevice('tablet', { do: 'createGroup', group: 'Famille', password: 'jardin-42',
    email: 'famille@example.org', device: 'Tablette' });
  const phone = await makeDevice('phone', { do: 'joinGroup', group: 'Famille', password: 'jardin-42',
    device: 'Téléphone' });
  devices.push(tablet, phone);

  for (const d of devices) {
    await start(d);
    await waitUntil(async () => (await status(d)).polling, `${d.device}: the version check answered`);
  }

  // One last-sync time: a sync that brings nothing moves the Family Sync screen and the home line
  // alike. The phone's Family Sync screen covers its home screen; the tablet shows both at once.
  for (const d of devices) {
    await openFamilySync(d);
    await syncAt(d, '10:01:00');
    await showsTheLastSync(d, field(d.page, 'lastSyncTime'), 'the Family Sync screen');
    if (d.device === 'phone') {
      await goHome(d.page, d.device);
      await syncAt(d, '10:02:00');
    }
    await showsTheLastSync(d, homeLine(d), 'the home line');
    if (d.device === 'tablet') await showsTheLastSync(d, field(d.page, 'lastSyncTime'), 'the Family Sync screen');
    await shot(d, 'one-time');
    if (d.device === 'phone') await openFamilySync(d);
  }

  // The relay no longer takes this version: each device's next sync is refused.
  await relay.restart({ BRIVANE_MINIMUM_APP_VERSION: '9.9' });
  for (const d of devices) {
    await d.app.driver({ do: 'syncNow' });
    await exactText(d.page, TITLE).waitFor();
    await exactText(d.page, REASON).waitFor();
    await shot(d, 'told');
    await alertButton(d.page, 'OK').click();
    await gone(exactText(d.page, TITLE));
    const s = await status(d);
    assert.equal(s.running, false, `${d.device}: sync has stopped`);
    assert.equal(s.inAGroup, true, `${d.device}: the device stays in its group`);
    await exactText(d.page, `Sync has stopped: ${REASON}`).waitFor();
    await shot(d, 'family-sync-stopped');
    await goHome(d.page, d.device);
    await exactText(d.page, 'Sync stopped: update Brivane').waitFor();
    await shot(d, 'home-stopped');

    // Nothing more is asked, and nothing is said again, however long the app runs.
    await d.app.setClock('2026-03-14 10:20:00');
    await d.app.driver({ do: 'syncNow' });
    await settled(d.page);
    assert.equal(await answered(d.page).locator('[data-kind="alertpanel"]').count(), 0, `${d.device}: one alert`);
    await exactText(d.page, 'Sync stopped: update Brivane').waitFor();
  }

  // The app starts again: its version check is refused as well, and the screens still say why.
  for (const d of devices) {
    await d.app.stop();
    await start(d);
    await waitUntil(async () => !(await status(d)).running, `${d.device}: the start's version check answered`);
    await exactText(d.page, 'Sync stopped: update Brivane').waitFor();
    assert.equal(await answered(d.page).locator('[data-kind="alertpanel"]').count(), 0,
      `${d.device}: told once, not at every start`);
    await openFamilySync(d);
    await exactText(d.page, `Sync has stopped: ${REASON}`).waitFor();
    await shot(d, 'after-restart');
  }
  console.log('ok tablet and phone');
} catch (err) {
  passed = false;
  console.error(`not ok: ${err.stack || err}`);
  for (const d of devices) {
    await screenshot(d.page, `${NAME}-${d.device}-failed`).catch(() => {});
    if (d.app) console.error(d.app.log().split('\n').slice(-20).join('\n'));
  }
} finally {
  for (const d of devices) {
    await d.page.close();
    for (const app of d.apps) await app.stop();
    removeDocuments(d.documents);
  }
  await browser.close();
  await relay.stop();
}
process.exit(passed ? 0 : 1);
