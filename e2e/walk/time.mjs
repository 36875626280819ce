// Time in the walk: the person lets days pass (the walker moves the app's clock, its test clock,
// forward across the next cycle's start day), and the book says what the app owes on the way: the
// entries and bills of every recurring schedule due by then, on the schedule's dates with its
// amounts, each once, and every budget period that ended closed, its roll-over and what remains
// carried on by the budget formulas. The book's arithmetic here is its own, from the recurring rows
// and budgets as the person entered them, never the app's code.
import { cents, describe, meaningOf } from './book.mjs';
import { Errand } from './person.mjs';

// ---- Days ----

const DAY_MS = 86400000;
const asDate = (text) => new Date(`${text.slice(0, 10)}T00:00:00Z`);
const dayText = (d) => d.toISOString().slice(0, 10);
export const plusDays = (text, n) => dayText(new Date(asDate(text).getTime() + n * DAY_MS));
const lastDayOf = (y, m) => new Date(Date.UTC(y, m + 1, 0)).getUTCDate();

// The day `months` months after `text`, on the same day of the month or the month's last day.
export function plusMonths(text, months, day = Number(text.slice(8, 10))) {
  const d = asDate(text);
  const m = d.getUTCMonth() + months;
  const y = d.getUTCFullYear() + Math.floor(m / 12);
  const month = ((m % 12) + 12) % 12;
  return dayText(new Date(Date.UTC(y, month, Math.min(day, lastDayOf(y, month)))));
}

// The step of each frequency (and budget cycle) code: months or days.
const STEPS = [{ months: 1 }, { months: 2 }, { months: 3 }, { months: 4 }, { months: 6 }, { months: 12 },
  { days: 7 }, { days: 14 }, { days: 28 }, { days: 1 }];
const TWICE_A_MONTH = 10;

// A schedule as a person sets it: from its first date, every step of its frequency, a month's
// date keeping its day (the month's last day where the month is shorter); twice a month on the
// start's day and 15 days after it. Answers the first date after `day`.
export function scheduleFrom(start, frequency) {
  const step = STEPS[frequency];
  const startDay = Number(start.slice(8, 10));
  const occurrence = (n) => {
    if (frequency === TWICE_A_MONTH) {
      const first = plusMonths(start, Math.floor(n / 2), startDay);
      return n % 2 ? plusDays(first, 15) : first;
    }
    return step.months ? plusMonths(start, n * step.months, startDay) : plusDays(start, n * step.days);
  };
  return {
    contains: (day) => { for (let n = 0; ; n += 1) { const d = occurrence(n); if (d >= day) return d === day; } },
    nextAfter: (day) => { for (let n = 0; ; n += 1) { const d = occurrence(n); if (d > day) return d; } },
  };
}

// The schedule of a stored recurring row: from its start while its next date is one of the
// start's dates, else from its next date (in the second half of twice a month, 15 days before).
function scheduleOf(row) {
  if (!(row.frequency >= 0 && row.frequency <= TWICE_A_MONTH)) return null;
  if (/^\d{4}-\d\d-\d\d$/.test(row.start) && row.start <= row.next) {
    const fromStart = scheduleFrom(row.start, row.frequency);
    if (fromStart.contains(row.next)) return fromStart;
  }
  const start = row.frequency === TWICE_A_MONTH && row.modulus === 1 ? plusDays(row.next, -15) : row.next;
  return scheduleFrom(start, row.frequency);
}

// ---- What the ledger holds over time ----

const SEP = '\x1f';
const rowsOf = (sql, statement) => sql(statement).split('\n').filter(Boolean).map((l) => l.split(SEP));
const sep = `char(31)`;
const cols = (...c) => c.map((x) => `ifnull(${x}, '')`).join(` || ${sep} || `);
const subName = (key) => `(SELECT name FROM SubCategory WHERE key = ${key})`;
const catName = (key) => `(SELECT name FROM Category WHERE key = ${key})`;
const own = (self) => `ifnull(nullif((SELECT deviceId FROM DeviceInfo d WHERE d.key = deviceIdKey), ''), '${self}') = '${self}'`;

