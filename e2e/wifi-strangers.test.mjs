// Strangers on the network beside the person's Wi-Fi restore. The real brivane on a phone: the
// person makes a backup over Wi-Fi, then opens Restore App Data; while a few hundred connections from
// two hundred other addresses crowd the address shown (idle ones, ones trickling half a request, new
// ones arriving all the time), a computer's browser opens the address with its code and uploads the
// backup through the page's form again and again. Every upload reaches the app, which asks to
// confirm the restore (the person cancels); no connection of the computer's is closed on it; the
// strangers the server keeps stay within its bound, and the app answers taps throughout.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import net from 'node:net';

import { requireApp } from './lib/app.mjs';
import { answered, onComputer, requireBrowser, screenshot } from './lib/browser.mjs';
import {
  WALLET_LEDGER, alertButton, back, backupDownloaded, field, goHome, journey, labelled, navbar, waitUntil,
  wifiBackupAddress,
} from './lib/person.mjs';

const playwright = requireBrowser();
requireApp();

const UPLOADS = 10;
// The strangers: their addresses, how many have come before the first upload, and how often a new
// one comes.
const STRANGER_ADDRESSES = 200;
const FIRST_STRANGERS = 300;
const NEW_STRANGER_EVERY_MS = 15;

// The most connections without the code the Wi-Fi server keeps (the app leaves its default).
function strangerBound() {
  const header = readFileSync(new URL('../Platform/services/HTTPServer.h', import.meta.url), 'utf8');
  const m = header.match(/std::size_t maxStrangers = (\d+);/);
  assert.ok(m, 'the Wi-Fi server\'s bound on strangers is in Platform/services/HTTPServer.h');
  return Number(m[1]);
}

// ---- The strangers ----

// Connections to `port` from 127.0.0.2 onwards that never show the code: every fourth trickles the
// start of a request a few bytes at a time, the others stay silent. One comes every
// NEW_STRANGER_EVERY_MS until stopArriving(). The server may close any of them whenever it likes.
function crowd(port) {
  const open = new Set();
  const timers = new Set();
  let made = 0;
  let closedByServer = 0;
  const arrive = () => {
    const n = made++;
    const socket = net.connect({ host: '127.0.0.1', port, localAddress: `127.0.0.${2 + (n % STRANGER_ADDRESSES)}` });
    open.add(socket);
    socket.on('error', () => {});
    socket.on('close', () => {
      if (open.delete(socket)) closedByServer += 1;
    });
    if (n % 4 === 0) {
      const start = Buffer.from('GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: a slow neighbour\r\n');
      let sent = 0;
      const trickle = setInterval(() => {
        if (socket.destroyed || sent >= start.length) { clearInterval(trickle); timers.delete(trickle); return; }
        socket.write(start.subarray(sent, sent + 3));
        sent += 3;
      }, 200);
      timers.add(trickle);
    }
  };
  // The crowd keeps its pace however late a busy machine runs the timer: each tick brings the
  // strangers due by then, at most half a second's worth at once.
  const began = Date.now();
  const mostAtOnce = Math.ceil(500 / NEW_STRANGER_EVERY_MS);
  const arriveWhenDue = () => {
    const due = Math.floor((Date.now() - began) / NEW_STRANGER_EVERY_MS) + 1;
    for (let n = 0; made < due && n < mostAtOnce; ++n) arrive();
  };
  const stream = setInterval(arriveWhenDue, NEW_STRANGER_EVERY_MS);
  return {
    made: () => made,
    closedByServer: () => closedByServer,
    stopArriving: () => clearInterval(stream),
    // Every stranger socket closed on this side, and every timer gone.
    remove: () => {
      clearInterval(stream);
      for (const t of timers) clearInterval(t);
      timers.clear();
      for (const socket of open) socket.destroy();
      open.clear();
    },
  };
}

// The app's ends of the connections to `port` from other addresses than the person's 127.0.0.1:
// the strangers the server holds now (and those the system holds for it to take).
function strangersHeld(port) {
  let held = 0;
  for (const line of readFileSync('/proc/net/tcp', 'utf8').split('\n').slice(1)) {
    const f = line.trim().split(/\s+/);
    if (f.length < 4 || f[3] !== '01') continue;
    const [, localPort] = f[1].split(':');
    const [remote] = f[2].split(':');
    if (parseInt(localPort, 16) === port && remote !== '0100007F') held += 1;
  }
  return held;
}

