// Errands that plan money ahead: a recurring expense, income or transfer set up on its form to
// start a few days on (every month, due when the walk lets the days pass), its entries made now or
// each on its day; and a subcategory's monthly budget set with its roll-over on, and something
// spent there. Afterwards the stored row must be what the person typed and chose; what the
// schedules and budgets bring over time the book checks when the days pass (time.mjs).
import { addExpense, amountText, expenseValues, pickAccount, pickCategory, saveForm, shownDay, variantOf } from './errands.mjs';
import { owedBy, owedEntriesMade, plusDays, plusMonths, recurringRows } from './time.mjs';

export const SCHEDULE_KINDS = ['recurring-expense', 'recurring-income', 'recurring-transfer', 'budget'];

// An errand of `kind` with its values, from the ledger's accounts and subcategories; null when it
// has nothing to plan with. Whether a recurring form makes its entries now or each on its day is
// the kind's variant (`bag`: the walk's errand bag).
export function chooseSchedule(rng, kind, { accounts, subs }, bag) {
  const account = rng.pick(accounts).name;
  const base = { type: 'errand', kind, amount: amountText(rng), days: 1 + rng.int(20) };
  const now = () => variantOf(rng, bag, kind, [true, false]);
  switch (kind) {
    case 'recurring-expense': {
      if (!subs.length) return null;
      const [cat, sub] = rng.pick(subs);
      return { ...base, account, cat, sub, now: now() };
    }
    case 'recurring-income':
      return { ...base, account, name: rng.pick(['Loyer reçu', 'Gehalt', '年金', 'Allocation']), now: now() };
    case 'recurring-transfer': {
      const others = accounts.filter((a) => a.name !== account);
      if (!others.length) return null;
      return { ...base, from: account, to: rng.pick(others).name, name: rng.pick(['Épargne', 'Sparplan', '積立']), now: now() };
    }
    default: {
      if (!subs.length) return null;
      const [cat, sub] = rng.pick(subs);
      // Spent in the budget's own subcategory before the period closes, so that the roll-over
      // carries what was spent.
      const spending = { type: 'errand', kind: 'expense', ...expenseValues(rng, accounts, subs, [cat, sub]) };
      return { ...base, cat, sub, carried: String(rng.int(200)), spending };
    }
  }
}

export function describeSchedule(a) {
  const starts = `every month from ${a.days} days on${a.now ? ', its entries made now' : ', each on its day'}`;
  switch (a.kind) {
    case 'recurring-expense': return `set up a recurring expense of ${a.amount} for ${a.cat} › ${a.sub} from ${a.account}, ${starts}`;
    case 'recurring-income': return `set up the recurring income "${a.name}" of ${a.amount} into ${a.account}, ${starts}`;
    case 'recurring-transfer': return `set up a recurring transfer of ${a.amount} from ${a.from} to ${a.to}, ${starts}`;
    default: return `budget ${a.amount} a month for ${a.cat} › ${a.sub}, rolling over, ${a.carried} carried in, `
      + `and spend ${a.spending.amount} there from ${a.spending.account}`;
  }
}

// The form's dates: its start a few days after today (the form proposes today), and the end it
// proposes, its entries made now; or no end, each entry made on its day.
async function pickStart(p, a) {
  await p.tap('Pick dates');
  await p.waitFor('Start');
  await p.tapRow(['Start']);
  await p.setDate('datePicker', a.start);
  // Without an end (the End row chosen and left so), each entry is made on its day.
  if (!a.now) await p.tapRow(['End']);
  await p.tap('Save', { kind: 'baritem' });
  for (const start = Date.now(); p.shows('datePicker') && Date.now() - start < 4000;) await new Promise((r) => setTimeout(r, 30));
}

async function amount(p, a) {
  await p.tap('Enter amount');
  await p.pad(a.amount);
}

// A recurring form from its list's "+": the list reached from the home screen through `via`.
async function openRecurringForm(p, home, via, list, form) {
  await p.openFromHome(home);
  await p.tap(via);
  await p.waitFor(list);
  await p.tap('+', { kind: 'baritem' });
  await p.waitFor(form);
}

async function recurringExpense(p, a) {
  await openRecurringForm(p, 'Expenses', 'Recurring', 'Recurring Expenses', 'Recurring Expense');
  await pickCategory(p, a.cat, a.sub);
  await amount(p, a);
  await pickAccount(p, 'Pick account', a.account);
  await pickStart(p, a);
  await saveForm(p, 'Recurring Expense');
}

async function recurringIncome(p, a) {
  await openRecurringForm(p, 'Income', 'Recurring', 'Recurring Income', 'Add Recurring Income');
  await p.type('name', a.name);
  await amount(p, a);
  await pickAccount(p, 'Pick account', a.account);
  await pickStart(p, a);
  await saveForm(p, 'Add Recurring Income');
}

