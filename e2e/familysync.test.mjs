// Browser test of the Family Sync screens: brivane-sync on loopback and two devices, a tablet and
// a phone, each with its own Documents. The tablet creates the group from the join screen's Create
// Group button, the phone joins it, and each device's list then shows both, the tablet marked as
// the primary. Screenshots of each step go to the artefacts folder.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import {
  byOutlet, byText, launchBrowser, newDevicePage, panelButton, requireBrowser, screenshot, startServing,
} from './lib/browser.mjs';

const demo = process.env.BRIVANE_PROGRAM;
const syncProgram = process.env.BRIVANE_SYNC_PROGRAM;
const playwright = requireBrowser();

// Starts brivane-sync on a free port; resolves with its base URL and the process.
function startSync(data) {
  return new Promise((resolve, reject) => {
    const child = spawn(syncProgram, ['--data', data, '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    const timer = setTimeout(() => { child.kill('SIGTERM'); reject(new Error('brivane-sync printed no address')); },
      15000);
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = out.match(/listening on (http:\/\/127\.0\.0\.1:\d+)/);
      if (m) { clearTimeout(timer); resolve({ child, url: m[1] }); }
    });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`brivane-sync exited with ${code}`)); });
  });
}

// The device list's row showing `name`, with what its right label says.
const deviceRow = (page, name) => page.locator('[data-kind="cell"]').filter({ hasText: name }).last();

async function fill(page, fields) {
  for (const [outlet, text] of Object.entries(fields)) await byOutlet(page, outlet).fill(text);
}

async function openFamilySync(page) {
  await byText(page, 'Family Sync').click();
}

async function expectDevices(page, shot) {
  await byText(page, 'Device Management').click();
  await byText(page, 'Make this device Primary').waitFor();
  await deviceRow(page, 'Kitchen tablet').filter({ hasText: 'Primary' }).waitFor();
  await deviceRow(page, 'Sam phone').waitFor();
  await screenshot(page, shot);
}

async function back(page) {
  await page.locator('.back').last().click();
}

async function createGroup(page) {
  await openFamilySync(page);
  await byOutlet(page, 'joinGroupButton').waitFor();
  await screenshot(page, 'familysync-tablet-join');
  await byOutlet(page, 'createGroupButton').click();
  await panelButton(page, 'OK').click();
  await byOutlet(page, 'confirmPassword').waitFor();
  await fill(page, { groupName: 'Rivera Family' });
  await byOutlet(page, 'password').click();  // leaving the name checks it
  await byText(page, 'Available').waitFor();
  await fill(page, {
    password: 'garden-42', confirmPassword: 'garden-42', email: 'rivera@example.org', deviceName: 'Kitchen tablet',
  });
  await screenshot(page, 'familysync-tablet-create');
  await byOutlet(page, 'createGroupButton').click();
  await byText(page, 'Group created successfully').waitFor();
  await panelButton(page, 'OK').click();
  // The join screen beneath closes itself: the device is in a group now.
  await byOutlet(page, 'joinGroupButton').waitFor({ state: 'detached' });
  await openFamilySync(page);
  await byText(page, 'Delete Group').waitFor();
  await byText(page, 'Rivera Family').waitFor();
  await screenshot(page, 'familysync-tablet-familysync');
}

async function joinGroup(page) {
  await openFamilySync(page);
  await byOutlet(page, 'joinGroupButton').waitFor();
  await fill(page, { groupName: 'Rivera Family', password: 'wrong', deviceName: 'Sam phone' });
  await byOutlet(page, 'joinGroupButton').click();
  await byText(page, 'Incorrect group password').waitFor();
  await screenshot(page, 'familysync-phone-refused');
  await fill(page, { password: 'garden-42' });
  await byOutlet(page, 'joinGroupButton').click();
  await byText(page, 'Group join successful').waitFor();
  await screenshot(page, 'familysync-phone-joined');
  await panelButton(page, 'OK').click();
  await byOutlet(page, 'joinGroupButton').waitFor({ state: 'detached' });
  await openFamilySync(page);
  await byText(page, 'Leave Group').waitFor();
  await screenshot(page, 'familysync-phone-familysync');
}

const folders = [];
const tempFolder = (name) => {
  const dir = mkdtempSync(path.join(tmpdir(), `brivane-family-${name}-`));
  folders.push(dir);
  return dir;
};
const children = [];
const browser = await launchBrowser(playwright);
let failed = false;
const pages = {};
try {
  const sync = await startSync(tempFolder('relay'));
  children.push(sync.child);
  const env = { BRIVANE_SYNC_URL: sync.url, BRIVANE_SIGNAL_URL: `${sync.url}/signal/v1` };
  for (const device of ['tablet', 'phone']) {
    const { child, url } = await startServing(demo, ['--documents', tempFolder(device), '--device', device], { env });
    children.push(child);
    pages[device] = await newDevicePage(browser, device);
    await pages[device].goto(url);
    await byText(pages[device], 'Welcome to Brivane!').waitFor();  // a new ledger greets first
    await panelButton(pages[device], 'OK').click();
  }
  await createGroup(pages.tablet);
  await joinGroup(pages.phone);
  await expectDevices(pages.phone, 'familysync-phone-devices');
  await back(pages.phone);
  // The tablet's list is fetched afresh when it opens.
  await expectDevices(pages.tablet, 'familysync-tablet-devices');
  console.log('ok tablet creates, phone joins, both list both');
} catch (err) {
  failed = true;
  console.error(`not ok: ${err.stack || err}`);
  for (const [device, page] of Object.entries(pages))
    await screenshot(page, `familysync-${device}-failed`).catch(() => {});
} finally {
  for (const page of Object.values(pages)) await page.close();
  await browser.close();
  for (const child of children) child.kill('SIGTERM');
  for (const dir of folders) rmSync(dir, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