// This device's recurring rows that generate by the day (not by their own form), as stored.
export function recurringRows(sql, self, { generateNow = false, after = 0 } = {}) {
  const where = `WHERE ${own(self)} AND ifnull(generateNow, 'N') ${generateNow ? '' : 'NOT '}LIKE 'Y%' AND key > ${after}`;
  const read = (table, frequency, extra) => rowsOf(sql, `SELECT '${table}' || ${sep} || ${cols('key', 'startDate', 'nextGenDate',
    'endDate', frequency, 'modulus', 'amount', 'currency', 'currencyAmount', ...extra)} FROM ${table} ${where};`);
  return [
    ...read('RecurringExpense', 'timesAYear', ['payFrom', subName('subCatKey'), catName('catKey')]),
    ...read('RecurringIncome', 'timesAYear', ['addIncomeTo', 'name']),
    ...read('RecurringTransfer', 'timesAYear', ['fromAccount', 'toAccount', 'name']),
    ...read('RecurringBill', 'recurringIndex', ['billType']),
  ].map(([table, key, start, next, end, frequency, modulus, amount, currency, currencyAmount, ...rest]) => ({
    table, key: Number(key), start, next, end, frequency: Number(frequency), modulus: Number(modulus) || 0,
    amount: Number(amount) || 0, currency, currencyAmount: currencyAmount === '' ? amount : currencyAmount, rest,
  }));
}

// Every budget period as stored now, and the overrides of single periods.
function budgetRows(sql) {
  const periods = rowsOf(sql, `SELECT ${cols('key', 'subCatKey', catName('catKey'), subName('subCatKey'), 'cycle', 'startDate', 'endDate',
    'amount', 'rolloverOnOff', 'rolloverBalance', 'modulus')} FROM BudgetSettings;`)
    .map(([key, subKey, cat, sub, cycle, start, end, amount, rollover, carried, modulus]) => ({ key: Number(key),
      subKey: Number(subKey), cat, sub, cycle: Number(cycle), start, end, amount: Number(amount) || 0,
      rollover: rollover.startsWith('Y'), carried: Number(carried) || 0, modulus: Number(modulus) || 0 }));
  const overrides = new Map(rowsOf(sql, `SELECT ${cols('subCatKey', 'startDate', 'endDate', 'amount')} FROM BudgetFuture;`)
    .map(([subKey, start, end, amount]) => [`${subKey} ${start} ${end}`, Number(amount) || 0]));
  const history = rowsOf(sql, `SELECT ${cols('subCatKey', 'startDate', 'endDate', 'amount', 'rolloverBalance')} FROM BudgetHistory;`)
    .map(([subKey, start, end, amount, carried]) => ({ subKey: Number(subKey), start, end, amount: Number(amount) || 0,
      carried: Number(carried) || 0 }));
  return { periods, overrides, history };
}

// ---- The book's sums ----

const round2 = (x) => Math.round(x * 100) / 100;

// The home amount of a recurring row: its currency amount at the stored rate, for a currency that
// is not the home one and has a rate; else its amount.
function homeAmountOf(row, ledger) {
  const rate = Number(ledger.rates[row.currency]);
  const foreign = row.currency && row.currency !== ledger.settings.home && rate > 0;
  return foreign ? Number(row.currencyAmount) * rate : row.amount;
}

// The entries (as the book would store them) and bills that the rows owe from their next dates up
// to `day`, and each row's next date afterwards.
export function owedBy(rows, ledger, day) {
  const originOf = (key) => [...ledger.accounts.entries()].find(([, a]) => a.key === Number(key))?.[0] || '';
  const entries = [];
  const bills = [];
  const nextDates = [];
  for (const row of rows) {
    const schedule = scheduleOf(row);
    if (!schedule || !row.next) continue;
    const last = row.end && row.end < day ? row.end : day;
    let date = row.next;
    while (date <= last) {
      const next = schedule.nextAfter(date);
      const currency = row.currency || ledger.settings.home;
      const money = { currency, currencyAmount: row.currencyAmount };
      if (row.table === 'RecurringExpense') {
        const [account, sub, cat] = row.rest;
        entries.push({ table: 'Expense', date, amount: round2(homeAmountOf(row, ledger)), account: originOf(account), sub, cat,
          ...money, detail: true, parts: [], notes: 'Recurring expense' });
      } else if (row.table === 'RecurringIncome') {
        const [account, name] = row.rest;
        entries.push({ table: 'Income', date, amount: round2(homeAmountOf(row, ledger)), account: originOf(account), name, ...money });
      } else if (row.table === 'RecurringTransfer') {
        const [from, to, name] = row.rest;
        entries.push({ table: 'Transfer', date, amount: round2(row.amount), from: originOf(from), to: originOf(to),
          currencyAmount: row.currencyAmount, notes: name });
      } else if (!row.end || next <= row.end) {
        // A recurring bill whose date has come brings the bill of its following date.
        bills.push({ due: next, amount: row.amount, currency: row.currency, currencyAmount: row.currencyAmount });
      }
      date = next;
    }
    nextDates.push({ row, next: date });
  }
  return { entries, bills, nextDates };
}

