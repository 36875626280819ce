// Browser test of the screen server: serves the demo screen for each device kind, drives it in
// headless Chromium (click, type, see the result) and saves a screenshot of each as an artefact.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';

import {
  barButton, byText, fieldSays, launchBrowser, newDevicePage, panelButton, requireBrowser, screenshot, startServing,
} from './lib/browser.mjs';

const playwright = requireBrowser();
const demo = process.env.BRIVANE_DEMO;
if (!demo || !existsSync(demo)) {
  console.error('BRIVANE_DEMO must name the demo program');
  process.exit(1);
}

async function phoneFlow(page, url) {
  await page.goto(url);
  await page.getByText('Checking', { exact: true }).waitFor();
  assert.equal(await page.title(), 'Screen Demo (2)');

  // An alert over the table; its button closes it.
  await byText(page, 'Show Alert').click();
  await page.getByText("You have spent 80% of this month's budget.").waitFor();
  await screenshot(page, `screen-${page.device}-alert`);
  await panelButton(page, 'OK').click();
  await page.locator('[data-kind="alert"]').waitFor({ state: 'detached' });

  // Add a row through the alert's text input.
  await barButton(page, '+').click();
  const input = page.locator('[data-kind="alert"] input');
  await input.waitFor();
  await input.pressSequentially('Holiday');
  await panelButton(page, 'Add').click();
  await page.getByText('Holiday', { exact: true }).waitFor();

  // Push the detail screen, type, see the greeting follow.
  await byText(page, 'Savings').click();
  const field = page.locator('input[aria-label="Name"]');
  await field.waitFor();
  await field.pressSequentially('Ada');
  await page.getByText('Hello, Ada', { exact: true }).waitFor();
  // A paste longer than the field at the screen's bottom edge takes: its notice stands over the field.
  await page.locator('[data-outlet="codeField"]').click();
  await page.keyboard.insertText('123456');
  await fieldSays(page, 'codeField', 'Only 4 characters fit here: the rest was left out.');
  const [code, notice] = await Promise.all(['[data-outlet="codeField"]', '.fieldnotice']
    .map((s) => page.locator(s).boundingBox()));
  assert.ok(notice.y + notice.height <= code.y, `the notice stands over the field: ${JSON.stringify([code, notice])}`);
  await screenshot(page, `screen-${page.device}-notice-over-its-field`);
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

  // A photo the user uploads comes back to the screen that asked for it.
  await byText(page, 'Add Photo').click();
  await page.locator('[data-kind="filepicker"] input[type=file]').setInputFiles({
    name: 'receipt.png', mimeType: 'image/png',
    buffer: Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==', 'base64'),
  });
  await page.locator('[data-kind="filepicker"]').waitFor({ state: 'detached' });
  await page.waitForFunction(() => [...document.querySelectorAll('[data-kind="image"]')]
    .some((e) => e.style.backgroundImage.includes('blob')));
  const src = await page.evaluate(() => [...document.querySelectorAll('[data-kind="image"]')]
    .map((e) => e.style.backgroundImage).find((b) => b.includes('blob')).match(/url\("(.*)"\)/)[1]);
  const fetched = await page.request.get(new URL(src, url).href);
  assert.equal(fetched.headers()['content-type'], 'image/png');

  // The side menu opens from the bar button; a tap on the front closes it.
  await barButton(page, 'Menu').click();
  await page.getByText('Dashboard', { exact: true }).waitFor();
  await screenshot(page, `screen-${page.device}-menu`);
  await byText(page, 'Checking').click();
  await page.getByText('Dashboard', { exact: true }).waitFor({ state: 'hidden' });
}

async function tabletFlow(page, url) {
  await page.goto(url);
  await page.getByText('Credit Card', { exact: true }).waitFor();
  // Web views run their own scripts and the ones the screen evaluates, sandboxed.
  const chart = page.frameLocator('[data-outlet="chart"]');
  await chart.getByText('page script ran').waitFor();
  await chart.getByText('needle at 40').waitFor();
  assert.equal(await page.locator('[data-outlet="chart"]').getAttribute('sandbox'), 'allow-scripts');
  await byText(page, 'Show Popover').click();
  await page.locator('[data-kind="popover"]').waitFor();
  await screenshot(page, 'screen-tablet-popover');
  // A tap outside closes it.
  await page.mouse.click(900, 700);
  await page.locator('[data-kind="popover"]').waitFor({ state: 'detached' });
  await byText(page, 'Show Sheet').click();
  await page.getByText('Delete Backup', { exact: true }).waitFor();
  await screenshot(page, 'screen-tablet-sheet');
  await panelButton(page, 'Wi-Fi').click();
  await page.locator('[data-kind="sheet"]').waitFor({ state: 'detached' });

  // A list of 100,000 entries: the rows scrolled to are drawn as they come into view.
  await byText(page, 'Long List').click();
  await page.getByText('Entry 0', { exact: true }).waitFor();
  const list = page.locator('[data-kind="table"]').last();
  await list.evaluate((el) => { el.scrollTop = 50000 * 44; });
  await page.getByText('Entry 50000', { exact: true }).waitFor();
  assert.ok(await page.locator('[data-kind="cell"]').count() < 100, 'only the rows in view are drawn');
  console.log(`long list: the page drew the scrolled rows in ${await page.evaluate(() => document.body.dataset.drawMs)} ms`);
  await screenshot(page, 'screen-tablet-long-list');

  // A row pressed while the list scrolls and the app moves the rows it reuses is still tapped: the
  // finger follows the row, and the page leaves a row that keeps its place in the list where it is.
  const pressed = await byText(page, 'Entry 50004').boundingBox();
  await page.mouse.move(pressed.x + 10, pressed.y + pressed.height / 2);
  await page.mouse.down();
  const drawn = await page.evaluate(() => document.body.dataset.version);
  await list.evaluate((el) => { el.scrollTop += 3 * 44; });
  await page.waitForFunction((v) => document.body.dataset.version !== v, drawn);
  const moved = await byText(page, 'Entry 50004').boundingBox();
  await page.mouse.move(moved.x + 10, moved.y + moved.height / 2);
  await page.mouse.up();
  await page.getByText('Picked 50004', { exact: true }).waitFor();
}

const flows = { phone: phoneFlow, 'large-phone': phoneFlow, tablet: tabletFlow };
const browser = await launchBrowser(playwright);
let failed = false;
for (const [device, flow] of Object.entries(flows)) {
  const { child, url } = await startServing(demo, ['--device', device]);
  const page = await newDevicePage(browser, device);
  page.device = device;
  try {
    await flow(page, url);
    // Refused without the token.
    const refused = await page.request.get(url.replace(/\/[0-9a-f]+\/$/, '/'));
    assert.equal(refused.status(), 403);
    await screenshot(page, `screen-${device}`);
    console.log(`ok ${device}`);
  } catch (err) {
    failed = true;
    console.error(`not ok ${device}: ${err.stack || err}`);
    await screenshot(page, `screen-${device}-failed`).catch(() => {});
  } finally {
    await page.close();
    child.kill('SIGTERM');
  }
}
await browser.close();
process.exit(failed ? 1 : 0);
