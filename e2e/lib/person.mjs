// How a person uses the app in the browser tests: reaching screens from the home screen, the side
// menu (phones) or the home screen's rows and bar buttons (tablets); typing with the keyboard into
// fields reached by a tap or by Tab; the amount pad; pickers; and a journey run on each device kind
// with its own Documents folder, clock and screenshots.
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, rmSync } from 'node:fs';
import path from 'node:path';

import { documentsFolder, journeyTimeout, launchApp, ledgerReady, offline, ranAgain, removeDocuments, runsOf, sqlOn } from './app.mjs';
import {
  answered, artifacts, backButton, barButton, byLabel, byOutlet, byText, gone, launchBrowser, navbarWith,
  newDevicePage, onComputer, panelButton, rowWith, screenshot, settled,
} from './browser.mjs';

export const isTablet = (device) => device === 'tablet';

// Locators by what a person sees now (browser.mjs: none matches while the app's answer to the last
// tap or key is on its way; of several, the topmost).
export const navbar = navbarWith;
export const row = rowWith;
export const button = (scope, text) => answered(scope).locator('[data-kind="button"], [data-kind="baritem"]', { hasText: text }).last();
export const bar = barButton;
export const alertButton = panelButton;
export const field = byOutlet;
export const labelled = byLabel;
export const exactText = byText;
export const popover = (page) => answered(page).locator('[data-kind="popover"]').last();

// Where a chooser's rows are: the popover shown last, or the page when none is.
async function chooserScope(page) {
  await settled(page);
  return (await popover(page).count()) ? popover(page) : page;
}

export async function choose(page, text) {
  await row(await chooserScope(page), text).click();
}

// Waits until the field drawn for `outlet` shows `text` (its value, or its text).
export const fieldShows = (page, outlet, text) => page.waitForFunction(({ o, x }) => {
  if (document.getElementById('screen').hasAttribute('data-answering')) return false;
  const el = [...document.querySelectorAll(`[data-outlet="${o}"]`)].pop();
  return el && (el.value !== undefined ? el.value : el.textContent).trim() === x;
}, { o: outlet, x: text });

// Waits until some row shows every one of `texts`.
export const rowShows = (page, texts) => page.waitForFunction((t) => !document.getElementById('screen').hasAttribute('data-answering')
  && [...document.querySelectorAll('[data-kind="cell"]')].some((c) => t.every((x) => c.textContent.includes(x))), texts);

// Waits until some row shows every one of `texts` as the whole text of one of its views: "80,00 €"
// does not show as "80", nor "$1,280.00" as "$280.00". Spaces match any space ("80,00 €" is written
// with a no-break space).
export const rowShowsExactly = (page, texts) => page.waitForFunction((t) => {
  const plain = (text) => text.replace(/\s+/g, ' ').trim();
  return !document.getElementById('screen').hasAttribute('data-answering')
    && [...document.querySelectorAll('[data-kind="cell"]')].some((c) => {
      const shown = new Set([...c.querySelectorAll('[data-id]')].map((v) => plain(v.textContent)));
      return t.every((x) => shown.has(plain(x)));
    });
}, texts);

// Back on the navigation bar.
export async function back(page) {
  await backButton(page).click();
}

// The home screen, as a person gets back to it: Back until it shows (phones); on tablets the home
// screen stays beside the detail, and an open popover is closed by a tap outside it.
export async function goHome(page, device) {
  if (isTablet(device)) {
    await settled(page);
    if (await popover(page).count()) await tapOutside(page);
    return;
  }
  const home = navbar(page, 'Brivane');
  for (let i = 0; i < 12; ++i) {
    await settled(page);
    if (await home.isVisible()) return;
    if (await backButton(page).count()) {
      await backButton(page).click();
    } else if (await bar(page, 'Cancel').count()) {
      await bar(page, 'Cancel').click();
    } else if (await labelled(page, 'Menu').isVisible()) {
      // A screen the menu opened: the menu's Dashboard.
      await labelled(page, 'Menu').click();
      await exactText(page, 'Dashboard').click();
    }
  }
  await home.waitFor();
}

// A tap outside an open popover, on a spot of the screen it does not cover (nor the bar it was
// opened from, which takes the tap itself): the popover closes.
export async function tapOutside(page) {
  // An alert answered a moment ago may still be drawn; the tap is for the screen under it.
  await gone(answered(page).locator('[data-kind="alertpanel"]'));
  const screen = await page.locator('#screen').boundingBox();
  // The popover may have gone meanwhile (a screen drawn anew after the app ran again): nothing to close.
  if (!(await popover(page).count())) return;
  const panel = await popover(page).locator(':scope > [data-id]').last().boundingBox();
  const spots = [[0.85, 0.45], [0.15, 0.45], [0.5, 0.12], [0.85, 0.25], [0.15, 0.25]];
  for (const [fx, fy] of spots) {
    const x = screen.x + screen.width * fx;
    const y = screen.y + screen.height * fy;
    if (x >= panel.x && x <= panel.x + panel.width && y >= panel.y && y <= panel.y + panel.height) continue;
    await page.mouse.click(x, y);
    break;
  }
  await gone(popover(page));
}

