// Browser test of the report export over Wi-Fi, on a phone and a tablet: on the "PDF/CSV Reports"
// screen of a ledger with awkward names, Wi-Fi mode publishes the PDF format's HTML report and then
// the CSV report with its receipts; a second tab, standing for the computer's browser, opens the
// address shown, opens the HTML report (names shown as typed, no markup of theirs run) and the CSV
// report. Screenshots of the screen, the index page and the report go to the artefacts.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import {
  byOutlet, byText, launchBrowser, newDevicePage, requireBrowser, screenshot, startServing, stopServing,
} from './lib/browser.mjs';

const playwright = requireBrowser();
const demo = process.env.BRIVANE_PROGRAM;
if (!demo || !existsSync(demo)) {
  console.error('BRIVANE_PROGRAM must name the backup demo');
  process.exit(1);
}
const here = path.dirname(fileURLToPath(import.meta.url));

// The report ledger of the unit tests, moved to this month and the month before (the screen
// starts on the current month).
function ledgerOfThisMonth(file) {
  const now = new Date();
  const month = (d) => `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-`;
  const sql = readFileSync(path.join(here, '..', 'tests', 'fixtures', 'reports', 'ledger.sql'), 'utf8')
    .replaceAll('2026-11-', month(new Date(now.getFullYear(), now.getMonth() - 1, 1)))
    .replaceAll('2026-12-', month(now));
  writeFileSync(file, sql);
}

// A segment of a segmented control, by the control's outlet and the segment's title.
const segment = (page, outlet, title) => byOutlet(page, outlet).getByText(title, { exact: true });

async function addressShown(page) {
  const message = byOutlet(page, 'wifiMessage');
  await message.filter({ hasText: 'point your web browser at' }).waitFor();
  const shown = (await message.textContent()).match(/http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{12}\//);
  assert.ok(shown, 'an address with its code');
  return shown[0];
}

async function exportFlow(browser, device) {
  const documents = mkdtempSync(path.join(tmpdir(), `brivane-export-${device}-`));
  mkdirSync(path.join(documents, 'Receipts'));
  writeFileSync(path.join(documents, 'Receipts', '1.jpg'), Buffer.from('JPEG photo of expense 1'));
  const sql = path.join(documents, 'ledger.sql');
  ledgerOfThisMonth(sql);
  const app = await startServing(demo, ['--documents', documents, '--device', device, '--screen',
    'ExportViewController2', '--sql', sql], { env: { BRIVANE_WIFI_ADDRESS: '127.0.0.1' } });
  const computer = await browser.context.newPage();
  try {
    const page = await newDevicePage(browser, device);
    await page.goto(app.url);
    await byText(page, 'Include Receipts').waitFor();
    await screenshot(page, `export-${device}-form`);

    // The PDF format over Wi-Fi: the HTML report, opened in the computer's browser.
    await segment(page, 'modeSelector', 'WiFi').click();
    await byOutlet(page, 'wifiMessage').filter({ hasText: 'private network' }).waitFor();
    await byText(page, 'Submit').click();
    const first = await addressShown(page);
    await byOutlet(page, 'statusOut').filter({ hasText: 'Do not navigate away' }).waitFor();
    await screenshot(page, `export-${device}-wifi`);
    await computer.setViewportSize({ width: 1024, height: 800 });
    await computer.goto(first);
    await computer.locator('a[href="Report.html"]').waitFor();
    await computer.locator('a[href="Report.html"]').click();
    await computer.getByText('<script>alert(1)</script>').first().waitFor();
    await computer.getByText('Joe\'s "Diner", Main St').first().waitFor();
    assert.equal(await computer.locator('script').count(), 0, 'no script element came from the ledger');
    assert.equal(await computer.locator('a[href^="Receipts/"]').count(), 0, 'no receipts without asking');
    await screenshot(computer, `export-${device}-report-html`);

    // The CSV format with receipts: a new export replaces the last one.
    await segment(page, 'formatSelector', 'CSV').click();
    await segment(page, 'includeReceipts', 'Yes').click();
    await byText(page, 'Submit').click();
    await byOutlet(page, 'wifiMessage').filter({ hasNotText: first }).filter({ hasText: 'point your web browser at' })
      .waitFor();
    const second = await addressShown(page);
    await computer.goto(second);
    await computer.locator('a[href="Report.csv"]').waitFor();
    assert.equal(await computer.locator('a[href="Report.html"]').count(), 0, 'the last export is gone');
    await computer.locator('a[href="Receipts.zip"]').waitFor();
    await screenshot(computer, `export-${device}-index`);
    const csv = await computer.request.get(`${second}Report.csv`);
    assert.equal(csv.status(), 200);
    const text = await csv.text();
    assert.match(text, /^Date,Category,SubCategory,Expense Amount,Account,Payee,Notes,Device\n/);
    assert.ok(text.includes('"Joe\'s ""Diner"", Main St"'), 'quotes doubled inside a quoted field');
    const zip = await computer.request.get(`${second}Receipts.zip`);
    assert.equal(zip.status(), 200);
    assert.ok((await zip.body()).subarray(0, 2).equals(Buffer.from('PK')), 'a zip archive');
    await computer.goto(`${second}Report.csv`).catch(() => {});  // the browser may take it as a download
    await screenshot(page, `export-${device}-wifi-csv`);
    await page.close();
  } finally {
    await computer.close();
    await stopServing(app.child);
    rmSync(documents, { recursive: true, force: true });
  }
}

const browser = await launchBrowser(playwright);
let failed = false;
for (const device of ['phone', 'tablet']) {
  try {
    await exportFlow(browser, device);
    console.log(`ok: ${device}`);
  } catch (e) {
    failed = true;
    console.error(`FAILED (${device}):`, e);
  }
}
await browser.close();
process.exit(failed ? 1 : 0);
