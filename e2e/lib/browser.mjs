// Shared pieces of the browser tests: start a program that serves a screen, launch headless
// Chromium with a fresh profile, and small helpers to find what the page draws.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

import { documentsFolder, removeDocuments, removeNow, tempFolder } from './leftovers.mjs';

export const SKIP = 77;
export const chromiumPath = process.env.BRIVANE_CHROMIUM || '/usr/bin/chromium';
export const artifacts = process.env.BRIVANE_ARTIFACTS || path.resolve('e2e-artifacts');
// How long a step may wait for what it expects to show before the test fails: a step waits for the
// state it needs, so this bounds only a fault, and is generous for a busy machine.
export const journeyTimeout = () => Number(process.env.BRIVANE_E2E_TIMEOUT_MS || 120000);
const require = createRequire(import.meta.url);

// Exits with the skip code when the browser or playwright-core is missing.
export function requireBrowser() {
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
  mkdirSync(artifacts, { recursive: true });
  return playwright;
}

// Starts `program` and resolves with the first http:// address it prints (and the process).
export function startServing(program, args = [], { timeoutMs = journeyTimeout(), env = {} } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, args, { stdio: ['ignore', 'pipe', 'inherit'], env: { ...process.env, ...env } });
    let out = '';
    const timer = setTimeout(() => { child.kill('SIGTERM'); reject(new Error(`${program} printed no address`)); }, timeoutMs);
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = out.match(/(http:\/\/127\.0\.0\.1:\d+\/\S*)\s/);
      if (m) { clearTimeout(timer); resolve({ child, url: m[1], output: () => out }); }
    });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`${program} exited with ${code}`)); });
  });
}

// Ends a program started by startServing with SIGTERM; resolves with its exit code.
export function stopServing(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null) return resolve(child.exitCode);
    child.removeAllListeners('exit');
    child.on('exit', (code) => resolve(code));
    child.kill('SIGTERM');
  });
}

// Headless Chromium with a fresh profile (and `args` added to its command line); close() also removes
// the profile and the browser's temporary files.
export async function launchBrowser(playwright, { args = [] } = {}) {
  const profile = tempFolder('brivane-chromium-');
  // Chromium's own temporary files go into a folder of the test's, which goes even when the browser
  // is killed.
  const temporary = tempFolder('brivane-chromium-tmp-');
  const context = await playwright.chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    env: { ...process.env, TMPDIR: temporary },
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync', ...args],
  });
  // Every tab's steps wait as long as a journey's.
  context.setDefaultTimeout(journeyTimeout());
  return {
    context,
    close: async () => { await context.close(); removeNow(profile, temporary); },
  };
}

// Runs `use(tab)` in a new tab of the browser as large as a computer's screen, closed afterwards.
export async function onComputer(browser, use) {
  const computer = await browser.context.newPage();
  try {
    await computer.setViewportSize({ width: 1024, height: 800 });
    await use(computer);
  } finally {
    await computer.close();
  }
}

// A new tab of the browser, large enough to show the whole screen of `device`.
export async function newDevicePage(browser, device) {
  const page = await browser.context.newPage();
  await page.setViewportSize(device === 'tablet' ? { width: 1180, height: 900 } : { width: 520, height: 860 });
  return page;
}

// What a person sees now. After a tap or a key the page keeps showing the screen before it until
// the app's answer is drawn (the screen element carries data-answering meanwhile); a person waits
// for that answer before the next tap, and so does every locator below: none matches meanwhile.
// `scope` is the page, or a locator already built from this.
const isPage = (scope) => typeof scope.goto === 'function';
export const answered = (scope) => (isPage(scope) ? scope.locator('#screen:not([data-answering])') : scope);
// Waits until the page has drawn the app's answer to everything sent so far.
export const settled = (page) => answered(page).waitFor({ state: 'attached' });
// Waits until what `locator` finds has left the screen as drawn once the app has answered (a
// locator of the screen finds nothing while an answer is on its way, which proves no leaving).
export async function gone(locator, options = {}) {
  await settled(locator.page());
  await locator.waitFor({ state: 'detached', ...options });
}

// Where several views match, the one drawn last is the topmost: a popover, sheet or alert over the
// screen, the detail beside a tablet's home screen.
// The drawn view showing exactly `text` (the innermost, topmost one).
export const byText = (scope, text) =>
  answered(scope).locator('[data-id]', { hasText: new RegExp(`^${text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`) }).last();
