// Browser test of the Wi-Fi backup: on the backup screen of each device kind, "Backup App Data"
// shows an address; a second tab opens it as a computer's browser would, sees the index page and
// downloads "Brivane.data", which is the container the screen published. The same address without
// its code is refused. Then "Restore App Data" takes the download back through the browser's upload
// form; the device asks, and after the restart prompt the program ends. The icon upload screen shows
// its instructions and an address offering the icon set's form. Screenshots of the screens, the
// index page, the form and the question go to the artefacts.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import {
  byOutlet, byText, launchBrowser, newDevicePage, panelButton, requireBrowser, screenshot, startServing,
  stopServing,
} from './lib/browser.mjs';

const playwright = requireBrowser();
const demo = process.env.BRIVANE_PROGRAM;
if (!demo || !existsSync(demo)) {
  console.error('BRIVANE_PROGRAM must name the backup demo');
  process.exit(1);
}

async function backupFlow(browser, device) {
  const documents = mkdtempSync(path.join(tmpdir(), `brivane-wifi-${device}-`));
  mkdirSync(path.join(documents, 'Receipts'));
  writeFileSync(path.join(documents, 'Receipts', '1.jpg'), Buffer.alloc(4096, 7));
  const app = await startServing(demo, ['--documents', documents, '--device', device],
    { env: { BRIVANE_WIFI_ADDRESS: '127.0.0.1' } });
  try {
    const page = await newDevicePage(browser, device);
    await page.goto(app.url);
    await byText(page, 'Backup App Data').click();
    const message = byOutlet(page, 'backupRestoreMessage');
    await message.filter({ hasText: 'point your browser at' }).waitFor();
    const text = await message.textContent();
    const shown = text.match(/http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{12}\//);
    assert.ok(shown, `no address with a code in: ${text}`);
    await screenshot(page, `wifi-backup-${device}`);

    // The computer's browser.
    const computer = await browser.context.newPage();
    await computer.setViewportSize({ width: 1024, height: 700 });
    const index = await computer.goto(shown[0]);
    assert.equal(index.status(), 200);
    await computer.getByText('The following files are hosted live from the iPhone.').waitFor();
    await computer.locator('img[src="logo.png"]').waitFor();
    assert.ok(await computer.locator('img[src="logo.png"]').evaluate((img) => img.complete && img.naturalWidth > 0),
      'the logo is drawn');
    assert.equal(await computer.locator('form').count(), 0, 'a backup offers no upload');
    await screenshot(computer, `wifi-backup-${device}-index`);

    const [download] = await Promise.all([
      computer.waitForEvent('download'),
      computer.locator('a[href="Brivane.data"]').click(),
    ]);
    assert.equal(download.suggestedFilename(), 'Brivane.data');
    const saved = path.join(documents, 'downloaded.data');
    await download.saveAs(saved);
    const published = readFileSync(path.join(documents, 'www', 'Brivane.data'));
    const got = readFileSync(saved);
    assert.ok(got.length > 0 && got.length % 16 === 0, `a scrambled container, not ${got.length} bytes`);
    assert.ok(got.equals(published), 'the download is the published container');

    const withoutCode = shown[0].replace(/[0-9a-f]{12}\/$/, '');
    assert.equal((await computer.request.get(withoutCode)).status(), 403);
    assert.equal((await computer.request.get(`${withoutCode}Brivane.data`)).status(), 403);

    // The same backup restored through the browser's upload form, confirmed on the device.
    await byText(page, 'Restore App Data').click();
    await message.filter({ hasText: 'to restore application data' }).waitFor();
    const restoreAt = (await message.textContent()).match(/http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{12}\//)[0];
    assert.notEqual(restoreAt, shown[0], 'each start has its own code');
    await computer.goto(restoreAt);
    await computer.locator('input[type="file"]').setInputFiles({ name: 'Brivane.data', mimeType: 'application/octet-stream', buffer: got });
    await screenshot(computer, `wifi-restore-${device}-form`);
    await Promise.all([computer.waitForNavigation(), computer.locator('input[value="Restore"]').click()]);
    await panelButton(page, 'Restore').waitFor();
    await screenshot(page, `wifi-restore-${device}-confirm`);
    await panelButton(page, 'Restore').click();
    await panelButton(page, 'OK').waitFor();
    await panelButton(page, 'OK').click();
    const exited = await new Promise((resolve) => {
      if (app.child.exitCode !== null) return resolve(app.child.exitCode);
      app.child.on('exit', (code) => resolve(code));
    });
    assert.equal(exited, 0, 'the restart prompt ends the program');
    await computer.close();
    await page.close();
  } finally {
    await stopServing(app.child);
    rmSync(documents, { recursive: true, force: true });
  }
}

// The icon upload screen: its instructions drawn from the slide template, and the address it shows
// offering the icon set's form.
async function iconScreen(browser, device) {
  const documents = mkdtempSync(path.join(tmpdir(), `brivane-icons-${device}-`));
  const app = await startServing(demo, ['--documents', documents, '--device', device, '--screen',
    'IconUploadViewController'], { env: { BRIVANE_WIFI_ADDRESS: '127.0.0.1' } });
  try {
    const page = await newDevicePage(browser, device);
    await page.goto(app.url);
    await byText(page, 'Upload icons.zip').click();
    const status = byOutlet(page, 'statusMessage');
    await status.filter({ hasText: 'to upload icons.zip' }).waitFor();
    const frame = page.frameLocator('iframe').first();
    await frame.getByText('Instructions').waitFor();
    await screenshot(page, `wifi-icons-${device}`);
    const shown = (await status.textContent()).match(/http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{12}\//)[0];
    const form = await browser.context.newPage();
    await form.goto(shown);
    await form.getByText('Upload the icons file').waitFor();
    await form.close();
    await page.close();
  } finally {
    await stopServing(app.child);
    rmSync(documents, { recursive: true, force: true });
  }
}

const browser = await launchBrowser(playwright);
let failed = false;
for (const device of ['phone', 'tablet']) {
  try {
    await backupFlow(browser, device);
    await iconScreen(browser, device);
    console.log(`ok: ${device}`);
  } catch (e) {
    failed = true;
    console.error(`FAILED (${device}):`, e);
  }
}
await browser.close();
process.exit(failed ? 1 : 0);
