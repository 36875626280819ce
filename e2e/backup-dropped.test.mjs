// Browser test of a large backup dropped on the page, on the real brivane for a tablet: a ledger
// with receipt photos of about 76 MB is backed up over Wi-Fi as a person does (Settings ›
// Backup/Restore › WiFi › Backup App Data, the computer's browser downloads "Brivane.data"); the
// photos are then gone from the device, and the downloaded file, dropped on the page under the name
// the download gave it, asks to restore naming that file and its size, and brings the photos back.
// Screenshots of each step go to the artefacts.
import { randomBytes } from 'node:crypto';
import { mkdirSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import assert from 'node:assert/strict';

import { everyDevice, requireApp } from './lib/app.mjs';
import { removeNow, tempFolder } from './lib/leftovers.mjs';
import { backupDownloaded, waitUntil } from './lib/person.mjs';
import {
  answered, byText, dropLocalFile, launchBrowser, panelButton, requireBrowser, screenshot,
} from './lib/browser.mjs';

const playwright = requireBrowser();
requireApp();

const PHOTOS = 40;
const PHOTO_BYTES = 1900 * 1024;  // random bytes, which the archive cannot pack: 40 of them make 74 MB

async function restoredFromADroppedBackup(page, device, documents) {
  const receipts = path.join(documents, 'Receipts');
  mkdirSync(receipts, { recursive: true, mode: 0o700 });
  for (let n = 1; n <= PHOTOS; ++n) writeFileSync(path.join(receipts, `${n}.jpg`), randomBytes(PHOTO_BYTES), { mode: 0o600 });

  const bytes = await backupDownloaded(page, device, browser);
  assert.ok(bytes.length > 73 * 1024 * 1024, `a backup with its photos: ${bytes.length} bytes`);
  const computer = tempFolder(`brivane-computer-${device}-`);
  const downloaded = path.join(computer, 'Brivane.data');
  writeFileSync(downloaded, bytes);
  await screenshot(page, `backup-dropped-${device}-backed-up`);

  for (const photo of readdirSync(receipts)) rmSync(path.join(receipts, photo));
  await dropLocalFile(page, downloaded);
  await byText(page, 'Restore from Brivane Backup?').waitFor();
  const size = `${(statSync(downloaded).size / (1024 * 1024)).toFixed(1)} MB`;
  await answered(page).locator('[data-id]', { hasText: `Brivane.data, ${size}, ` }).last().waitFor();
  await screenshot(page, `backup-dropped-${device}-asked`);
  await panelButton(page, 'Yes').click();
  await byText(page, 'Restore successful').waitFor();
  await screenshot(page, `backup-dropped-${device}-restored`);
  await waitUntil(() => readdirSync(receipts).length === PHOTOS, 'the photos are back');
  assert.equal(statSync(path.join(receipts, '7.jpg')).size, PHOTO_BYTES);
  removeNow(computer);
}

const browser = await launchBrowser(playwright);
const passed = await everyDevice(browser, 'backup-dropped', 'SELECT 1;', restoredFromADroppedBackup, ['tablet']);
await browser.close();
process.exit(passed ? 0 : 1);