// A drawn view by its outlet name or accessibility label.
export const byOutlet = (scope, name) => answered(scope).locator(`[data-outlet="${name}"]`).last();
export const byLabel = (scope, label) => answered(scope).locator(`[aria-label="${label}"]`).last();
// A navigation bar showing `title`; a row (table cell) showing `text`.
export const navbarWith = (scope, title) => answered(scope).locator('[data-kind="navbar"]', { hasText: title }).last();
export const rowWith = (scope, text) => answered(scope).locator('[data-kind="cell"]').filter({ hasText: text }).last();
// A button of the open alert or action sheet.
export const panelButton = (scope, title) => answered(scope).locator('[data-kind="panelbutton"]', { hasText: title }).last();
// "+" stands for the system Add item, drawn as the app's plus icon.
export const barButton = (scope, title) => (title === '+'
  ? answered(scope).locator('[data-kind="baritem"]').filter({ has: (isPage(scope) ? scope : scope.page()).locator('.sym[style*="SymbolAdd"]') })
  : answered(scope).locator('[data-kind="baritem"]', { hasText: title })).last();
// The Back button of the topmost navigation bar.
export const backButton = (scope) => answered(scope).locator('.back').last();

// What the field drawn for `outlet` says after it cut a paste: `words`, in a line the field names as
// its description, standing against the field's own box inside the field's pane: under the field's
// bottom edge or over its top edge, with no more than the 2 px its pointer crosses between, or along the
// inside of its bottom edge (a text area too tall for the pane to show it below or above), and
// across the field's width. Waits for a notice, then fails saying where each box lies or what it says.
export async function fieldSays(page, outlet, words) {
  await page.waitForFunction((o) => {
    const id = [...document.querySelectorAll(`[data-outlet="${o}"]`)].pop()?.getAttribute('aria-describedby');
    return id && document.getElementById(id)?.isConnected;
  }, outlet);
  await settled(page);
  const { field: f, note, pane, said } = await page.evaluate((o) => {
    const box = (el) => {
      const r = el.getBoundingClientRect();
      return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
    };
    const el = [...document.querySelectorAll(`[data-outlet="${o}"]`)].pop();
    const notice = document.getElementById(el.getAttribute('aria-describedby'));
    return { field: box(el), note: box(notice), said: notice.textContent,
      pane: box(el.closest('[data-kind="navigation"], [data-kind="popover"], [data-kind="modal"]')) };
  }, outlet);
  const where = JSON.stringify({ field: f, note, pane });
  const near = (gap) => gap >= -0.5 && gap <= 3;
  assert.ok(near(note.top - f.bottom) || near(f.top - note.bottom) || (Math.abs(note.bottom - f.bottom) <= 1 && note.top >= f.top),
    `the notice of ${outlet} does not stand against its field: ${where}`);
  assert.ok(note.left < f.right && f.left < note.right, `the notice of ${outlet} lies beside its field: ${where}`);
  assert.ok(note.left >= pane.left - 0.5 && note.right <= pane.right + 0.5 && note.top >= pane.top - 0.5
    && note.bottom <= pane.bottom + 0.5, `the notice of ${outlet} leaves its field's pane: ${where}`);
  assert.equal(said, words, `what ${outlet} says`);
}

// The canvas `canvasId` in the web view `element` once its chart `chart` exists: how many pixels it
// inked, and the chart's labels.
export async function inkedPixels(element, chart, canvasId) {
  await element.waitFor();
  const frame = await (await element.elementHandle()).contentFrame();
  await frame.waitForFunction((name) => window[name] !== undefined, chart);
  return frame.evaluate(({ name, id }) => {
    const canvas = document.getElementById(id);
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let n = 0;
    for (let i = 3; i < pixels.length; i += 4) if (pixels[i] !== 0) n += 1;
    return { n, labels: window[name].data.labels || [] };
  }, { name: chart, id: canvasId });
}

// The figures the page gave the chart `chart` of the web view `element` once it exists: its labels
// and the data of each data set by the set's label ({ labels, sets: { Budget: [...], ... } }).
export async function chartFigures(element, chart) {
  await element.waitFor();
  const frame = await (await element.elementHandle()).contentFrame();
  await frame.waitForFunction((name) => window[name], chart);
  return frame.evaluate((name) => {
    const { labels = [], datasets } = window[name].data;
    return { labels, sets: Object.fromEntries(datasets.map((d) => [d.label, d.data])) };
  }, chart);
}