// The budget periods that end before `day`, closed by the budget formulas one after another: each
// period's history (the budget, its override for exactly that period, what was carried in) and the
// next period with its roll-over: carried in + budgeted - spent when roll-over is on, else nothing.
// What was spent comes from the book's own expenses of the subcategory in the period, with the
// recurring expenses the same day brings (`owed`, made before the budgets close).
function closedBudgets({ periods, overrides }, book, day, owed) {
  const expenses = [...[...book.entries.values()].flatMap((e) => e.expenses),
    ...owed.filter((e) => e.table === 'Expense').map(({ date, amount, sub, cat }) => ({ date, amount, sub, cat }))];
  const spentIn = (p) => expenses.filter((x) => x.cat === p.cat && x.sub === p.sub && x.date >= p.start && x.date <= p.end)
    .reduce((sum, x) => sum + x.amount, 0);
  const closed = [];
  for (const first of periods) {
    if (!(first.cycle >= 0 && first.cycle < TWICE_A_MONTH) || !first.end || first.end >= day) continue;
    const history = [];
    let p = first;
    while (p.end < day) {
      const budgeted = overrides.get(`${p.subKey} ${p.start} ${p.end}`) ?? p.amount;
      const spent = spentIn(p);
      if (budgeted > 0 || spent > 0 || p.carried > 0) history.push({ start: p.start, end: p.end, amount: budgeted, carried: p.carried });
      const step = STEPS[p.cycle];
      const start = step.months ? plusMonths(p.start, step.months) : plusDays(p.start, step.days);
      const nextStart = step.months ? plusMonths(start, step.months) : plusDays(start, step.days);
      p = { ...p, start, end: plusDays(nextStart, -1), carried: p.rollover ? round2(p.carried + budgeted - spent) : 0 };
    }
    closed.push({ period: p, history, first });
  }
  return closed;
}

const money = (x) => cents(Number(x));
const FIELDS = { Expense: ['amount', 'account', 'sub'], Income: ['amount', 'account', 'name'], Transfer: ['amount', 'from', 'to'] };

// The entries a step made against those the schedules owe: each owed entry made once, on its date,
// with its amount and accounts, and no other. Answers the problems and the book's records of the
// owed entries (their meaning the book's).
export function owedEntriesMade(owed, before, after, self, when) {
  const problems = [];
  const records = [];
  const name = (o) => (before.accounts.get(o) || { name: o || 'no account' }).name;
  const fresh = [...after.entries.entries()].filter(([id]) => !before.entries.has(id) && id.split(':')[1].startsWith(`${self}/`));
  for (const want of owed) {
    const same = (e) => e.table === want.table && e.date === want.date;
    const alike = (e) => FIELDS[want.table].slice(1).every((f) => e[f] === want[f]);
    let i = fresh.findIndex(([, e]) => same(e) && alike(e) && money(e.amount) === money(want.amount));
    if (i < 0) i = fresh.findIndex(([, e]) => same(e) && alike(e));
    if (i < 0) { problems.push(`${describe(want, name)} is due, and was not made`); continue; }
    const [id, got] = fresh.splice(i, 1)[0];
    if (money(got.amount) !== money(want.amount)) problems.push(`${describe(want, name)} is due; the app made it with amount ${got.amount}`);
    records.push([id, got, meaningOf(want, after)]);
  }
  for (const [, e] of fresh) problems.push(`the app made ${describe(e, name)}, which no schedule owes ${when}`);
  return { problems, records };
}

// What remains of each category's monthly budget, as its row on the budget screen shows it: its
// budget with what was carried in (the override of the period where there is one), less what the
// book's expenses of the cycle add up to. Only for categories whose every budget is monthly,
// rolls over, and runs exactly over the cycle of `today`.
export function remainsProblems(rows, { sql, book, today, settings, amountOf }) {
  const { periods, overrides } = budgetRows(sql);
  const inCycle = book.inCycle(today, settings);
  const exactlyTheCycle = (p) => p.cycle === 0 && p.rollover && inCycle(p.start) && inCycle(p.end)
    && !inCycle(plusDays(p.start, -1)) && !inCycle(plusDays(p.end, 1));
  const spent = book.spentByCategory(today, settings);
  const problems = [];
  for (const row of rows) {
    const budgets = periods.filter((p) => p.cat === row.name);
    if (!budgets.length || !budgets.every(exactlyTheCycle) || row.budget === '' || row.left === '') continue;
    const budget = budgets.reduce((sum, p) => sum + (overrides.get(`${p.subKey} ${p.start} ${p.end}`) ?? p.amount) + p.carried, 0);
    const left = budget - (spent.get(row.name) || 0);
    if (money(amountOf(row.budget)) !== money(budget) || money(amountOf(row.left)) !== money(left)) {
      problems.push(`the budget of ${row.name} shows ${row.budget} with ${row.left} left; the book says ${budget.toFixed(2)} with `
        + `${left.toFixed(2)} left`);
    }
  }
  return problems;
}

// ---- The errand ----