// ---- What the person does ----

// The page at `address` opened and the backup sent through its form: the page's answer, or what
// the computer's browser met instead.
async function uploaded(computer, address, bytes) {
  try {
    await computer.goto(address);
    await computer.locator('input[type="file"]').setInputFiles({ name: 'Brivane.data', mimeType: 'application/octet-stream', buffer: bytes });
    const [reply] = await Promise.all([computer.waitForNavigation(), computer.locator('input[value="Restore"]').click()]);
    if (!reply) return 'no answer to the form';
    if (reply.status() !== 200) return `answered ${reply.status()}`;
    // The upload leaves the web root once the device has unpacked it: the device's question says
    // that it came in, and the page says only what was refused.
    const page = await reply.text();
    const refusal = page.match(/<p style="color:red">([^<]*)<\/p>/);
    return refusal ? `refused: ${refusal[1]}` : 'ok';
  } catch (err) {
    return err.message.split('\n')[0];
  }
}

// The device asks to confirm the restore of the upload; the person cancels, and the screen waits
// for the next upload.
async function restoreAskedAndCancelled(page) {
  await answered(page).locator('[data-kind="alert"]', { hasText: 'Replace all data on this device' }).waitFor();
  await alertButton(page, 'Cancel').click();
  await field(page, 'backupRestoreMessage').filter({ hasText: 'Restore cancelled. No changes made.' }).waitFor();
}

// The computer's browser uploads the backup `times` times beside `strangers`; each upload the app
// takes is cancelled on the device. What went wrong with the first upload that failed, and every
// request of the computer's that failed.
async function uploadsBeside(page, device, browser, address, backup, strangers, times) {
  const port = Number(new URL(address).port);
  const failures = [];
  await onComputer(browser, async (computer) => {
    computer.on('requestfailed', (r) => failures.push(`${r.method()} ${r.url()}: ${r.failure()?.errorText}`));
    for (let i = 1; i <= times; ++i) {
      const outcome = await uploaded(computer, address, backup);
      console.log(`${device} upload ${i}: ${outcome} (${strangers.made()} strangers so far, ${strangersHeld(port)} held)`);
      if (outcome !== 'ok') {
        failures.push(`upload ${i} of ${times}: ${outcome}`);
        break;
      }
      if (i === 1) await screenshot(computer, `wifi-strangers-${device}-computer-uploaded`);
      await restoreAskedAndCancelled(page);
    }
  });
  return failures;
}

const passed = await journey(playwright, 'wifi-strangers', ['phone'], async ({ page, device, browser, shot }) => {
  const bound = strangerBound();
  const backup = await backupDownloaded(page, device, browser);
  const address = await wifiBackupAddress(page, device, 'Restore App Data');
  const port = Number(new URL(address).port);
  const strangers = crowd(port);
  let most = 0;
  const watch = setInterval(() => { most = Math.max(most, strangersHeld(port)); }, 50);
  try {
    await waitUntil(() => strangers.made() >= FIRST_STRANGERS, `${FIRST_STRANGERS} strangers come`);
    assert.deepEqual(await uploadsBeside(page, device, browser, address, backup, strangers, UPLOADS), [],
      `${UPLOADS} uploads beside strangers arriving all the time`);
    await shot('restore-cancelled');

    // With strangers still arriving, the server holds no more of them than its bound.
    await waitUntil(() => strangersHeld(port) <= bound, `at most ${bound} strangers held`);
    assert.ok(strangers.closedByServer() > 0, 'the server closed strangers');
    strangers.stopArriving();
    console.log(`${device}: ${strangers.made()} strangers from ${STRANGER_ADDRESSES} addresses, `
      + `${strangers.closedByServer()} closed by the app, at most ${most} held at once (bound ${bound})`);

    // The app answers a tap: the home screen's Accounts open, and Back shows the home screen.
    await goHome(page, device);
    await labelled(page, 'Accounts').click();
    await navbar(page, 'Accounts').waitFor();
    await back(page);
    await navbar(page, 'Brivane').waitFor();
  } finally {
    clearInterval(watch);
    strangers.remove();
  }
}, { clock: '2026-12-14 10:00:00', ledger: WALLET_LEDGER });
process.exit(passed ? 0 : 1);
