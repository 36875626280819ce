// Browser test of the page's connection to the app: the address typed without its last slash
// leads to the page, the favicon is served, an event answered busy is sent again, a tab whose app
// has gone silent says it is reconnecting (a restart takes a moment), and a tab of an earlier run
// says where to go once a new run on the same port refuses its token.
import assert from 'node:assert/strict';
import { once } from 'node:events';
import { existsSync } from 'node:fs';

import {
  byText, launchBrowser, newDevicePage, requireBrowser, screenshot, startServing,
} from './lib/browser.mjs';

const playwright = requireBrowser();
const demo = process.env.BRIVANE_DEMO;
if (!demo || !existsSync(demo)) {
  console.error('BRIVANE_DEMO must name the demo program');
  process.exit(1);
}

const browser = await launchBrowser(playwright);
let failed = false;

async function check(name, test) {
  const served = await startServing(demo, ['--device', 'phone']);
  const page = await newDevicePage(browser, 'phone');
  try {
    await test(page, served);
    console.log(`ok ${name}`);
  } catch (err) {
    failed = true;
    console.error(`not ok ${name}: ${err.stack || err}`);
  } finally {
    await page.close();
    served.child.kill('SIGTERM');
  }
}

await check('the bare address and the favicon', async (page, { url }) => {
  const refused = [];
  page.on('response', (r) => { if (r.status() >= 400) refused.push(`${r.status()} ${r.url()}`); });
  await page.goto(url.replace(/\/$/, ''));
  await page.getByText('Checking', { exact: true }).waitFor();
  assert.equal(page.url(), url);
  const icon = await page.request.get(new URL('/favicon.ico', url).href);
  assert.equal(icon.status(), 200);
  assert.equal(icon.headers()['content-type'], 'image/svg+xml');
  assert.deepEqual(refused, []);
});

// With all of the app's connections taken, an event is answered "busy" at once; the page sends it
// again rather than losing the tap.
await check('an event answered busy', async (page, { url }) => {
  await page.goto(url);
  await page.getByText('Checking', { exact: true }).waitFor();
  let posted = 0;
  await page.route(`${url}event`, async (route) => {
    posted += 1;
    if (posted === 1) await route.fulfill({ status: 503, headers: { 'Retry-After': '1' }, body: 'busy\n' });
    else await route.continue();
  });
  await byText(page, 'Show Alert').click();
  await page.getByText("You have spent 80% of this month's budget.").waitFor();
  assert.ok(posted >= 2, `the event was posted ${posted} time(s)`);
});

// The app ends; the tab finds nothing that answers and keeps asking, as for a run restarting.
await check('a tab of a run that has ended', async (page, { child, url }) => {
  await page.goto(url);
  await page.getByText('Checking', { exact: true }).waitFor();
  child.kill('SIGTERM');
  await page.locator('#offline').waitFor();
  assert.equal(await page.locator('#stale').isVisible(), false);
  // The wording came with the first drawing: the run that could say it is gone.
  assert.match(await page.locator('#offline').textContent(), /reconnecting/);
  await screenshot(page, 'connection-phone-offline');
});

// The app starts again on the same port with a new token; the tab's question reaches the new run
// (held until it listens) and is refused.
await check('a tab of a run replaced on its port', async (page, { child, url }) => {
  await page.goto(url);
  await page.getByText('Checking', { exact: true }).waitFor();
  let next;
  const nextListens = (async () => {
    await once(child, 'exit');
    next = await startServing(demo, ['--device', 'phone', '--port', new URL(url).port]);
  })();
  await page.route(url, async (route) => { await nextListens; await route.continue(); });
  child.kill('SIGTERM');
  try {
    await page.locator('#stale').waitFor();
    assert.notEqual(next.url, url);
  } finally {
    await nextListens.catch(() => {});
    next?.child.kill('SIGTERM');
  }
});

await browser.close();
process.exit(failed ? 1 : 0);
