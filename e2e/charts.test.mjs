// Browser test of what the screens draw with: a chart template in a sandboxed web view really draws
// with the chart library the app serves from its resources, the labels placed into its script arrive
// unchanged however hostile, every catalogued image name decodes to a picture, and no request leaves
// loopback. Screenshots go to the artefacts.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchBrowser, newDevicePage, requireBrowser, screenshot, startServing } from './lib/browser.mjs';

const playwright = requireBrowser();
const demo = process.env.BRIVANE_PROGRAM;
const resources = process.env.BRIVANE_RESOURCES;
if (!demo || !existsSync(demo) || !resources) {
  console.error('BRIVANE_PROGRAM must name the chart demo and BRIVANE_RESOURCES the build\'s resources');
  process.exit(1);
}
const template = path.join(path.dirname(fileURLToPath(import.meta.url)), 'fixtures', 'chart-smoke.html');
const LABELS = [`Tom's "Diner" </script><script>document.title='hacked'</script>`,
  'Rent\\Mortgage\n<!-- ${1+1} `x`\u2028\u2029 Café'];
const imageNames = Object.keys(JSON.parse(readFileSync(path.join(resources, 'images', 'image-map.json'), 'utf8')).images);

// Every request of the page and its web views passes this route: those to loopback go on, any
// other is recorded and refused. Sandboxed frames are kept in the page's process, where the route
// sees their requests too.
const browser = await launchBrowser(playwright, { args: ['--disable-features=IsolateSandboxedIframes'] });
const requests = [];
const outside = [];
await browser.context.route('**/*', (route) => {
  const target = new URL(route.request().url());
  requests.push(target.href);
  if (target.hostname === '127.0.0.1') return route.continue();
  outside.push(target.href);
  return route.abort();
});

const { child, url } = await startServing(demo, ['--template', template, '--label', LABELS[0], '--label', LABELS[1]]);
const page = await newDevicePage(browser, 'tablet');
let failed = false;
try {
  await page.goto(url);
  const frameElement = page.locator('[data-outlet="chart"]');
  await frameElement.waitFor();
  assert.equal(await frameElement.getAttribute('sandbox'), 'allow-scripts');
  const frame = await (await frameElement.elementHandle()).contentFrame();
  await frame.waitForFunction(() => window.smokeChart !== undefined);

  // The canvas holds a drawing, and the labels are the texts the screen placed, unchanged.
  const inked = await frame.evaluate(() => {
    const canvas = document.getElementById('chart');
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let n = 0;
    for (let i = 3; i < pixels.length; i += 4) if (pixels[i] !== 0) n += 1;
    return n;
  });
  assert.ok(inked > 2000, `the chart drew ${inked} pixels`);
  assert.deepEqual(await frame.evaluate(() => window.smokeChart.data.labels), LABELS);
  assert.equal(await frame.evaluate(() => window.smokeChart.data.datasets[0].label), LABELS[0]);
  assert.notEqual(await frame.evaluate(() => document.title), 'hacked');

  // Every catalogued name is served as a picture that draws.
  const broken = await page.evaluate(async (names) => {
    const base = location.pathname.replace(/[^/]*$/, '');
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = 24;
    const g = canvas.getContext('2d');
    const out = [];
    for (const name of names) {
      const res = await fetch(`${base}image/${encodeURIComponent(name)}`);
      if (!res.ok || res.headers.get('content-type') !== 'image/svg+xml') { out.push(`${name}: ${res.status}`); continue; }
      const img = new Image();
      img.src = URL.createObjectURL(await res.blob());
      try { await img.decode(); } catch { out.push(`${name}: does not decode`); continue; }
      g.clearRect(0, 0, 24, 24);
      g.drawImage(img, 0, 0, 24, 24);
      const pixels = g.getImageData(0, 0, 24, 24).data;
      if (!pixels.some((v, i) => i % 4 === 3 && v !== 0)) out.push(`${name}: blank`);
    }
    return out;
  }, imageNames);
  assert.deepEqual(broken, []);
  await page.waitForFunction((n) => document.querySelectorAll('[data-kind="image"]').length >= n, imageNames.length);
  await screenshot(page, 'charts-tablet');

  // The chart library came from the app's resources, and nothing went anywhere else: a template
  // that tries is refused by the page's policy, which its web view inherits.
  const app = new URL(url);
  assert.ok(requests.some((r) => r.startsWith(`${app.origin}${app.pathname}files/`) && r.endsWith('/lib/chart.umd.min.js')));
  assert.equal(await frame.evaluate(() => fetch('http://outside.invalid/probe').then(() => 'fetched', () => 'refused')),
    'refused');
  assert.deepEqual(outside, []);
  console.log(`ok charts: ${inked} pixels drawn, ${imageNames.length} images, nothing beyond loopback`);
} catch (err) {
  failed = true;
  console.error(`not ok charts: ${err.stack || err}`);
  await screenshot(page, 'charts-tablet-failed').catch(() => {});
} finally {
  await page.close();
  child.kill('SIGTERM');
  await browser.close();
}
process.exit(failed ? 1 : 0);