// A screen of the home screen: a tile on phones, a row on tablets (Expenses, Bills, Income,
// Budget, Accounts, Payees, Search; tablets also Reports); then waits for its title (by default
// the month's for the monthly lists, else the name).
const MONTHLY = new Set(['Expenses', 'Bills', 'Income']);
export async function openFromHome(page, device, name, title) {
  await goHome(page, device);
  const expected = title || (MONTHLY.has(name) ? /[A-Z][a-z]{2} \d{4}/ : name === 'Reports' ? 'Lookback' : name);
  if (!isTablet(device)) {
    await labelled(page, name).click();
    await navbar(page, expected).waitFor();
    return;
  }
  // The detail's own bar: a new one, not the bar of the screen it replaces (when the page shows no
  // bar yet, any bar is new).
  const before = await page.locator('[data-kind="navbar"]').evaluateAll((bars) => bars.map((b) => b.dataset.id));
  await homeRow(page, name).click();
  let bar = page.locator('[data-kind="navbar"]', { hasText: expected });
  if (before.length) bar = bar.and(page.locator(before.map((id) => `:not([data-id="${id}"])`).join('')));
  await bar.last().waitFor();
}

// A row of the tablet's home screen by its caption.
const homeRow = (page, name) => answered(page).locator('[data-kind="cell"]')
  .filter({ has: page.locator('[data-kind="label"]', { hasText: new RegExp(`^${name}$`) }) }).first();

// A screen of the side menu (phones) or of the home screen's bar buttons and rows (tablets):
// "Quick Summary", "Trend & Lookback", "Forecast", "PDF/CSV Reports", "Settings", "Help".
const TABLET_PLACES = { 'Quick Summary': ['bar', 'Quick Summary'], Forecast: ['bar', 'Forecast'],
  Settings: ['bar', 'Settings'], Help: ['bar', 'Help'], 'Trend & Lookback': ['row', 'Reports'] };
export async function openFromMenu(page, device, name) {
  if (isTablet(device)) {
    await goHome(page, device);
    const [how, what] = TABLET_PLACES[name] || ['row', name];
    if (how === 'bar') await labelled(page, what).click();
    else await homeRow(page, what).click();
    return;
  }
  await goHome(page, device);
  await labelled(page, 'Menu').click();
  await exactText(page, name).click();
}

// A new ledger greets a tablet with a welcome once it is complete, a moment after its home screen
// shows; a phone it does not greet. Answers the welcome on a tablet, waiting for it as for any step.
export async function welcomeAnswered(page, device) {
  if (!isTablet(device)) return;
  const welcome = answered(page).locator('[data-kind="alert"]', { hasText: 'Welcome to Brivane!' });
  await welcome.waitFor();
  await alertButton(page, 'OK').click();
  await gone(welcome);
}

// A ledger to enter an expense in, on an English device in dollars: the subcategory Vet of a
// category Pets, and a cash account Wallet holding $100 since December 1, 2026.
export const WALLET_LEDGER = `
  UPDATE Settings SET currency = 'USD', locale = 'en_US', monthlyCycleStart = 1;
  INSERT INTO Category (name, icon, deleteOK, seqNum) VALUES ('Pets', 'Cart.png', 'Y', -2);
  INSERT INTO SubCategory (catKey, name, icon, deleteOK, seqNum, expenseType)
    VALUES ((SELECT max(key) FROM Category), 'Vet', 'Cart.png', 'Y', 0, 1);
  INSERT INTO Account (name, accountType, balance, balanceDate, includeAccount, deleteOK, seqNum)
    VALUES ('Wallet', 'Cash', 100, '2026-12-01', 'Y', 'Y', 0);`;

// A new expense from the Wallet account (WALLET_LEDGER's) of the Accounts screen: its "Add Expense".
export async function newExpenseFromWallet(page, device) {
  await goHome(page, device);
  if (isTablet(device)) await exactText(page, 'Accounts').click();
  else await labelled(page, 'Accounts').click();
  await row(page, 'Wallet').click();
  await answered(page).locator('[data-outlet="addExpenseButton"]').last().click();
  await navbar(page, 'Add Expense').waitFor();
}

