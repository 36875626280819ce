// Browser test of the app: starts the real brivane on a fresh Documents folder for each device
// kind, turns the password lock on with a zero grace period, opens the page in headless Chromium,
// types the password and sees the frame, hides and shows the page and sees the lock again.
// Screenshots of the lock and of the frame of each device kind are saved as artefacts.
import { readdirSync, rmSync } from 'node:fs';
import path from 'node:path';
import assert from 'node:assert/strict';

import { everyDevice, requireApp } from './lib/app.mjs';
import { artifacts, launchBrowser, requireBrowser, screenshot } from './lib/browser.mjs';

const PASSWORD = '2468';

const playwright = requireBrowser();
requireApp();

// The page as the app's process sees it: hidden (the app enters the background) or shown again.
async function setPageVisible(page, visible) {
  await page.evaluate((v) => {
    Object.defineProperty(document, 'hidden', { value: !v, configurable: true });
    Object.defineProperty(document, 'visibilityState', { value: v ? 'visible' : 'hidden', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, visible);
}

const lockField = (page) => page.locator('input[type="password"]');
const frameShown = async (page) => {
  await lockField(page).waitFor({ state: 'detached' });
  await page.locator('[data-kind="navbar"]', { hasText: 'Brivane' }).first().waitFor();
};

// Phones: the menu button slides the home screen aside to show the menu behind it, and back.
async function menuOpensAndCloses(page, device) {
  const navbar = page.locator('[data-kind="navbar"]', { hasText: 'Brivane' }).first();
  const closedX = (await navbar.boundingBox()).x;
  await page.locator('[aria-label="Menu"]').first().click();
  await page.waitForFunction(({ x }) => {
    const bar = [...document.querySelectorAll('[data-kind="navbar"]')].find((e) => e.textContent.includes('Brivane'));
    return bar && bar.getBoundingClientRect().x > x + 100;
  }, { x: closedX });
  await screenshot(page, `app-${device}-menu`);
  await page.locator('[aria-label="Menu"]').first().click();
  await page.waitForFunction(({ x }) => {
    const bar = [...document.querySelectorAll('[data-kind="navbar"]')].find((e) => e.textContent.includes('Brivane'));
    return bar && Math.abs(bar.getBoundingClientRect().x - x) < 1;
  }, { x: closedX });
}

async function lockFlow(page, device) {
  const field = lockField(page);
  await field.waitFor();
  await page.waitForFunction(() => document.activeElement && document.activeElement.type === 'password');
  await page.getByText('Forgot Password', { exact: true }).waitFor();
  await screenshot(page, `app-${device}-lock`);

  // A wrong start keeps the lock; the password typed over it opens the frame on its last key.
  await field.pressSequentially(PASSWORD.slice(0, 2));
  await page.waitForTimeout(200);
  assert.equal(await field.count(), 1);
  await field.fill('');
  await field.pressSequentially(PASSWORD);
  await frameShown(page);
  await screenshot(page, `app-${device}`);
  if (device !== 'tablet') await menuOpensAndCloses(page, device);

  // Away longer than the grace period: the lock comes back.
  await setPageVisible(page, false);
  await page.waitForTimeout(1500);
  await setPageVisible(page, true);
  await lockField(page).waitFor();
  // The lock field has the keyboard: typing needs no click first.
  await page.waitForFunction(() => document.activeElement && document.activeElement.type === 'password');
  await page.keyboard.type(PASSWORD);
  await frameShown(page);
}

for (const old of readdirSync(artifacts).filter((f) => f.startsWith('app-'))) rmSync(path.join(artifacts, old));
const browser = await launchBrowser(playwright);
// A new ledger with the lock switched on in its Settings.
const passed = await everyDevice(browser, 'app', `UPDATE Settings SET passwordOnOff = 1, password = '${PASSWORD}', future1 = '0';`,
  async (page, device) => lockFlow(page, device));
await browser.close();
process.exit(passed ? 0 : 1);
