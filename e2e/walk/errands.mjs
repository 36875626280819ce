// Purposeful steps of the walk: a person who knows what they want adds an expense, a split expense,
// an income or a transfer, or brings in a bank statement and processes its rows, through the
// screens, from the home screen (bills paid, other currencies, edits and deletes: money.mjs); sets
// up recurring entries and budgets (schedules.mjs) and lets days pass (time.mjs). Each errand is
// chosen with its values (amount as keyed on the pad, account, category, bank rows) so that a
// shortened walk plays it again alike; afterwards the walker compares what the app stored with
// what was put in and records it in its book.
import { MONEY_KINDS, chooseMoneyErrand, describeMoneyErrand, moneyOutcome, runMoneyErrand } from './money.mjs';
import { Errand } from './person.mjs';
import { SCHEDULE_KINDS, chooseSchedule, describeSchedule, runSchedule, scheduleOutcome } from './schedules.mjs';
import { chooseTime, describeTime, letDaysPass, timeOutcome } from './time.mjs';

// An amount as a person keys it: a few digits, now and then cents.
export function amountText(rng) {
  const whole = String(1 + rng.int(rng.chance(0.3) ? 2000 : 120));
  if (rng.chance(0.6)) return whole;
  const cents = rng.int(100);
  return `${whole}.${String(cents).padStart(2, '0').replace(/0$/, '') || '0'}`;
}

// What the ledger offers an errand: accounts in the home currency that are active, and
// subcategories with their categories.
export function choices(ledger, sql) {
  const home = ledger.settings.home;
  const accounts = [...ledger.accounts.entries()]
    .filter(([, a]) => a.counts && (!a.currency || a.currency === home) && a.name && !/[\n|]/.test(a.name))
    .map(([origin, a]) => ({ origin, name: a.name }));
  const subs = sql(`SELECT c.name || char(31) || s.name FROM SubCategory s JOIN Category c ON c.key = s.catKey
    WHERE c.name <> '' AND s.name <> '' ORDER BY s.key;`).split('\n').filter(Boolean).map((l) => l.split('\x1f'))
    .filter(([c, s]) => c.length < 40 && s.length < 40 && !/\n/.test(c + s));
  return { accounts, subs };
}

// Errands over time: plans made (recurring entries, budgets), and days passing.
const TIME_KINDS = [...SCHEDULE_KINDS, 'time'];

export const KINDS = ['expense', 'split', 'income', 'transfer', 'bank-ofx', 'bank-csv', ...MONEY_KINDS, ...TIME_KINDS];

// `list` in a random order.
export function shuffled(rng, list) {
  const left = [...list];
  const out = [];
  while (left.length) out.push(left.splice(rng.int(left.length), 1)[0]);
  return out;
}

// The kinds of errand in rounds: `bag` holds the kinds still to come. A round has every kind of
// `kinds` once: first the plans (a budget, recurring entries of each kind) in a random order, then
// the days pass over them, then every other kind in a random order, a bill paid before a payment
// is taken back; so generation and roll-over come early in a walk, and again in each round. Then
// once more, in a random order, each kind with a variant still to come (variantOf), so that a
// round holds every variant.
function nextKind(rng, bag, kinds) {
  if (!bag.length && bag.pass === 1) {
    bag.push(...shuffled(rng, kinds.filter((k) => bag.variants?.[k]?.length)));
    bag.pass = 2;
  }
  if (!bag.length) {
    const rest = shuffled(rng, kinds.filter((k) => !TIME_KINDS.includes(k)));
    const [paid, unpaid] = [rest.indexOf('bill-pay'), rest.indexOf('bill-unpay')];
    if (paid > unpaid) [rest[paid], rest[unpaid]] = [rest[unpaid], rest[paid]];
    bag.push(...shuffled(rng, SCHEDULE_KINDS.filter((k) => kinds.includes(k))), ...kinds.filter((k) => k === 'time'), ...rest);
    bag.pass = 1;
  }
  return bag.shift();
}

// One of the `variants` of an errand of `kind` (the fields an edit changes, a form that makes its
// entries now or each on its day, a statement with refunds and reversals or without), by chance:
// every variant once, in a random order, before any comes again. `bag` keeps what is left.
export function variantOf(rng, bag, kind, variants) {
  bag.variants = bag.variants || {};
  if (!bag.variants[kind]?.length) bag.variants[kind] = shuffled(rng, variants);
  return bag.variants[kind].shift();
}

// What a statement holds beside its debits, credits and transfers: a refund (a credit processed as
// an expense) and a reversal (a debit processed as an income), or neither.
const STATEMENT_VARIANTS = [['refund', 'reversal'], []];

