// Browser test of the screen server: serves the demo screen for each device kind, drives it in
// headless Chromium (click, type, see the result) and saves a screenshot of each as an artefact.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, rmSync, mkdtempSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import assert from 'node:assert/strict';

const SKIP = 77;
const chromiumPath = process.env.BRIVANE_CHROMIUM || '/usr/bin/chromium';
const demo = process.env.BRIVANE_DEMO;
const artifacts = process.env.BRIVANE_ARTIFACTS || path.resolve('e2e-artifacts');
const require = createRequire(import.meta.url);

let playwright;
try {
  playwright = require('playwright-core');
} catch {
  console.log('skipped: playwright-core is not installed (run scripts/setup.sh)');
  process.exit(SKIP);
}
if (!existsSync(chromiumPath)) {
  console.log(`skipped: no Chromium at ${chromiumPath}`);
  process.exit(SKIP);
}
if (!demo || !existsSync(demo)) {
  console.error('BRIVANE_DEMO must name the demo program');
  process.exit(1);
}

function startDemo(device) {
  return new Promise((resolve, reject) => {
    const child = spawn(demo, ['--device', device], { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    const timer = setTimeout(() => reject(new Error('demo did not print its address')), 10000);
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = out.match(/Screen: (http:\S+)/);
      if (m) { clearTimeout(timer); resolve({ child, url: m[1] }); }
    });
    child.on('exit', (code) => reject(new Error(`demo exited with ${code}`)));
  });
}

export async function launch() {
  const profile = mkdtempSync(path.join(tmpdir(), 'brivane-chromium-'));
  // A fresh profile each run (the persistent context passes it as --user-data-dir).
  const browser = await playwright.chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  return { browser, cleanup: () => rmSync(profile, { recursive: true, force: true }) };
}

const byText = (page, text) => page.locator('[data-id]', { hasText: new RegExp(`^${text}$`) }).last();

async function phoneFlow(page, url) {
  await page.goto(url);
  await page.getByText('Checking', { exact: true }).waitFor();
  assert.equal(await page.title(), 'Screen Demo (2)');

  // An alert over the table; its button closes it.
  await byText(page, 'Show Alert').click();
  await page.getByText("You have spent 80% of this month's budget.").waitFor();
  await page.screenshot({ path: path.join(artifacts, `screen-${page.device}-alert.png`), animations: 'disabled' });
  await page.locator('[data-kind="panelbutton"]', { hasText: 'OK' }).click();
  await page.locator('[data-kind="alert"]').waitFor({ state: 'detached' });

  // Add a row through the alert's text input.
  await page.locator('[data-kind="baritem"]').filter({ hasText: '+' }).click();
  const input = page.locator('[data-kind="alert"] input');
  await input.waitFor();
  await input.pressSequentially('Holiday');
  await page.locator('[data-kind="panelbutton"]', { hasText: 'Add' }).click();
  await page.getByText('Holiday', { exact: true }).waitFor();

  // Push the detail screen, type, see the greeting follow.
  await byText(page, 'Savings').click();
  const field = page.locator('input[aria-label="Name"]');
  await field.waitFor();
  await field.pressSequentially('Ada');
  await page.getByText('Hello, Ada', { exact: true }).waitFor();
  await page.locator('.back').click();
  await page.getByText('Show Sheet', { exact: true }).waitFor();

  // Swipe a row to the left: its delete button deletes it.
  const row = await byText(page, 'Holiday').boundingBox();
  await page.mouse.move(row.x + row.width - 20, row.y + row.height / 2);
  await page.mouse.down();
  await page.mouse.move(row.x + row.width - 140, row.y + row.height / 2, { steps: 5 });
  await page.mouse.up();
  await page.locator('.confirm').click();
  await page.getByText('Holiday', { exact: true }).waitFor({ state: 'detached' });

  // The side menu opens from the bar button; a tap on the front closes it.
  await page.locator('[data-kind="baritem"]', { hasText: 'Menu' }).click();
  await page.getByText('Dashboard', { exact: true }).waitFor();
  await page.screenshot({ path: path.join(artifacts, `screen-${page.device}-menu.png`), animations: 'disabled' });
  await byText(page, 'Checking').click();
  await page.getByText('Dashboard', { exact: true }).waitFor({ state: 'hidden' });
}

async function tabletFlow(page, url) {
  await page.goto(url);
  await page.getByText('Credit Card', { exact: true }).waitFor();
  await byText(page, 'Show Popover').click();
  await page.locator('[data-kind="popover"]').waitFor();
  await page.screenshot({ path: path.join(artifacts, 'screen-tablet-popover.png'), animations: 'disabled' });
  // A tap outside closes it.
  await page.mouse.click(900, 700);
  await page.locator('[data-kind="popover"]').waitFor({ state: 'detached' });
  await byText(page, 'Show Sheet').click();
  await page.getByText('Delete Backup', { exact: true }).waitFor();
  await page.screenshot({ path: path.join(artifacts, 'screen-tablet-sheet.png'), animations: 'disabled' });
  await page.locator('[data-kind="panelbutton"]', { hasText: 'Wi-Fi' }).click();
  await page.locator('[data-kind="sheet"]').waitFor({ state: 'detached' });
}

const flows = { phone: phoneFlow, 'large-phone': phoneFlow, tablet: tabletFlow };
mkdirSync(artifacts, { recursive: true });
const { browser, cleanup } = await launch();
let failed = false;
for (const [device, flow] of Object.entries(flows)) {
  const { child, url } = await startDemo(device);
  const page = await browser.newPage();
  page.device = device;
  await page.setViewportSize(device === 'tablet' ? { width: 1180, height: 900 } : { width: 520, height: 860 });
  try {
    await flow(page, url);
    // Refused without the token.
    const refused = await page.request.get(url.replace(/\/[0-9a-f]+\/$/, '/'));
    assert.equal(refused.status(), 403);
    await page.screenshot({ path: path.join(artifacts, `screen-${device}.png`), animations: 'disabled' });
    console.log(`ok ${device}`);
  } catch (err) {
    failed = true;
    console.error(`not ok ${device}: ${err.stack || err}`);
    await page.screenshot({ path: path.join(artifacts, `screen-${device}-failed.png`) }).catch(() => {});
  } finally {
    await page.close();
    child.kill('SIGTERM');
  }
}
await browser.close();
cleanup();
process.exit(failed ? 1 : 0);
