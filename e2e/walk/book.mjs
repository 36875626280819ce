// The walker's own book: what the person put into the app, entry by entry, and the money that follows
// from it by the rules a person reads in the app's help, never by the app's own code. Entries are
// keyed by their origin ("<device>/<key there>" and the table), so that two devices of a family
// share one book. The book starts from the ledger the walk starts on (or a whole new ledger after a
// reset or a restore), takes each purposeful save with the values typed and chosen, and takes what a
// random step changed as the app stored it; balances, movements and home figures are then its own sums.
import { execFileSync } from 'node:child_process';
import path from 'node:path';

import { sqlcipher } from '../lib/app.mjs';

const SEP = '\x1f';
const END = '\x1e';
const num = (text) => (text === '' || text === undefined || text === null ? 0 : Number(text));
export const cents = (x) => Math.round(x * 100);

// The decimals a currency is shown with (yen none, dinars three).
export function decimalsOf(code) {
  try {
    return new Intl.NumberFormat('en', { style: 'currency', currency: code || 'USD' }).resolvedOptions().maximumFractionDigits;
  } catch {
    return 2;
  }
}

const origin = (table) => `ifnull(nullif((SELECT deviceId FROM DeviceInfo d WHERE d.key = ${table}.deviceIdKey), ''), '@') || '/' || ${table}.deviceKey`;
const accountOrigin = (column) => `(SELECT ${origin('a')} FROM Account a WHERE a.key = ${column})`;

// One read of everything the book is about, as rows of fields.
const LEDGER_SQL = `
  SELECT 'S', currency, includeFutureTrans, monthlyCycleStart FROM Settings;
  SELECT 'R', code, exchangeRate FROM Currency;
  SELECT 'A', ${origin('Account')}, key, name, balance, balanceDate, ifnull(currency, ''), includeAccount, deleteOK FROM Account;
  SELECT 'C', name, (SELECT count(*) FROM SubCategory s WHERE s.catKey = c.key AND ifnull(s.amount, 0) <> 0) FROM Category c;
  SELECT 'E', ${origin('Expense')}, key, date, ifnull((SELECT name FROM SubCategory s WHERE s.key = subCatKey), '')
    || char(29) || ifnull((SELECT name FROM Category c WHERE c.key = catKey), ''), amount,
    ifnull(currency, ''), ifnull(currencyAmount, ''), ifnull(${accountOrigin('payFrom')}, ''), isDetailEntry, ifnull(masterKey, -1),
    ifnull(notes, '') FROM Expense;
  SELECT 'I', ${origin('Income')}, key, date, amount, ifnull(currency, ''), ifnull(currencyAmount, ''),
    ifnull(${accountOrigin('addIncomeTo')}, ''), ifnull(name, ''), ifnull(notes, '') FROM Income;
  SELECT 'T', ${origin('Transfer')}, key, transferDate, ifnull(${accountOrigin('fromAccount')}, ''), ifnull(${accountOrigin('toAccount')}, ''),
    amount, ifnull(currencyAmount, ''), ifnull(notes, '') FROM Transfer;
  SELECT 'B', ${origin('Bill')}, key, dueDate, amount, ifnull(currency, ''), ifnull(currencyAmount, ''), paid FROM Bill;
  SELECT 'M', ${accountOrigin('accountKey')}, transType, transKey, transAmount, transDate FROM AccountTrans
    WHERE transType BETWEEN 1 AND 4;`;