// How many pixels of strong colour the page shows within `locator`'s box, read from a screenshot of
// the page as it is drawn (not from a canvas's own buffer, which keeps its pixels whatever size or
// place its frame has): what a person sees there.
export async function colouredPixelsShown(page, locator) {
  const box = await locator.boundingBox();
  if (!box || box.width < 1 || box.height < 1) return 0;
  const png = await page.screenshot({ clip: box, animations: 'disabled' });
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = `data:image/png;base64,${b64}`;
    await img.decode();
    const canvas = document.createElement('canvas');
    canvas.width = img.width;
    canvas.height = img.height;
    const g = canvas.getContext('2d');
    g.drawImage(img, 0, 0);
    const data = g.getImageData(0, 0, img.width, img.height).data;
    let n = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (Math.max(data[i], data[i + 1], data[i + 2]) - Math.min(data[i], data[i + 1], data[i + 2]) > 80) n += 1;
    }
    return n;
  }, png.toString('base64'));
}

export async function screenshot(page, name) {
  await page.screenshot({ path: path.join(artifacts, `${name}.png`), animations: 'disabled' });
}

// Drops one file of that name and text on the screen, as a person drags it from their desktop.
export async function dropFile(page, name, text) {
  const dataTransfer = await page.evaluateHandle(({ n, t }) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([t], n, { type: 'application/octet-stream' }));
    return transfer;
  }, { n: name, t: text });
  await page.dispatchEvent('#screen', 'dragover', { dataTransfer });
  await page.dispatchEvent('#screen', 'drop', { dataTransfer });
}

// The file at `filePath` on the computer dropped on the page as a person drags it there from a
// folder: the browser reads it from the disk, however large.
export async function dropLocalFile(page, filePath) {
  await page.evaluate(() => {
    const input = document.createElement('input');
    input.type = 'file';
    input.id = 'computer-file';
    input.hidden = true;
    document.body.appendChild(input);
  });
  await page.setInputFiles('#computer-file', filePath);
  const dataTransfer = await page.evaluateHandle(() => {
    const input = document.getElementById('computer-file');
    const transfer = new DataTransfer();
    transfer.items.add(input.files[0]);
    input.remove();
    return transfer;
  });
  await page.dispatchEvent('#screen', 'dragover', { dataTransfer });
  await page.dispatchEvent('#screen', 'drop', { dataTransfer });
}

// The page as the app's process sees it: hidden (the app enters the background) or shown again.
export async function setPageVisible(page, visible) {
  await page.evaluate((v) => {
    Object.defineProperty(document, 'hidden', { value: !v, configurable: true });
    Object.defineProperty(document, 'visibilityState', { value: v ? 'visible' : 'hidden', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, visible);
}

// Waits until the app has made its new ledger complete: version.plist names the current version,
// a second after the open.
export async function waitForNewLedger(page, documents) {
  const versionFile = path.join(documents, 'version.plist');
  const complete = () => existsSync(versionFile) && /CurDBVersion<\/key>\s*<string>26</.test(readFileSync(versionFile, 'utf8'));
  const bound = Date.now() + journeyTimeout();
  while (!complete() && Date.now() < bound) await new Promise((r) => setTimeout(r, 100));
  if (!complete()) throw new Error('version.plist does not name the current version');
}

// Runs `flow({ page, device, documents, started })` once for each device kind, each on a fresh
// Documents folder and a new tab; the flow hands every app it starts to `started`, and they are
// stopped afterwards. Old artefacts named `name`-* are removed first; a failed run leaves
// `name`-DEVICE-failed.png. Answers whether every run passed.
export async function eachDevice(browser, devices, name, flow) {
  for (const old of readdirSync(artifacts).filter((f) => f.startsWith(`${name}-`))) rmSync(path.join(artifacts, old));
  let passed = true;
  for (const device of devices) {
    const documents = documentsFolder(`brivane-${name}-${device}-`);
    const page = await newDevicePage(browser, device);
    const apps = [];
    try {
      await flow({ page, device, documents, started: (app) => { apps.push(app); return app; } });
      console.log(`ok ${device}`);
    } catch (err) {
      passed = false;
      console.error(`not ok ${device}: ${err.stack || err}`);
      await page.screenshot({ path: path.join(artifacts, `${name}-${device}-failed.png`) }).catch(() => {});
    } finally {
      await page.close();
      for (const app of apps) await stopServing(app.child);
      removeDocuments(documents);
    }
  }
  return passed;
}