// Types `text` into the field drawn for `outlet`, reached by a tap (the default) or by Tab from the
// field that has the keyboard (`{ tab: true }`); the field's old text is selected and replaced.
export async function typeInto(page, outlet, text, { tab = false } = {}) {
  const target = field(page, outlet);
  if (tab) {
    for (let i = 0; i < 12; ++i) {
      if (await target.evaluate((el) => el === document.activeElement)) break;
      await page.keyboard.press('Tab');
    }
    if (!(await target.evaluate((el) => el === document.activeElement))) throw new Error(`Tab never reached ${outlet}`);
  } else {
    await target.click();
  }
  await page.keyboard.press('Control+A');
  if (text === '') await page.keyboard.press('Backspace');
  else await page.keyboard.type(text);
}

// The Password Lock form set on or off as a person fills it: the switch, then (on) the password
// twice, the address it is mailed to and no delay, each field after the first reached by Tab.
export async function fillPasswordLock(page, on, password) {
  const onOff = field(page, 'onOff');
  if ((await onOff.getAttribute('class')).split(/\s+/).includes('on') !== on) await onOff.click();
  if (!on) return;
  await typeInto(page, 'password', password);
  await typeInto(page, 'confirmPassword', password, { tab: true });
  await typeInto(page, 'passwordEmail', 'ana@example.org', { tab: true });
  await field(page, 'delayControl').locator('div', { hasText: /^0$/ }).click();
}

// The restore the device asks about, confirmed: it says the ledger was restored (`restored` runs
// then), its OK runs the app again in its own process, and the tab finds the home screen by itself.
export async function restoreConfirmed(page, app, { restored = async () => {} } = {}) {
  await alertButton(page, 'Restore').click();
  await alertButton(page, 'OK').waitFor();
  await restored();
  const runs = runsOf(app);
  await alertButton(page, 'OK').click();
  await ranAgain(app, runs);
  await navbar(page, 'Brivane').waitFor();
}

// The amount pad: its digits by their names, then Save.
const DIGITS = ['zero', 'one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine'];
export async function padEnters(page, amount, { opener = 'Enter amount' } = {}) {
  if (opener) await labelled(page, opener).click();
  await field(page, 'displayField').waitFor();
  await labelled(page, 'All Clear').click();
  for (const ch of amount) {
    if (ch === '.') await field(page, 'dot').click();
    else await field(page, DIGITS[Number(ch)]).click();
  }
  await bar(page, 'Save').click();
  await gone(field(page, 'displayField'));
}

// Waits until what `locator` finds stands still: the same place in two frames drawn one after the
// other (a list sliding into place is not yet there to be tapped).
export async function standsStill(locator) {
  await locator.waitFor();
  const handle = await locator.elementHandle();
  await handle.evaluate((el) => new Promise((resolve) => {
    let last = '';
    const look = () => {
      const r = el.getBoundingClientRect();
      const now = `${r.x},${r.y},${r.width},${r.height}`;
      if (now === last) resolve();
      else { last = now; requestAnimationFrame(look); }
    };
    requestAnimationFrame(look);
  }));
}

// A tap the app may let pass at that moment, as a calendar does while it slides to its month: a
// person sees nothing happen and taps again. Taps (`tap`, a locator or a function that taps) until
// `shows` (a locator, or a function of a time-out that resolves once it shows) is there, at most
// `tries` times, each tap given `patience` ms; before tapping again it waits for the app's answer
// and looks once more, so a tap answered late never counts twice. The last tap waits as any step.
export async function tapUntil(page, tap, shows, { tries = 5, patience = 3000 } = {}) {
  const tapOnce = typeof tap === 'function' ? tap : () => tap.click();
  const showsWithin = typeof shows === 'function' ? shows : (timeout) => shows.waitFor({ timeout });
  const within = (timeout) => showsWithin(timeout).then(() => true, () => false);
  for (let i = 1; i < tries; ++i) {
    await tapOnce();
    if (await within(patience)) return;
    await settled(page);
    if (await within(500)) return;
    console.log(`the app let tap ${i} pass: tapped again`);
  }
  await tapOnce();
  await showsWithin(journeyTimeout());
}

// Waits until the home screen's bar stands aside of the screen's left edge, as the open menu puts
// it (or back at that edge): the state itself, measured against the screen, whenever the slide ends.
export const homeBarAside = (page, aside, { timeout } = {}) => page.waitForFunction((open) => {
  const screen = document.getElementById('screen').getBoundingClientRect();
  const offsets = [...document.querySelectorAll('[data-kind="navbar"]')].filter((b) => b.textContent.includes('Brivane'))
    .map((b) => b.getBoundingClientRect().x - screen.x);
  return offsets.length > 0 && (open ? offsets.some((x) => x > 100) : offsets.every((x) => Math.abs(x) < 1));
}, aside, timeout === undefined ? {} : { timeout });