// Chooses an errand and its values from what the ledger holds now, or null when it offers none.
// `kinds`: the kinds this walk does (a family lets no days pass).
export function chooseErrand(rng, ledger, sql, bag = [], kinds = KINDS) {
  const { accounts, subs } = choices(ledger, sql);
  if (!accounts.length) return null;
  const kind = nextKind(rng, bag, kinds);
  if (MONEY_KINDS.includes(kind)) return chooseMoneyErrand(kind, rng, ledger, sql, bag);
  if (kind === 'time') return chooseTime(rng);
  if (SCHEDULE_KINDS.includes(kind)) return chooseSchedule(rng, kind, { accounts, subs }, bag);
  const account = rng.pick(accounts);
  const sub = () => rng.pick(subs);
  switch (kind) {
    case 'expense':
      return subs.length ? { type: 'errand', kind, ...expenseValues(rng, accounts, subs) } : null;
    case 'split': {
      if (!subs.length) return null;
      const lines = Array.from({ length: 2 + rng.int(2) }, () => {
        const [cat, name] = sub();
        return { cat, sub: name, amount: amountText(rng) };
      });
      return { type: 'errand', kind, account: account.name, lines };
    }
    case 'income':
      return { type: 'errand', kind, account: account.name, name: rng.pick(['Salaire', 'Bonus', '給料', 'Zinsen']),
        amount: amountText(rng) };
    case 'transfer': {
      const others = accounts.filter((a) => a.name !== account.name);
      if (!others.length) return null;
      return { type: 'errand', kind, from: account.name, to: rng.pick(others).name, amount: amountText(rng) };
    }
    default: {
      if (!subs.length) return null;
      // A statement of a few rows: debits, credits and a transfer to another account, each row
      // reviewed, or left for later; with a refund and a reversal among them, or neither.
      const others = accounts.filter((a) => a.name !== account.name);
      const row = (how) => {
        const [cat, name] = sub();
        return { how, amount: amountText(rng), day: 1 + rng.int(13), cat, sub: name, to: others.length ? rng.pick(others).name : '' };
      };
      const rows = Array.from({ length: 1 + rng.int(3) },
        () => row(rng.weighted([[4, 'expense'], [2, 'income'], [others.length ? 1 : 0, 'transfer'], [1, 'skip']])));
      for (const how of variantOf(rng, bag, kind, STATEMENT_VARIANTS)) rows.splice(rng.int(rows.length + 1), 0, row(how));
      return { type: 'errand', kind, account: account.name, rows, id: rng.int(1e9) };
    }
  }
}

// An expense as a person adds it: a subcategory, an amount, an account (from `accounts`).
export function expenseValues(rng, accounts, subs, [cat, sub] = rng.pick(subs)) {
  return { account: rng.pick(accounts).name, cat, sub, amount: amountText(rng) };
}

export function describeErrand(a) {
  if (MONEY_KINDS.includes(a.kind)) return describeMoneyErrand(a);
  switch (a.kind) {
    case 'time': return describeTime(a);
    case 'budget': case 'recurring-expense': case 'recurring-income': case 'recurring-transfer': return describeSchedule(a);
    case 'expense': return `add an expense of ${a.amount} for ${a.cat} › ${a.sub} from ${a.account}`;
    case 'split': return `add an expense split ${a.lines.map((l) => `${l.amount} ${l.sub}`).join(' + ')} from ${a.account}`;
    case 'income': return `add the income "${a.name}" of ${a.amount} into ${a.account}`;
    case 'transfer': return `transfer ${a.amount} from ${a.from} to ${a.to}`;
    default: return `import a ${a.kind.slice(5)} statement into ${a.account}: ${a.rows.map((r) => `${r.how} ${r.amount}`).join(', ')}`;
  }
}

export async function pickCategory(p, cat, sub) {
  await p.tap('Pick category');
  await p.tapRow([cat]);
  for (let i = 0; i < 3 && !p.row([sub]); i += 1) {
    await new Promise((r) => setTimeout(r, 200));
    if (!p.row([sub]) && p.row([cat])) await p.tapRow([cat]);
  }
  await p.tapRow([sub]);
}

export async function pickAccount(p, label, name) {
  await p.tap(label);
  await p.tapRow([name]);
}

