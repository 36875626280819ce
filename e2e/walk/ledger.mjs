// The ledger a walk starts on: seeded through the app's own write operations (the test driver),
// with accounts in two currencies, split, spread and foreign-currency expenses, incomes, transfers,
// bills and recurring entries; and the app's clock as the walk reads it.
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';

import { brivane, journeyTimeout, launchApp, ledgerReady, sqlOn } from '../lib/app.mjs';

// The day the walks happen on; the clock runs on from there.
export const WALK_CLOCK = '2026-03-14 10:00:00';

const SEED = [
  ['account', { name: 'Compte courant', type: 'Checking', amount: '2500', date: '2026-01-01' }],
  ['account', { name: 'Sparkonto', type: 'Savings', amount: '1000', date: '2026-01-01', currency: 'EUR' }],
  ['account', { name: 'Visa 💳', type: 'Credit Card', amount: '0', date: '2026-01-01' }],
  ['payee', { name: 'Boulangerie Étoile', phoneNumber: '01 23 45 67 89' }],
  ['payee', { name: 'Stadtwerke München' }],
  ['payee', { name: 'スーパー山田' }],
  ['payee', { name: 'مخبز الأمل' }],
  ['category', { name: 'Maison 🏠', icon: 'Home.png' }],
  ['subcategory', { category: 'Maison 🏠', name: 'Loyer', icon: 'Home.png' }],
  ['subcategory', { category: 'Maison 🏠', name: 'Électricité', icon: 'Home.png' }],
  ['category', { name: 'Essen', icon: 'Cart.png' }],
  ['subcategory', { category: 'Essen', name: 'Lebensmittel', icon: 'Cart.png' }],
  ['subcategory', { category: 'Essen', name: '外食', icon: 'Cart.png' }],
  ['expense', { subcategory: 'Loyer', amount: '850', date: '2026-03-01', notes: 'Loyer de mars', from: 'Compte courant' }],
  ['expense', { subcategory: 'Lebensmittel', amount: '42.37', date: '2026-03-10', notes: 'Wocheneinkauf',
    from: 'Visa 💳', payee: 'Stadtwerke München' }],
  ['expense', { subcategory: '外食', amount: '18.5', date: '2026-03-12', notes: 'ラーメン 🍜', from: 'Compte courant',
    payee: 'スーパー山田' }],
  ['expense', { subcategory: 'Électricité', amount: '64', date: '2026-02-20', notes: 'février', from: 'Compte courant' }],
  ['expense', { subcategory: 'Lebensmittel', amount: '30', currency: 'EUR', currencyAmount: '27.27', date: '2026-03-05',
    notes: 'Markt', from: 'Sparkonto' }],
  ['expense', { subcategory: 'Loyer', amount: '1200', date: '2026-03-02', notes: 'Caution', periods: 3,
    from: 'Compte courant' }],
  ['splitExpense', { date: '2026-03-08', notes: 'Einkauf geteilt', from: 'Visa 💳',
    lines: [{ subcategory: 'Lebensmittel', amount: '25' }, { subcategory: 'Électricité', amount: '15' }] }],
  ['income', { name: 'Salaire', amount: '3100', date: '2026-03-01', account: 'Compte courant', notes: 'mars' }],
  ['income', { name: 'راتب إضافي', amount: '250', date: '2026-02-15', account: 'Compte courant' }],
  ['income', { name: 'Zinsen', amount: '5.5', currency: 'EUR', currencyAmount: '5', date: '2026-03-03',
    account: 'Sparkonto' }],
  ['transfer', { from: 'Compte courant', to: 'Sparkonto', amount: '100', currency: 'USD', currencyAmount: '110',
    date: '2026-03-04', notes: 'Épargne' }],
  ['transfer', { from: 'Compte courant', to: 'Visa 💳', amount: '200', date: '2026-03-11', notes: 'Remboursement' }],
  ['bill', { type: 0, payee: 'Stadtwerke München', amount: '75', date: '2026-03-20', category: 'Maison 🏠',
    subcategory: 'Électricité', notes: 'Strom' }],
  ['bill', { type: 0, payee: 'Boulangerie Étoile', amount: '12.4', date: '2026-03-09', category: 'Essen',
    subcategory: 'Lebensmittel' }],
  ['bill', { type: 1, account: 'Visa 💳', amount: '300', date: '2026-03-25', from: 'Compte courant' }],
  ['recurringIncome', { name: 'Salaire', amount: '3100', next: '2026-04-01', end: '2027-03-01', frequency: 4,
    account: 'Compte courant' }],
  ['recurringExpense', { subcategory: 'Loyer', amount: '850', next: '2026-04-01', end: '2027-03-01', frequency: 4,
    from: 'Compte courant' }],
  ['recurringTransfer', { name: 'Épargne', from: 'Compte courant', to: 'Sparkonto', amount: '100', next: '2026-04-01',
    end: '2027-03-01', frequency: 4 }],
  ['recurringBill', { type: 0, payee: 'Stadtwerke München', amount: '75', next: '2026-04-20', end: '2027-03-01',
    frequency: 4, category: 'Maison 🏠', subcategory: 'Électricité' }],
];