// The category picker: a category, then its subcategory. A tap lands on a list that has come to
// rest: one that lands while the list still moves into place is lost.
export async function pickCategory(page, category, subCategory) {
  await labelled(page, 'Pick category').click();
  await standsStill(row(await chooserScope(page), category));
  await choose(page, category);
  await standsStill(row(await chooserScope(page), subCategory));
  await choose(page, subCategory);
}

export { journeyTimeout };

// The Wi-Fi Backup/Restore screen opened from Settings and its `button` tapped: the address with its
// code that the screen shows for a computer's browser.
const CODED = /http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{12}\//;
export async function wifiBackupAddress(page, device, button) {
  await openFromMenu(page, device, 'Settings');
  await exactText(page, 'Password Protection').waitFor();
  await exactText(page, 'Backup/Restore').click({ position: { x: 8, y: 8 } });
  await answered(page).locator('[data-kind="segmented"] > div', { hasText: 'WiFi' }).last().click();
  await exactText(page, button).click();
  const message = field(page, 'backupRestoreMessage').filter({ hasText: CODED });
  await message.waitFor();
  return (await message.textContent()).match(CODED)[0];
}

// A backup the app makes over Wi-Fi, downloaded by a computer's browser: its bytes.
export async function backupDownloaded(page, device, browser) {
  const address = await wifiBackupAddress(page, device, 'Backup App Data');
  let bytes;
  await onComputer(browser, async (computer) => {
    await computer.goto(address);
    const [download] = await Promise.all([computer.waitForEvent('download'), computer.locator('a[href="Brivane.data"]').click()]);
    bytes = readFileSync(await download.path());
  });
  assert.ok(bytes.length > 0, 'a backup came');
  return bytes;
}

// Waits until `condition()` (which may answer a promise) holds, looking again every tenth of a
// second; fails, saying `what`, only once the journey's bound has passed.
export async function waitUntil(condition, what) {
  for (const start = Date.now(); !(await condition());) {
    if (Date.now() - start > journeyTimeout()) throw new Error(`${what}: not within ${journeyTimeout() / 1000} s`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// Runs `flow({ page, device, documents, app, start, shot, sql })` once for each device kind, each
// with a new Documents folder and the app started on it at `clock` (local time in Paris). Options:
// `ledger` SQL run on the new ledger before the start (a first start makes it); `prepare(documents,
// device, { start })` for more; `env` for the app; `browserArgs` for Chromium. In the flow,
// `start(options)` starts the app again (after a stop), `current()` is the app last started,
// `shot(what)` keeps a screenshot named
// `${name}-${device}-${what}` among the artefacts, `sql(statements)` reads or writes the ledger.
// Answers whether every run passed.
export async function journey(playwright, name, devices, flow, { clock = '2026-03-14 10:00:00', env = {}, ledger,
  prepare, browserArgs = [] } = {}) {
  for (const old of readdirSync(artifacts).filter((f) => f.startsWith(`${name}-`))) rmSync(path.join(artifacts, old));
  const browser = await launchBrowser(playwright, { args: browserArgs });
  let passed = true;
  for (const device of devices) {
    const documents = documentsFolder(`brivane-${name}-${device}-`);
    const page = await newDevicePage(browser, device);
    page.setDefaultTimeout(journeyTimeout());
    const apps = [];
    const appEnv = { ...offline, TZ: 'Europe/Paris', ...env };
    const start = async (options = {}) => {
      const app = await launchApp(documents, device, { clock, env: appEnv, ...options });
      apps.push(app);
      await page.goto(app.url);
      return app;
    };
    const launch = (o = {}) => launchApp(documents, device, { clock, env: appEnv, ...o });
    try {
      if (ledger) {
        const first = await launch();
        await ledgerReady(first);
        await first.stop();
        sqlOn(documents, typeof ledger === 'function' ? ledger(device) : ledger);
      }
      if (prepare) await prepare(documents, device, { start: launch });
      const app = await start();
      await flow({ page, device, documents, app, start, browser, current: () => apps[apps.length - 1],
        sql: (s) => sqlOn(documents, s), shot: (what) => screenshot(page, `${name}-${device}-${what}`) });
      console.log(`ok ${device}`);
    } catch (err) {
      passed = false;
      console.error(`not ok ${device}: ${err.stack || err}`);
      await screenshot(page, `${name}-${device}-failed`).catch(() => {});
      for (const app of apps) console.error(app.log().split('\n').slice(-20).join('\n'));
    } finally {
      await page.close();
      for (const app of apps) await app.stop();
      removeDocuments(documents);
    }
  }
  await browser.close();
  return passed;
}

// A step that waits on a fault a colleague is mending: skipped, and said so, until `enabled`.
export async function waitsFor(fix, what, enabled, step) {
  if (!enabled) {
    console.log(`skipped (waits for the fix of ${fix}): ${what}`);
    return false;
  }
  await step();
  return true;
}