// The day a form shows in its date field ("Mar 14, 2026"), as "yyyy-MM-dd": a form may keep the
// day a person chose last time, and the person saves what they see.
export function shownDay(p, outlet) {
  const field = [...p.model.nodes.values()].find((n) => n.outlet === outlet && n.kind === 'textfield');
  const at = field && /^[A-Z][a-z]{2} \d{1,2}, \d{4}$/.test(field.text || '') && new Date(`${field.text} 12:00`);
  if (!at || Number.isNaN(at.getTime())) throw new Errand(`the form shows no date in ${outlet}`);
  return `${at.getFullYear()}-${String(at.getMonth() + 1).padStart(2, '0')}-${String(at.getDate()).padStart(2, '0')}`;
}

export async function saveForm(p, title) {
  await p.tap('Save', { kind: 'baritem' });
  for (const start = Date.now(); p.screen() === title && Date.now() - start < 4000;) await new Promise((r) => setTimeout(r, 30));
  if (p.screen() === title || /^alert:/.test(p.screen())) throw new Errand(`the ${title} form did not close: "${p.screen()}"`);
}

// The form a list's "+" opens, from the home screen.
export async function openForm(p, list, title) {
  await p.openFromHome(list);
  await p.tap('+', { kind: 'baritem' });
  await p.waitFor(title);
}

// The amount keyed on the pad, the account picked, and the form saved.
async function amountAccountSave(p, amount, account, title) {
  await p.tap('Enter amount');
  await p.pad(amount);
  await pickAccount(p, 'Pick account', account);
  await saveForm(p, title);
}

export async function addExpense(p, a) {
  await openForm(p, 'Expenses', 'Add Expense');
  a.day = shownDay(p, 'expDate');
  await pickCategory(p, a.cat, a.sub);
  await amountAccountSave(p, a.amount, a.account, 'Add Expense');
}

async function addSplit(p, a) {
  await openForm(p, 'Expenses', 'Add Expense');
  a.day = shownDay(p, 'expDate');
  await pickAccount(p, 'Pick account', a.account);
  await p.tap('Split Categories');
  await p.waitFor('Expense Total');
  for (const line of a.lines) {
    await pickCategory(p, line.cat, line.sub);
    await p.waitFor('Expense Total');
    await p.tap('Enter amount');
    await p.pad(line.amount);
  }
  await p.tap('Save', { kind: 'baritem' });
  await p.waitFor('Add Expense');
  await saveForm(p, 'Add Expense');
}

async function addIncome(p, a) {
  await openForm(p, 'Income', 'Add Income');
  a.day = shownDay(p, 'incomeDate');
  await p.type('name', a.name);
  await amountAccountSave(p, a.amount, a.account, 'Add Income');
}

async function addTransfer(p, a) {
  await p.openFromHome('Accounts');
  await p.tap('Transfer');
  await p.waitFor('Pick from account');
  a.day = shownDay(p, 'transDateTextField');
  await pickAccount(p, 'Pick from account', a.from);
  await pickAccount(p, 'Pick to account', a.to);
  await p.tap('Enter amount');
  await p.pad(a.amount);
  await p.tap('doTransferButton');
  // The form says so (on a tablet's popover below what it shows).
  const done = () => [...p.model.nodes.values()].some((n) => n.outlet === 'statusMessage' && /^Transfer Complete/.test(n.text || ''));
  for (const start = Date.now(); Date.now() - start < 4000; await new Promise((r) => setTimeout(r, 30))) {
    if (done()) return;
  }
  throw new Errand(`the transfer did not go through: "${p.screen()}"`);
}

// The statement of a bank errand, as the bank writes it: credits positive, debits negative.
export function statementOf(a, month) {
  const signed = (r) => (r.how === 'income' || r.how === 'refund' ? '' : '-') + Number(r.amount).toFixed(2);
  const date = (r) => `${month}-${String(r.day).padStart(2, '0')}`;
  const memo = (r, i) => `WALK ${a.id} ROW ${i + 1}`;
  if (a.kind === 'bank-csv') {
    return `Date(yyyy-mm-dd),Description,Amount\n${a.rows.map((r, i) => `${date(r)},${memo(r, i)},${signed(r)}`).join('\n')}\n`;
  }
  const rows = a.rows.map((r, i) => `<STMTTRN><TRNTYPE>${signed(r).startsWith('-') ? 'DEBIT' : 'CREDIT'}`
    + `<DTPOSTED>${date(r).replace(/-/g, '')}<TRNAMT>${signed(r)}<FITID>W${a.id}R${i}<NAME>${memo(r, i)}</STMTTRN>`).join('\n');
  return `OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD\n`
    + `<BANKTRANLIST><DTSTART>${month.replace('-', '')}01<DTEND>${month.replace('-', '')}28\n${rows}\n`
    + '</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n';
}