async function recurringTransfer(p, a) {
  await openRecurringForm(p, 'Accounts', 'Recurring Transfers', 'Recurring Transfer', 'Pick from account');
  const title = p.screen();
  await p.type('name', a.name);
  await pickAccount(p, 'Pick from account', a.from);
  await pickAccount(p, 'Pick to account', a.to);
  await amount(p, a);
  await pickStart(p, a);
  await saveForm(p, title);
}

// The subcategory's budget: its amount on the pad, roll-over on, what is carried in typed.
async function budget(p, a) {
  await p.openFromHome('Budget');
  await p.tapRow([a.cat]);
  await p.tapRow([a.sub]);
  await p.waitFor('Set Budget');
  await p.tap('Enter budget amount');
  await p.pad(a.amount);
  const rollover = await p.waitFor('rolloverSwitch');
  if (!rollover.node.on) await p.tap(null, { entry: rollover });
  await p.type('rolloverBalance', a.carried);
  a.start = shownDay(p, 'startDate');
  await saveForm(p, 'Set Budget');
  await addExpense(p, a.spending);
}

const TABLES = { 'recurring-expense': 'RecurringExpense', 'recurring-income': 'RecurringIncome',
  'recurring-transfer': 'RecurringTransfer', budget: 'BudgetSettings' };

export async function runSchedule(p, a, { sql, today }) {
  a.start = plusDays(today, a.days);
  a.lastKey = Number(sql(`SELECT ifnull(max(key), 0) FROM ${TABLES[a.kind]};`));
  switch (a.kind) {
    case 'recurring-expense': return recurringExpense(p, a);
    case 'recurring-income': return recurringIncome(p, a);
    case 'recurring-transfer': return recurringTransfer(p, a);
    default: return budget(p, a);
  }
}

const accountName = (column) => `ifnull((SELECT name FROM Account WHERE key = ${column}), '')`;
const money = (x) => Math.round(Number(x) * 100);

// The row the form stored, against what was typed and chosen; and a form that makes its entries
// now made those its schedule owes from its start to its end, each once. Answers the problems and
// the book's records of those entries.
export function scheduleOutcome(a, before, after, self, sql) {
  const fields = {
    'recurring-expense': { amount: 'amount', account: accountName('payFrom'), sub: '(SELECT name FROM SubCategory WHERE key = subCatKey)',
      start: 'nextGenDate', frequency: 'timesAYear', now: 'generateNow' },
    'recurring-income': { amount: 'amount', account: accountName('addIncomeTo'), name: 'name', start: 'nextGenDate',
      frequency: 'timesAYear', now: 'generateNow' },
    'recurring-transfer': { amount: 'amount', from: accountName('fromAccount'), to: accountName('toAccount'), name: 'name',
      start: 'nextGenDate', frequency: 'timesAYear', now: 'generateNow' },
    budget: { amount: 'amount', sub: '(SELECT name FROM SubCategory WHERE key = subCatKey)', start: 'startDate', end: 'endDate',
      frequency: 'cycle', rollover: 'rolloverOnOff', carried: 'rolloverBalance' },
  }[a.kind];
  const names = Object.keys(fields);
  const where = a.kind === 'budget' ? `subCatKey IN (SELECT s.key FROM SubCategory s JOIN Category c ON c.key = s.catKey
    WHERE s.name = '${a.sub.replace(/'/g, "''")}' AND c.name = '${a.cat.replace(/'/g, "''")}')` : `key > ${a.lastKey}`;
  const rows = sql(`SELECT ${names.map((n) => `ifnull(${fields[n]}, '')`).join(" || char(31) || ")} FROM ${TABLES[a.kind]} WHERE ${where};`)
    .split('\n').filter(Boolean).map((l) => Object.fromEntries(l.split('\x1f').map((v, i) => [names[i], v])));
  const want = { amount: a.amount, account: a.account, sub: a.sub, name: a.name, from: a.from, to: a.to, start: a.start,
    frequency: '0', rollover: 'Y', carried: a.carried, end: a.start && plusDays(plusMonths(a.start, 1), -1), now: a.now ? 'Y' : 'N' };
  if (rows.length !== 1) return { problems: [`${describeSchedule(a)}: the app stored ${rows.length} rows`], records: [] };
  const wrong = names.filter((n) => (['amount', 'carried'].includes(n) ? money(rows[0][n]) !== money(want[n]) : rows[0][n] !== want[n]));
  const problems = wrong.length ? [`${describeSchedule(a)}: the app stored ${wrong.map((n) => `${n} ${JSON.stringify(rows[0][n])}`).join(', ')}`
    + ` for ${wrong.map((n) => `${n} ${JSON.stringify(want[n])}`).join(', ')}`] : [];
  if (!a.now) return { problems, records: [] };
  // The entries of every date from the start through the end the form proposed.
  const made = recurringRows(sql, self, { generateNow: true, after: a.lastKey }).filter((r) => r.table === TABLES[a.kind]);
  const owed = made.flatMap((r) => owedBy([{ ...r, next: r.start }], before, r.end).entries);
  const outcome = owedEntriesMade(owed, before, after, self, `from ${describeSchedule(a)}`);
  return { problems: [...problems, ...outcome.problems], records: outcome.records };
}
