// How long Add Expense's Save takes as a person sees it, in the real brivane drawn by headless
// Chromium, on each device kind, on a household's year of expenses: from the tap on Save to the
// screen after the save drawn and painted, when the drawing that answers the tap reached the page,
// and the last change of the page that follows the tap. Each device kind saves alone, and (with
// BRIVANE_SYNC_PROGRAM) as a member of a family on a relay on loopback, with a second member
// running beside it. Prints the median and the spread of each figure.
//
//   BRIVANE_PROGRAM=build/brivane BRIVANE_SYNC_PROGRAM=build/brivane-sync \
//     node bench/AddExpenseSaveBench.mjs [saves per device kind]
// or, with the build's programs: cmake --build build --target bench_AddExpenseSaveBench
// BRIVANE_BENCH_DEVICES=tablet,phone picks the device kinds; BRIVANE_BENCH_EACH=1 prints every save.
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';

import { documentsFolder, launchApp, ledgerReady, offline, removeDocuments, requireApp } from '../e2e/lib/app.mjs';
import { requireBrowser } from '../e2e/lib/browser.mjs';
import { relayProgram, startRelay } from '../e2e/lib/relay.mjs';
import {
  WALLET_LEDGER, bar, journey, navbar, openFromHome, padEnters, pickCategory,
} from '../e2e/lib/person.mjs';

const playwright = requireBrowser();
requireApp();
const saves = Number(process.argv[2] || 7);
// After the screen after the save is drawn, the page counts as still when nothing changes in it for
// this long.
const STILL_MS = 400;

// Arms the page to time the next tap: from the tap to the first drawing without Add Expense's bar
// that has seen the tap, painted (`shown`), and to the last change of the page before it stands
// still (`still`). Answers in the page's own clock, in milliseconds.
const armTiming = (page, stillMs) => page.evaluate((still) => {
  const screen = document.getElementById('screen');
  window.saveTiming = new Promise((resolve) => {
    let tapped = null;
    let shown = null;
    let last = null;
    let quiet = null;
    const addExpenseShown = () => [...screen.querySelectorAll('[data-kind="navbar"]')].some((b) => b.textContent.includes('Add Expense'));
    const painted = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    const finish = () => {
      observer.disconnect();
      const drawings = window.drawingsArrived.filter((d) => d.at >= tapped);
      const answered = drawings.filter((d) => d.at <= shown);
      resolve({ shown: shown - tapped, still: last - tapped, drawings: drawings.length,
        arrived: answered.length ? answered[answered.length - 1].at - tapped : 0,
        bytes: drawings.reduce((n, d) => n + d.bytes, 0) });
    };
    const changed = () => {
      if (tapped === null) return;
      last = performance.now();
      if (shown === null && !screen.hasAttribute('data-answering') && !addExpenseShown()) {
        shown = -1;
        painted().then(() => { shown = performance.now(); if (last < shown) last = shown; });
      }
      clearTimeout(quiet);
      if (shown !== null) quiet = setTimeout(() => { if (shown > 0) finish(); else changed(); }, still);
    };
    const observer = new MutationObserver(changed);
    observer.observe(screen, { subtree: true, childList: true, attributes: true, characterData: true });
    window.drawingsArrived = [];
    document.addEventListener('pointerdown', () => { if (tapped === null) tapped = performance.now(); }, { capture: true, once: true });
  });
}, stillMs);

// A household's year of expenses before the saves: about five a day, some sixty of them this month.
const HOUSEHOLD = `
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1800)
  INSERT INTO Expense (date, catKey, subCatKey, amount, notes, isDetailEntry, payFrom)
    SELECT date('2026-12-13', '-' || (i / 5) || ' days'), (SELECT max(key) FROM Category),
      (SELECT max(key) FROM SubCategory), 1 + i % 47, 'Day ' || i, 'Y', (SELECT max(key) FROM Account) FROM n;`;

// Notes when each drawing reaches the page, and its size, before the page draws it.
const noteDrawings = () => {
  const Original = window.EventSource;
  window.EventSource = function EventSource(...args) {
    const source = new Original(...args);
    source.addEventListener('message', (e) => {
      if (window.drawingsArrived) window.drawingsArrived.push({ at: performance.now(), bytes: e.data.length });
    });
    return source;
  };
  Object.assign(window.EventSource, { CONNECTING: 0, OPEN: 1, CLOSED: 2 });
};

// The processor time each of the app's threads has run, and the time it waited ready to run while
// other programs ran, in milliseconds, by thread (the kernel's scheduler statistics).
function threadTimes(pid) {
  const times = new Map();
  for (const task of readdirSync(`/proc/${pid}/task`)) {
    try {
      const [run, wait] = readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ').map(Number);
      times.set(task, { ran: run / 1e6, waited: wait / 1e6 });
    } catch {
      // a thread that ended meanwhile
    }
  }
  return times;
}