// A new ledger in `documents`, made by the app on a first start and filled through its write
// operations, with a euro rate stored and a budget on two subcategories.
export async function seedLedger(documents, device, env) {
  let app = await launchApp(documents, device, { clock: WALK_CLOCK, env });
  await ledgerReady(app);
  await app.stop();
  sqlOn(documents, "UPDATE Settings SET currency = 'USD'; UPDATE Currency SET exchangeRate = '1.1' WHERE code = 'EUR';");
  app = await launchApp(documents, device, { clock: WALK_CLOCK, env });
  for (const [kind, fields] of SEED) {
    const reply = await app.driver({ do: 'write', kind, op: 'add', fields });
    if (!reply.ok) throw new Error(`the seed's ${kind} ${JSON.stringify(fields)} failed: ${reply.error}`);
  }
  await app.stop();
}

// The app's local time now ("yyyy-MM-dd HH:mm:ss"), as its clock reads it: the ledger's sums are
// taken on the app's day, not the machine's.
export async function appNow(app) {
  const reply = await app.driver({ do: 'clock' });
  if (!reply.ok) throw new Error(`the app could not say its time: ${reply.error}`);
  return reply.now;
}

// The tests' program that backs a ledger up and restores it on both of the restore's paths
// (tests/tools/LedgerRoundTrip.cpp): BRIVANE_ROUND_TRIP_PROGRAM, else the one built beside the app.
const roundTrip = process.env.BRIVANE_ROUND_TRIP_PROGRAM
  || (brivane && path.join(path.dirname(brivane), 'tests', 'ledger_round_trip'));

// Fails without that program: every walk ends with its ledger's round trip.
export function requireRoundTrip() {
  if (!roundTrip || !existsSync(roundTrip)) {
    console.error(`no ledger_round_trip at ${roundTrip}: build it (scripts/build.sh) or name it in BRIVANE_ROUND_TRIP_PROGRAM`);
    process.exit(1);
  }
}

// With the app stopped: whether the ledger in `documents` comes back row for row from a backup of
// it, taken as its file and carried row by row. Answers null, or what came back otherwise.
export function roundTripProblem(documents) {
  const run = spawnSync(roundTrip, [documents], { encoding: 'utf8', timeout: journeyTimeout() });
  if (run.status === 0) return null;
  if (run.status === 1) {
    return `the ledger does not come back whole from a backup of it:\n${run.stdout.trim().replace(/^/gm, '  ')}`;
  }
  return `the ledger's backup could not be tried (ledger_round_trip ended with ${run.status ?? run.signal}): `
    + `${(run.stderr || run.error?.message || '').trim()}`;
}