export const statementName = (a) => `walk${a.id}.${a.kind === 'bank-csv' ? 'csv' : 'ofx'}`;

// A statement handed to the app (dropped on its page), imported into the account on the file
// import screen, its rows reviewed (or left) and processed.
async function bankFile(p, a, { hand }) {
  await p.goHome();
  await hand(statementName(a));
  await p.waitFor('OFX/QFX/CSV data loaded');
  await p.tap('OK');
  await p.openFromHome('Accounts');
  await p.tap('Import');
  await p.waitFor('File Name');
  await p.tap('File Name');
  await p.tapRow([statementName(a)]);
  await p.waitFor(statementName(a));
  await p.tap('Account Name');
  await p.tapRow([a.account]);
  await p.waitFor(a.account);
  await p.tap('importButton');
  // Rows left unprocessed by earlier statements count too.
  await p.waitFor(/^\d+ Transactions available$/);
  await p.tap('reviewButton');
  await p.waitFor(/^Needs review: /);
  const reviewed = a.rows.filter((r) => r.how !== 'skip');
  for (const r of a.rows) {
    if (r.how === 'skip') continue;
    const i = a.rows.indexOf(r);
    await p.tapRow([`WALK ${a.id} ROW ${i + 1}`]);
    await p.waitFor('processAsTF');
    await p.tap('Choose Action');
    const action = { expense: 'Process as Expense', refund: 'Process as Expense', income: 'Process as Income',
      reversal: 'Process as Income', transfer: 'Process as Transfer Out' }[r.how];
    await p.tapRow([action]);
    if (r.how === 'transfer') {
      await p.tap('Choose Account');
      await p.tapRow([r.to]);
    }
    if (r.how === 'expense' || r.how === 'refund') {
      await p.tap('Choose Category');
      await p.tapRow([r.cat]);
      await p.tapRow([r.sub]);
    }
    await p.waitFor('processAsTF');
    await p.tap('Save', { kind: 'baritem' });
    await p.waitFor('Process');
  }
  if (!reviewed.length) return;
  await p.waitFor(/^Ready to process: [1-9]/);
  await p.tap('Process');
  await p.waitFor(/^\d+ transactions processed$/, { ms: 8000 });
  await p.tap('OK');
}

// Plays an errand on the person's screen. `tools.hand(name)` hands a statement to the app;
// `tools.ledger` is the ledger as the errand starts, `tools.sql` reads it.
export async function runErrand(p, a, tools) {
  if (MONEY_KINDS.includes(a.kind)) return runMoneyErrand(p, a, tools);
  switch (a.kind) {
    case 'time': return letDaysPass(p, a, tools);
    case 'budget': case 'recurring-expense': case 'recurring-income': case 'recurring-transfer': return runSchedule(p, a, tools);
    case 'expense': return addExpense(p, a);
    case 'split': return addSplit(p, a);
    case 'income': return addIncome(p, a);
    case 'transfer': return addTransfer(p, a);
    default: return bankFile(p, a, tools);
  }
}

const money = (x) => Math.round(Number(x) * 100);

