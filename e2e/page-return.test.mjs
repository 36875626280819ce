// Browser test of a page that always comes back, on the real brivane for a phone and a tablet: the
// current screen shows again after a reload, in a second tab (and in the first once the second is
// closed), and in a tab opened again after the last one was closed. Then the app restarts itself
// after a full reset from the settings: the open tab reconnects by itself to the new run, at the
// same address, and shows the new ledger's home screen; the test's clock, moved on before, runs on
// from where it stood. Screenshots of each step go to the artefacts.
import assert from 'node:assert/strict';

import { launchApp, requireApp } from './lib/app.mjs';
import {
  backButton, byLabel, byText, eachDevice, gone, launchBrowser, navbarWith, newDevicePage, panelButton, requireBrowser,
  rowWith, screenshot, settled, answered, waitForNewLedger,
} from './lib/browser.mjs';
import { welcomeAnswered } from './lib/person.mjs';

const playwright = requireBrowser();
requireApp();

// The expense list's bar names its month ("Dec 2026"); the tablet's home bar never does.
const EXPENSE_LIST = /\b[A-Z][a-z]{2} \d{4}\b/;

// The app answers the page: on phones a tap opens the accounts and Back shows the home screen
// again; on tablets the home screen's rows put the accounts and then the month's expenses beside
// it, each in place of the other. `again`: the page shows a screen the app showed before, so on a
// tablet the expenses left there by the last answer must be drawn before any tap (the home screen
// beside them is always there, so it proves nothing).
async function answers(page, device, { again = false } = {}) {
  await navbarWith(page, 'Brivane').waitFor();
  if (device === 'tablet') {
    if (again) await navbarWith(page, EXPENSE_LIST).waitFor();
    await byText(page, 'Accounts').click();
    await navbarWith(page, 'Accounts').waitFor();
    await gone(navbarWith(page, EXPENSE_LIST));
    await byText(page, 'Expenses').click();
    await navbarWith(page, EXPENSE_LIST).waitFor();
    await gone(navbarWith(page, 'Accounts'));
    return;
  }
  await byLabel(page, 'Accounts').click();
  await navbarWith(page, 'Accounts').waitFor();
  await backButton(page).click();
  await page.locator('.back').waitFor({ state: 'detached' });
  await navbarWith(page, 'Brivane').waitFor();
}

// Scrolls the list on top until the row showing `text` is drawn, and taps it.
async function tapRow(page, text) {
  const row = rowWith(page, text);
  for (let i = 0; i < 20; ++i) {
    await settled(page);
    if (await row.count()) break;
    await answered(page).locator('[data-kind="table"]').last().evaluate((t) => { t.scrollTop += 250; });
    await page.waitForTimeout(150);
  }
  await row.click();
}

async function openSettings(page, device) {
  if (device === 'tablet') {
    await byLabel(page, 'Settings').click();
  } else {
    await byLabel(page, 'Menu').click();
    await byText(page, 'Settings').click();
  }
  await byText(page, 'Password Protection').waitFor();
}

async function comesBack({ page, device, documents, started }) {
  const app = started(await launchApp(documents, device, { clock: '2026-03-14 10:00:00' }));
  const tabs = page.context();
  await page.goto(app.url);
  await waitForNewLedger(page, documents);
  await welcomeAnswered(page, device);
  await answers(page, device);

  await page.reload();
  await answers(page, device, { again: true });
  await screenshot(page, `page-return-${device}-reloaded`);

  // A second tab shows the screen too; closing it leaves the first one showing and answering.
  const second = await newDevicePage({ context: tabs }, device);
  await second.goto(app.url);
  await answers(second, device, { again: true });
  await second.close();
  await page.bringToFront();
  await answers(page, device, { again: true });

  // The last tab closed and a new one opened on the address.
  await page.close();
  const again = await newDevicePage({ context: tabs }, device);
  await again.goto(app.url);
  await answers(again, device, { again: true });
  await screenshot(again, `page-return-${device}-reopened`);

  // The full reset's restart prompt: the app runs again in the same process, at the same address,
  // and the tab reconnects by itself to the new ledger's home screen. The days the test let pass
  // stay passed.
  await app.setClock('2026-04-20 10:00:00');
  await openSettings(again, device);
  await tapRow(again, 'Full Reset');
  await panelButton(again, 'Yes').click();
  await byText(again, 'Brivane fully reset!').waitFor();
  await panelButton(again, 'OK').click();
  await gone(byText(again, 'Brivane fully reset!'));
  await waitForNewLedger(again, documents);
  await welcomeAnswered(again, device);
  await answers(again, device);
  assert.equal(again.url(), app.url, 'the tab stayed on its address');
  assert.ok(await again.locator('#stale').isHidden(), 'the tab is not taken for one of an earlier run');
  assert.equal(app.child.exitCode, null, 'the app restarted in its own process');
  assert.equal((await app.driver({ do: 'clock' })).now.slice(0, 10), '2026-04-20', 'the clock ran on from where it stood');
  const printed = app.log().match(/http:\/\/127\.0\.0\.1:\d+\/\S*/g);
  assert.deepEqual([...new Set(printed)], [app.url], 'both runs printed the one address');
  assert.equal(printed.length, 2, 'the app ran twice');
  await screenshot(again, `page-return-${device}-restarted`);
  return again;
}

const browser = await launchBrowser(playwright);
const passed = await eachDevice(browser, ['phone', 'tablet'], 'page-return', async (run) => {
  const page = await comesBack(run);
  await page.close();
});
await browser.close();
process.exit(passed ? 0 : 1);