// What the app's threads ran and waited between two readings; a thread that started meanwhile counts
// whole, one that ended meanwhile is left out.
function timesBetween(before, after) {
  let ran = 0;
  let waited = 0;
  for (const [task, now] of after) {
    const then = before.get(task) || { ran: 0, waited: 0 };
    ran += now.ran - then.ran;
    waited += now.waited - then.waited;
  }
  return { ran, waited };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const spread = (xs) => `${Math.min(...xs).toFixed(0)}-${Math.max(...xs).toFixed(0)}`;
const devices = (process.env.BRIVANE_BENCH_DEVICES || 'phone,large-phone,tablet').split(',');
const CLOCK = '2026-12-14 10:00:00';

// Saves `saves` expenses on `device` after a first one, and answers the figures of each.
async function timedSaves(page, device, app) {
  await page.addInitScript(noteDrawings);
  await page.reload();
  await navbar(page, 'Brivane').waitFor();
  const figures = { shown: [], arrived: [], still: [], kb: [], ran: [], waited: [] };
  for (let i = 0; i <= saves; ++i) {
    await openFromHome(page, device, 'Expenses');
    await bar(page, '+').click();
    await navbar(page, 'Add Expense').waitFor();
    await pickCategory(page, 'Pets', 'Vet');
    await padEnters(page, String(10 + i));
    await armTiming(page, STILL_MS);
    const before = threadTimes(app.child.pid);
    await bar(page, 'Save').click();
    const t = await page.evaluate(() => window.saveTiming);
    Object.assign(t, timesBetween(before, threadTimes(app.child.pid)));
    // The first save warms the page and the app's caches; a person saves many times.
    if (i === 0) continue;
    figures.shown.push(t.shown);
    figures.arrived.push(t.arrived);
    figures.still.push(t.still);
    figures.kb.push(t.bytes / 1024);
    figures.ran.push(t.ran);
    figures.waited.push(t.waited);
    if (process.env.BRIVANE_BENCH_EACH) console.log(device, JSON.stringify(t));
  }
  return figures;
}

function report(how, device, { shown, arrived, still, kb, ran, waited }) {
  console.log(`${how.padEnd(7)} ${device.padEnd(12)} Save to the next screen drawn: median ${median(shown).toFixed(0)} ms `
    + `(${spread(shown)}), its drawing arrived at ${median(arrived).toFixed(0)} ms (${spread(arrived)}); `
    + `the page still after ${median(still).toFixed(0)} ms (${spread(still)}); `
    + `the app ran ${median(ran).toFixed(0)} ms (${spread(ran)}) and waited for a processor ${median(waited).toFixed(0)} ms `
    + `(${spread(waited)}); ${median(kb).toFixed(0)} KiB drawn; ${shown.length} saves`);
}

const results = [];
let passed = await journey(playwright, 'add-expense-save-alone', devices, async ({ page, device, app }) => {
  results.push(['alone', device, await timedSaves(page, device, app)]);
}, { ledger: `${WALLET_LEDGER}${HOUSEHOLD}`, clock: CLOCK });

if (relayProgram) {
  const relay = await startRelay();
  const members = [];
  try {
    // The device made the group; a phone joined it and runs beside it, taking its changes.
    const inAGroup = async (documents, device, { start }) => {
      const app = await start();
      const made = await app.driver({ do: 'createGroup', group: `Famille ${device}`, password: 'jardin-42',
        email: 'famille@example.org', device: 'Saving' });
      assert.ok(made.ok, made.error);
      await app.stop();
      const other = documentsFolder(`brivane-add-expense-save-member-${device}-`);
      const member = await launchApp(other, 'phone', { clock: CLOCK, env: { ...offline, ...relay.env, TZ: 'Europe/Paris' } });
      members.push({ member, other });
      await ledgerReady(member);
      const joined = await member.driver({ do: 'joinGroup', group: `Famille ${device}`, password: 'jardin-42', device: 'Beside' });
      assert.ok(joined.ok, joined.error);
    };
    passed = await journey(playwright, 'add-expense-save-family', devices, async ({ page, device, app }) => {
      results.push(['family', device, await timedSaves(page, device, app)]);
    }, { ledger: `${WALLET_LEDGER}${HOUSEHOLD}`, clock: CLOCK, env: relay.env, prepare: inAGroup }) && passed;
  } finally {
    for (const { member, other } of members) {
      await member.stop();
      removeDocuments(other);
    }
    await relay.stop();
  }
}

for (const r of results) report(...r);
process.exit(passed ? 0 : 1);