// The ledger of a Documents folder as the book reads it. `self`: this device's identifier, which
// stands for its own rows (stored without one).
export function readLedger(documents, self) {
  const out = execFileSync(sqlcipher, ['-separator', SEP, '-newline', END, path.join(documents, 'brivane.db'), LEDGER_SQL],
    { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  const fix = (o) => (o && o.startsWith('@/') ? `${self}/${o.slice(2)}` : o);
  const ledger = { accounts: new Map(), entries: new Map(), bills: new Map(), movements: [], rates: {}, settings: {},
    budgeted: new Map() };
  const expenses = [];
  for (const line of out.split(END)) {
    const f = line.replace(/^\n/, '').split(SEP);
    switch (f[0]) {
      case 'S': ledger.settings = { home: f[1] || 'USD', future: f[2] === 'Y', cycleStart: num(f[3]) || 1 }; break;
      case 'R': ledger.rates[f[1]] = num(f[2]); break;
      case 'C': ledger.budgeted.set(f[1], Number(f[2]) > 0); break;
      case 'A': ledger.accounts.set(fix(f[1]), { key: Number(f[2]), name: f[3], opening: num(f[4]), date: f[5], currency: f[6],
        counts: f[7] === 'Y' && f[8] === 'Y' }); break;
      case 'E': expenses.push({ origin: fix(f[1]), key: Number(f[2]), date: f[3], sub: f[4].split('\x1d')[0],
        cat: f[4].split('\x1d')[1], amount: num(f[5]), currency: f[6],
        currencyAmount: f[7], account: fix(f[8]), detail: f[9] === 'Y', master: Number(f[10]), notes: f[11] }); break;
      case 'I': ledger.entries.set(`I:${fix(f[1])}`, { table: 'Income', key: Number(f[2]), date: f[3], amount: num(f[4]),
        currency: f[5], currencyAmount: f[6], account: fix(f[7]), name: f[8], notes: f[9] }); break;
      case 'T': ledger.entries.set(`T:${fix(f[1])}`, { table: 'Transfer', key: Number(f[2]), date: f[3], from: fix(f[4]),
        to: fix(f[5]), amount: num(f[6]), currencyAmount: f[7], notes: f[8] }); break;
      case 'B': ledger.bills.set(fix(f[1]), { key: Number(f[2]), due: f[3], amount: num(f[4]), currency: f[5],
        currencyAmount: f[6], paid: f[7] === 'Y' }); break;
      case 'M': ledger.movements.push({ account: fix(f[1]), type: Number(f[2]), key: Number(f[3]), amount: num(f[4]), date: f[5] });
        break;
      default: break;
    }
  }
  // An expense is its single row or master with its parts.
  const byKey = new Map(expenses.map((e) => [e.key, e]));
  for (const e of expenses) {
    if (e.master > 0 && byKey.has(e.master)) continue;
    const parts = expenses.filter((p) => p.master === e.key && p.master > 0);
    ledger.entries.set(`E:${e.origin}`, { table: 'Expense', ...e, parts: parts.map(({ date, sub, cat, amount }) => ({ date, sub, cat, amount })) });
  }
  return ledger;
}

// What an entry as stored means in the book: its movements (account, +1 in / -1 out, amount in the
// account's currency, date) and its home-currency details for the home totals. A movement is in the
// account's currency: the entry's own amount when it is in that currency, else its home amount.
export function meaningOf(entry, ledger) {
  const home = ledger.settings.home;
  const inAccount = (account, currency, currencyAmount, amount) => {
    const a = ledger.accounts.get(account);
    const accountCurrency = (a && a.currency) || home;
    return (currency || home) === accountCurrency && currencyAmount !== '' ? num(currencyAmount) : amount;
  };
  if (entry.table === 'Expense') {
    const details = entry.parts.length ? entry.parts
      : (entry.detail ? [{ date: entry.date, sub: entry.sub, cat: entry.cat, amount: entry.amount }] : []);
    const partsSum = entry.parts.reduce((s, p) => s + p.amount, 0);
    // A part changed or deleted on its own moves the master's movement to the parts' sum.
    const moved = entry.parts.length && cents(partsSum) !== cents(entry.amount) ? partsSum
      : inAccount(entry.account, entry.currency, entry.currencyAmount, entry.amount);
    return { movements: entry.account ? [{ account: entry.account, sign: -1, amount: moved, date: entry.date, type: 1 }] : [],
      expenses: details.map((d) => ({ date: d.date, amount: d.amount, sub: d.sub, cat: d.cat })), income: [] };
  }
  if (entry.table === 'Income') {
    return { movements: entry.account ? [{ account: entry.account, sign: 1, type: 2, date: entry.date,
      amount: inAccount(entry.account, entry.currency, entry.currencyAmount, entry.amount) }] : [],
    expenses: [], income: [{ date: entry.date, amount: entry.amount }] };
  }
  const out = entry.currencyAmount !== '' ? num(entry.currencyAmount) : entry.amount;
  const movements = [];
  if (entry.from) movements.push({ account: entry.from, sign: -1, type: 3, amount: out, date: entry.date });
  if (entry.to) movements.push({ account: entry.to, sign: 1, type: 4, amount: entry.amount, date: entry.date });
  return { movements, expenses: [], income: [] };
}

// The fields of an entry that say what a person put in, for telling a changed entry from the book's.
const said = (e) => JSON.stringify(e, (k, v) => (k === 'key' ? undefined : v));

// Settings, exchange rates and the accounts that count are a device's own (a family shares none):
// the figures take those of the device they are compared on (`settings`, with its `rates` and
// `accounts`), else those the book last read.
export class Book {
  // A book that starts from the ledger as it stands.
  constructor(ledger) {
    this.settings = ledger.settings;
    this.rates = ledger.rates;
    this.accounts = new Map(ledger.accounts);
    this.bills = new Map(ledger.bills);
    this.budgeted = ledger.budgeted;
    this.entries = new Map();
    for (const [id, e] of ledger.entries) this.entries.set(id, { stored: said(e), entry: e, ...meaningOf(e, ledger) });
  }

  // The entries whose stored rows differ from the book's (new, changed or gone): ids.
  changedIn(ledger) {
    const ids = new Set();
    for (const [id, e] of ledger.entries) if (!this.entries.has(id) || this.entries.get(id).stored !== said(e)) ids.add(id);
    for (const id of this.entries.keys()) if (!ledger.entries.has(id)) ids.add(id);
    return [...ids];
  }

  // Takes the entries `ids` (and the accounts, bills, settings and rates) as the ledger stores them:
  // what a random step did is what the person did.
  adopt(ledger, ids) {
    this.settings = ledger.settings;
    this.rates = ledger.rates;
    this.accounts = new Map(ledger.accounts);
    this.bills = new Map(ledger.bills);
    this.budgeted = ledger.budgeted;
    for (const id of ids) {
      const e = ledger.entries.get(id);
      if (e) this.entries.set(id, { stored: said(e), entry: e, ...meaningOf(e, ledger) });
      else this.entries.delete(id);
    }
  }

  // Records an entry the person made with purpose: the stored row, and the meaning of what was typed.
  record(id, storedEntry, meaning) {
    this.entries.set(id, { stored: said(storedEntry), entry: storedEntry, ...meaning });
  }

  // Each account's balance from the book: its opening balance and the movements of its entries from
  // the balance date on, up to `today` unless future entries count (a device's own setting).
  balances(today, settings = this.settings) {
    const out = new Map();
    for (const [o, a] of this.accounts) out.set(o, a.opening);
    for (const { movements } of this.entries.values()) {
      for (const m of movements) {
        const a = this.accounts.get(m.account);
        if (!a || !a.date || m.date < a.date.slice(0, 10)) continue;
        if (!settings.future && m.date > today) continue;
        out.set(m.account, out.get(m.account) + m.sign * m.amount);
      }
    }
    return out;
  }

  rate(code, settings = this.settings) {
    const c = code || settings.home;
    const rates = settings.rates || this.rates;
    return c === settings.home || !rates[c] ? 1 : rates[c];
  }

  // Whether a date ("yyyy-MM-dd") lies in the monthly cycle of `today`: from the cycle's start day
  // of this month (of the last, before that day) for one month.
  inCycle(today, settings = this.settings) {
    const [y, m, d] = today.split('-').map(Number);
    const start = settings.cycleStart;
    const first = new Date(Date.UTC(y, m - 1 - (d < start ? 1 : 0), start));
    const last = new Date(Date.UTC(first.getUTCFullYear(), first.getUTCMonth() + 1, first.getUTCDate() - 1));
    const day = (t) => t.toISOString().slice(0, 10);
    return (date) => date >= day(first) && date <= day(last);
  }

  // What each category spent in the monthly cycle of `today`, by the book.
  spentByCategory(today, settings = this.settings) {
    const inCycle = this.inCycle(today, settings);
    const spent = new Map();
    for (const e of this.entries.values()) {
      for (const x of e.expenses) if (inCycle(x.date)) spent.set(x.cat, (spent.get(x.cat) || 0) + x.amount);
    }
    return spent;
  }

  // The home figures from the book for the day `today` ("yyyy-MM-dd"): the expenses and income of
  // the monthly cycle, the bills due this calendar month, and the accounts that count.
  homeFigures(today, settings = this.settings) {
    const inCycle = this.inCycle(today, settings);
    const month = today.slice(0, 7);
    let expenses = 0;
    let income = 0;
    for (const e of this.entries.values()) {
      for (const x of e.expenses) if (inCycle(x.date)) expenses += x.amount;
      for (const x of e.income) if (inCycle(x.date)) income += x.amount;
    }
    let bills = 0;
    for (const b of this.bills.values()) {
      if (b.due.slice(0, 7) !== month) continue;
      bills += (b.currencyAmount !== '' ? num(b.currencyAmount) : b.amount) * this.rate(b.currency, settings);
    }
    let accounts = 0;
    const balances = this.balances(today, settings);
    // Whether an account counts is the device's own choice too (its options make it inactive).
    const own = settings.accounts || this.accounts;
    for (const [o, a] of this.accounts) {
      if ((own.get(o) || a).counts) accounts += this.rate(a.currency, settings) * balances.get(o);
    }
    return { expenses, income, bills, accounts };
  }

  // Where the stored movements differ from the book's: sentences.
  movementProblems(ledger) {
    const problems = [];
    const stored = new Map();
    const keyOf = new Map();
    for (const [id, e] of ledger.entries) keyOf.set(`${e.table}:${e.key}`, id);
    const tableOf = { 1: 'Expense', 2: 'Income', 3: 'Transfer', 4: 'Transfer' };
    for (const m of ledger.movements) {
      const id = keyOf.get(`${tableOf[m.type]}:${m.key}`) || `${tableOf[m.type]} key ${m.key}`;
      if (!stored.has(id)) stored.set(id, []);
      stored.get(id).push(m);
    }
    const name = (o) => (this.accounts.get(o) || { name: o }).name;
    const show = (list) => list.map((m) => `${m.type === 1 || m.type === 3 ? '-' : '+'}${m.amount.toFixed(2)} on ${name(m.account)} `
      + `${m.date}`).sort().join(', ') || 'nothing';
    for (const [id, { movements }] of this.entries) {
      const want = movements.map((m) => ({ ...m, amount: m.amount }));
      const got = stored.get(id) || [];
      stored.delete(id);
      const same = want.length === got.length && want.every((w) => got.some((g) => g.type === w.type && g.account === w.account
        && cents(g.amount) === cents(w.amount) && g.date === w.date));
      if (!same) problems.push(`${describe(this.entries.get(id).entry, name)} should move ${show(want)}; the ledger moved ${show(got)}`);
    }
    for (const [id, got] of stored) problems.push(`movements ${show(got)} belong to no entry of the book (${id})`);
    return problems;
  }
}

// An entry in a person's words.
export function describe(e, name = (o) => o) {
  if (e.table === 'Expense') return `the expense of ${e.amount} on ${e.date} (${e.sub}${e.parts.length ? `, ${e.parts.length} parts` : ''}) from ${name(e.account) || 'no account'}`;
  if (e.table === 'Income') return `the income "${e.name}" of ${e.amount} on ${e.date} into ${name(e.account) || 'no account'}`;
  return `the transfer of ${e.amount} on ${e.date} from ${name(e.from)} to ${name(e.to)}`;
}