// What an errand put in, against what the app stored: the new entries of `after` (not in
// `before`) must be the ones the person made, with the amounts keyed, the accounts and categories
// chosen, the date of the day (or of the bank's row) and the sign the row has. Answers the problems
// and the book's records ([id, stored entry, meaning]) of the entries that match. `self`: the
// device the errand ran on (in a family, entries another device made arrive meanwhile). `sql`
// reads the ledger after the errand.
export function errandOutcome(a, before, after, today, self, sql) {
  if (a.kind === 'time') return timeOutcome(a, before, after, self, sql);
  if (SCHEDULE_KINDS.includes(a.kind)) {
    const plan = scheduleOutcome(a, before, after, self, sql);
    if (!a.spending) return plan;
    // What the person spent under a new budget: an expense like any other.
    const spent = errandOutcome(a.spending, before, after, today, self, sql);
    return { problems: [...plan.problems, ...spent.problems], records: [...plan.records, ...spent.records] };
  }
  const originOf = (name) => [...before.accounts.entries()].find(([, acc]) => acc.name === name)?.[0];
  const fresh = [...after.entries.entries()].filter(([id]) => !before.entries.has(id) && id.split(':')[1].startsWith(`${self}/`));
  const problems = [];
  const records = [];
  const expect = (entry, shape, what) => {
    const wrong = Object.entries(shape).filter(([k, v]) => (k === 'amount' || k === 'currencyAmount'
      ? money(entry[k]) !== money(v) : entry[k] !== v));
    // Accounts by their names, as the person chose them.
    const shown = (k, v) => JSON.stringify(['account', 'from', 'to'].includes(k) ? before.accounts.get(v)?.name ?? v : v);
    if (wrong.length) {
      problems.push(`${what}: the app stored ${wrong.map(([k]) => `${k} ${shown(k, entry[k])}`).join(', ')}`
        + ` for ${wrong.map(([k, v]) => `${k} ${shown(k, v)}`).join(', ')}`);
    }
  };
  const take = (table, pick) => {
    const i = fresh.findIndex(([, e]) => e.table === table && pick(e));
    return i < 0 ? null : fresh.splice(i, 1)[0];
  };
  const day = a.day || today;
  const out = (account, amount, date, type = 1) => ({ account, sign: type === 1 || type === 3 ? -1 : 1, type, amount: Number(amount), date });
  const stored = (table, pick, what, shape, meaning) => {
    const found = take(table, pick);
    if (!found) { problems.push(`${what}: no such entry was stored`); return null; }
    expect(found[1], shape, what);
    records.push([found[0], found[1], { expenses: [], income: [], ...meaning }]);
    return found;
  };
  if (MONEY_KINDS.includes(a.kind)) {
    const tools = { problems, records, fresh: () => fresh, stored: (table, what, shape, meaning) => stored(table, () => true,
      what, shape, meaning), expect, originOf };
    moneyOutcome(a, before, after, tools);
    return { problems, records };
  }
  switch (a.kind) {
    case 'expense': {
      const account = originOf(a.account);
      stored('Expense', () => true, describeErrand(a), { amount: a.amount, account, sub: a.sub, date: day },
        { movements: [out(account, a.amount, day)], expenses: [{ date: day, amount: Number(a.amount), sub: a.sub, cat: a.cat }] });
      break;
    }
    case 'split': {
      const account = originOf(a.account);
      const total = a.lines.reduce((s, l) => s + Number(l.amount), 0);
      const found = take('Expense', () => true);
      if (!found) { problems.push(`${describeErrand(a)}: no such entry was stored`); break; }
      const [id, e] = found;
      expect(e, { amount: total, account, date: day }, describeErrand(a));
      const want = a.lines.map((l) => `${l.sub} ${money(l.amount)}`).sort().join(', ');
      const got = e.parts.map((l) => `${l.sub} ${money(l.amount)}`).sort().join(', ');
      if (want !== got) problems.push(`${describeErrand(a)}: the app stored the parts ${got || 'none'}`);
      records.push([id, e, { movements: [out(account, total, day)], income: [],
        expenses: a.lines.map((l) => ({ date: day, amount: Number(l.amount), sub: l.sub, cat: l.cat })) }]);
      break;
    }
    case 'income': {
      const account = originOf(a.account);
      stored('Income', () => true, describeErrand(a), { amount: a.amount, account, name: a.name, date: day },
        { movements: [out(account, a.amount, day, 2)], income: [{ date: day, amount: Number(a.amount) }] });
      break;
    }
    case 'transfer': {
      const [from, to] = [originOf(a.from), originOf(a.to)];
      stored('Transfer', () => true, describeErrand(a), { amount: a.amount, from, to, date: day },
        { movements: [out(from, a.amount, day, 3), out(to, a.amount, day, 4)] });
      break;
    }
    default: {
      const account = originOf(a.account);
      a.rows.forEach((r, i) => {
        if (r.how === 'skip') return;
        const memo = `WALK ${a.id} ROW ${i + 1}`;
        const date = `${today.slice(0, 7)}-${String(r.day).padStart(2, '0')}`;
        const what = `bank row ${i + 1} (${r.how} of ${r.amount}) of ${statementName(a)}`;
        const mine = (e) => e.notes === memo;
        if (r.how === 'expense' || r.how === 'refund') {
          const amount = r.how === 'refund' ? -Number(r.amount) : Number(r.amount);
          stored('Expense', mine, what, { amount, account, sub: r.sub, date },
            { movements: [out(account, amount, date)], expenses: [{ date, amount, sub: r.sub, cat: r.cat }] });
        } else if (r.how === 'income' || r.how === 'reversal') {
          const amount = r.how === 'reversal' ? -Number(r.amount) : Number(r.amount);
          stored('Income', mine, what, { amount, account, date },
            { movements: [out(account, amount, date, 2)], income: [{ date, amount }] });
        } else {
          const to = originOf(r.to);
          stored('Transfer', mine, what, { amount: r.amount, from: account, to, date },
            { movements: [out(account, r.amount, date, 3), out(to, r.amount, date, 4)] });
        }
      });
    }
  }
  return { problems, records };
}