// The day the clock moves to: the cycle's start day after `today`, and `extra` days more.
function dayAfterCycleStart(today, cycleStart, extra) {
  let start = plusMonths(`${today.slice(0, 8)}01`, 0, cycleStart);
  if (start <= today) start = plusMonths(`${today.slice(0, 8)}01`, 1, cycleStart);
  return plusDays(start, extra);
}

export const chooseTime = (rng) => ({ type: 'errand', kind: 'time', extra: rng.int(10) });

export const describeTime = (a) => `let the days pass to ${a.extra} days after the next cycle's start${a.to ? ` (${a.to})` : ''}`;

// Lets the days pass: the book says what the app owes by the new day, then the app's clock moves
// there and the walker waits for the day's generation to be stored.
export async function letDaysPass(p, a, { clock, sql, book, self, ledger, today }) {
  a.to = dayAfterCycleStart(today, ledger.settings.cycleStart, a.extra);
  a.owed = owedBy(recurringRows(sql, self), ledger, a.to);
  a.budgets = closedBudgets(budgetRows(sql), book, a.to, a.owed.entries);
  a.historyBefore = budgetRows(sql).history.length;
  await clock(`${a.to} 10:00:00`);
  for (const start = Date.now(); Date.now() - start < 15000; await new Promise((r) => setTimeout(r, 100))) {
    if (sql('SELECT date(lastRun) FROM Settings;') === a.to) return;
  }
  throw new Error(`the app did not run the day's generation on ${a.to}`);
}

// What the days brought, against the book: every entry and bill the schedules owe made once, on its
// date, with its amount and accounts; no entry or bill else; every schedule moved on to its next
// date; every ended budget period closed with its roll-over. Answers the problems and the book's
// records of the entries it owed.
export function timeOutcome(a, before, after, self, sql) {
  const { problems, records } = owedEntriesMade(a.owed.entries, before, after, self, `by ${a.to}`);
  const freshBills = [...after.bills.entries()].filter(([id]) => !before.bills.has(id)).map(([, b]) => b);
  for (const want of a.owed.bills) {
    const i = freshBills.findIndex((b) => b.due === want.due && money(b.amount) === money(want.amount));
    if (i < 0) problems.push(`the recurring bill of ${want.amount} owes a bill due on ${want.due}; the app made none like it`);
    else freshBills.splice(i, 1);
  }
  for (const b of freshBills) problems.push(`the app made a bill of ${b.amount} due on ${b.due}, which no schedule owes by ${a.to}`);

  for (const { row, next } of a.owed.nextDates) {
    const stored = sql(`SELECT nextGenDate FROM ${row.table} WHERE key = ${row.key};`);
    if (stored !== next) problems.push(`the ${row.table} of ${row.amount} next due on ${row.next} should next be due on ${next}; the app says ${stored || 'nothing'}`);
  }
  problems.push(...budgetProblems(a, budgetRows(sql)));
  if (process.env.BRIVANE_WALK_TRACE) {
    console.log(`    by ${a.to}: ${a.owed.entries.length} entries and ${a.owed.bills.length} bills owed, `
      + `${a.budgets.reduce((n, b) => n + b.history.length, 0)} budget periods closed`);
  }
  return { problems, records };
}

// The budgets after the days passed: each ended period closed into the history with its budget and
// what was carried in, and the current period opened with the book's roll-over.
function budgetProblems(a, now) {
  const problems = [];
  const history = now.history.slice(a.historyBefore);
  for (const { period, history: closed, first } of a.budgets) {
    const what = `the budget of ${first.sub} (${first.amount}, roll-over ${first.rollover ? 'on' : 'off'})`;
    const stored = now.periods.find((p) => p.subKey === period.subKey);
    if (!stored) { problems.push(`${what} is gone after the days passed`); continue; }
    if (stored.start !== period.start || stored.end !== period.end) {
      problems.push(`${what} should now run ${period.start} to ${period.end}; the app says ${stored.start} to ${stored.end}`);
    }
    if (money(stored.carried) !== money(period.carried)) {
      problems.push(`${what} should carry ${period.carried.toFixed(2)} into ${period.start}; the app carries ${stored.carried.toFixed(2)}`);
    }
    for (const h of closed) {
      const i = history.findIndex((x) => x.subKey === period.subKey && x.start === h.start && x.end === h.end);
      if (i < 0) { problems.push(`${what}: the period ${h.start} to ${h.end} is not in its history`); continue; }
      const [got] = history.splice(i, 1);
      if (money(got.amount) !== money(h.amount) || money(got.carried) !== money(h.carried)) {
        problems.push(`${what}: the history of ${h.start} to ${h.end} says ${got.amount} budgeted and ${got.carried} carried in; `
          + `the book says ${h.amount} and ${h.carried.toFixed(2)}`);
      }
    }
  }
  return problems;
}
