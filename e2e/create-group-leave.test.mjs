// Browser test of leaving Create Group while its name check waits, in the real brivane on a phone
// and a tablet: the sync service is a loopback socket that takes the request and answers it without
// end, a byte now and then, so the request never runs into the app's idle time-out. The group name
// is typed (its accents and CJK refused as typed) and left, which starts the check; then the screen
// is left at once. The app answers each step back while the check's request still hangs, and ends
// that request itself: an app that waited for the check would answer neither, however long.
import { rmSync } from 'node:fs';
import net from 'node:net';
import assert from 'node:assert/strict';

import { preparedLedger, requireApp, startApp } from './lib/app.mjs';
import {
  backButton, byOutlet, byText, launchBrowser, newDevicePage, panelButton, requireBrowser, screenshot, settled, stopServing,
} from './lib/browser.mjs';
import { exactText, journeyTimeout, openFromMenu } from './lib/person.mjs';

const playwright = requireBrowser();
requireApp();

// A service that takes connections and answers each with a body that never ends, a space every
// fifth of a second; it tells when one came (with its request's first line) and when the app closed
// it.
function endlessService() {
  const sockets = [];
  let came;
  let closed;
  const arrived = new Promise((resolve) => { came = resolve; });
  const ended = new Promise((resolve) => { closed = resolve; });
  const server = net.createServer((socket) => {
    sockets.push(socket);
    let head = '';
    socket.setEncoding('latin1');
    let trickle;
    socket.on('data', (chunk) => {
      if (trickle) return;
      head += chunk;
      if (!head.includes('\r\n\r\n')) return;
      came(head.slice(0, head.indexOf('\r\n')));
      socket.write('HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000000\r\n\r\n');
      trickle = setInterval(() => socket.write(' '), 200);
    });
    socket.on('error', () => {});
    socket.on('close', () => {
      clearInterval(trickle);
      closed();
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    url: `http://127.0.0.1:${server.address().port}`,
    arrived,
    ended,
    close: () => { for (const s of sockets) s.destroy(); server.close(); },
  })));
}

// Typed key by key, the name keeps only the characters a group name takes: letters without
// accents, digits, space and "_-'.".
const TYPED = 'Famille Müller 東京';
const KEPT = 'Famille Mller ';

const within = (promise, ms, what) => Promise.race([
  promise,
  new Promise((_, reject) => setTimeout(() => reject(new Error(`${what} did not come within ${ms} ms`)), ms)),
]);

async function openCreateGroup(page, device) {
  await openFromMenu(page, device, 'Settings');
  await exactText(page, 'Password Protection').waitFor();
  // The row's value field lies over the caption's right part: tap the caption's start.
  await byText(page, 'Group').click({ position: { x: 8, y: 8 } });
  await byOutlet(page, 'joinGroupButton').waitFor();
  await byOutlet(page, 'createGroupButton').click();
  await panelButton(page, 'OK').click();
  await byOutlet(page, 'confirmPassword').waitFor();
}

async function flow(browser, device) {
  const service = await endlessService();
  const page = await newDevicePage(browser, device);
  let documents;
  let app;
  try {
    documents = await preparedLedger(page, 'brivane-create-group', device, 'SELECT 1;');
    app = await startApp(documents, device, { BRIVANE_SYNC_URL: service.url, BRIVANE_SIGNAL_URL: `${service.url}/signal/v1` });
    await page.goto(app.url);
    await openCreateGroup(page, device);
    const name = byOutlet(page, 'groupName');
    await name.click();
    // Key by key, each once the app has answered the one before, as a person sees each letter land.
    for (const key of TYPED) {
      await page.keyboard.type(key);
      await settled(page);
    }
    assert.equal(await name.inputValue(), KEPT, 'the accents and CJK were refused as typed');
    await byOutlet(page, 'password').click();  // leaving the name checks it
    await byText(page, 'Checking..').waitFor();
    const request = await within(service.arrived, journeyTimeout(), 'the name check');
    const [method, target] = request.split(' ');
    assert.equal(`${method} ${decodeURIComponent(target)}`, `GET /sync/v1/group/${KEPT}`, `the check asked ${request}`);
    await screenshot(page, `create-group-leave-${device}-checking`);

    for (const next of [byOutlet(page, 'joinGroupButton'), byText(page, 'Password Protection')]) {
      await backButton(page).click();
      await next.waitFor({ timeout: journeyTimeout() });
    }
    await within(service.ended, journeyTimeout(), 'the end of the abandoned request');
    await screenshot(page, `create-group-leave-${device}-left`);
    console.log(`ok ${device}`);
    return true;
  } catch (err) {
    console.error(`not ok ${device}: ${err.stack || err}`);
    await screenshot(page, `create-group-leave-${device}-failed`).catch(() => {});
    return false;
  } finally {
    await page.close();
    if (app) await stopServing(app.child);
    service.close();
    if (documents) rmSync(documents, { recursive: true, force: true });
  }
}

const browser = await launchBrowser(playwright);
let passed = true;
for (const device of ['phone', 'tablet']) passed = (await flow(browser, device)) && passed;
await browser.close();
process.exit(passed ? 0 : 1);
