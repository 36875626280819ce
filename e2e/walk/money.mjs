// Errands on the paths money takes once it is in the book: a bill paid from the payment form the
// bill fills (and the payment taken back), an amount keyed in another currency (into an account of
// that currency, or converted on the pad for a home account, at a rate the person sets), and an
// expense or income edited (amount, account, date, category) or deleted from its list. Each is a
// row of the walker's errand table; the values are chosen with the errand, the entry it works on
// is found on the ledger as the errand starts. Afterwards the stored rows are held against what
// the person did, and the book takes the entry with the meaning the person gave it: its movements
// then follow from the book's own rules, so an edit or delete that leaves a movement behind shows
// at the walker's next movement check.
import { cents, meaningOf } from './book.mjs';
import { amountText, choices, openForm, pickAccount, pickCategory, saveForm, shownDay, shuffled, variantOf } from './errands.mjs';
import { ScreenModel } from './model.mjs';
import { Errand } from './person.mjs';
import { amountOf } from './walker.mjs';

export const MONEY_KINDS = ['bill-pay', 'bill-unpay', 'foreign-account', 'foreign-amount', 'edit-expense', 'edit-income',
  'edit-transfer', 'delete-expense', 'delete-income', 'delete-transfer'];
const TABLES = { expense: 'Expense', income: 'Income', transfer: 'Transfer' };
const tableOf = (kind) => TABLES[kind.replace(/^(edit|delete)-/, '')];

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
// Currencies a person pays in abroad, as the pad's currency list names them.
const ABROAD = [['EUR', 'Euro (EUR)'], ['GBP', 'British Pound (GBP)'], ['CAD', 'Canadian Dollar (CAD)'],
  ['AUD', 'Australian Dollar (AUD)']];

// A rate as a person types it: four decimals, between 0.5 and 2.
const rateText = (rng) => (0.5 + rng.int(15001) / 10000).toFixed(4);

// The home amount of `amount` at `rate` in ten-thousandths of a cent, a whole number.
const inParts = (amount, rate) => cents(Number(amount)) * Math.round(Number(rate) * 10000);
const converted = (amount, rate) => inParts(amount, rate) / 1e6;
// Whether the conversion falls on a half cent, where roundings may part ways: such a rate is not chosen.
const halfCent = (amount, rate) => inParts(amount, rate) % 10000 === 5000;

function foreignRate(rng, amount) {
  let rate = rateText(rng);
  while (halfCent(amount, rate)) rate = rateText(rng);
  return rate;
}

// The fields an edit of each table can change.
const EDITED = { Expense: ['account', 'amount', 'date', 'category'], Income: ['account', 'amount', 'date'],
  Transfer: ['account', 'amount', 'date'] };

// Chooses a money errand of `kind` with its values; null when the ledger offers nothing for it. The
// fields an edit changes and the form a foreign amount is keyed on are the kind's variants (`bag`:
// the walk's errand bag).
export function chooseMoneyErrand(kind, rng, ledger, sql, bag) {
  const { accounts, subs } = choices(ledger, sql);
  if (!accounts.length) return null;
  const base = { type: 'errand', kind, pick: rng.next() };
  switch (kind) {
    case 'bill-pay':
    case 'bill-unpay':
      return { ...base, account: rng.pick(accounts).name };
    case 'foreign-account': {
      const home = ledger.settings.home;
      const abroad = [...ledger.accounts.values()].filter((a) => a.counts && a.currency && a.currency !== home && a.name
        && !/[\n|]/.test(a.name));
      if (!abroad.length) return null;
      const account = rng.pick(abroad);
      const named = ABROAD.find(([code]) => code === account.currency);
      if (!named) return null;
      return { ...base, ...entryValues(rng, subs, variantOf(rng, bag, kind, ['expense', 'income'])), account: account.name,
        currency: named };
    }
    case 'foreign-amount': {
      const currencies = ABROAD.filter(([code]) => code !== ledger.settings.home);
      return { ...base, ...entryValues(rng, subs, variantOf(rng, bag, kind, ['expense', 'income'])),
        account: rng.pick(accounts).name, currency: rng.pick(currencies) };
    }
    case 'edit-expense':
    case 'edit-income':
    case 'edit-transfer': {
      // One field, any of them; or several: the account and one or more of the others.
      const [account, ...others] = EDITED[tableOf(kind)];
      const fields = variantOf(rng, bag, kind, ['one', 'several']) === 'one' ? [rng.pick(EDITED[tableOf(kind)])]
        : [account, ...shuffled(rng, others).slice(0, 1 + rng.int(others.length))];
      const [cat, sub] = subs.length ? rng.pick(subs) : ['', ''];
      return { ...base, fields, amount: amountText(rng), accountPick: rng.next(), dayOfMonth: 1 + rng.int(28), cat, sub };
    }
    default:
      return base;
  }
}

// An expense or an income (`form`; an income when there is no subcategory), keyed in a currency at a
// rate the person sets.
function entryValues(rng, subs, form) {
  if (!subs.length) form = 'income';
  const amount = amountText(rng);
  const [cat, sub] = form === 'expense' ? rng.pick(subs) : ['', ''];
  return { form, amount, rate: foreignRate(rng, amount), cat, sub, name: rng.pick(['Honoraires', 'Erstattung', '返金']) };
}

export function describeMoneyErrand(a) {
  const entry = a.target ? ` (${a.target})` : '';
  switch (a.kind) {
    case 'bill-pay': return `pay a bill from ${a.account}${entry}`;
    case 'bill-unpay': return `take back a bill's payment${entry}`;
    case 'foreign-account':
    case 'foreign-amount':
      return `add the ${a.form} of ${a.currency[0]} ${a.amount} at 1 ${a.currency[0]} = ${a.rate}`
        + ` ${a.form === 'expense' ? `for ${a.sub} from` : 'into'} ${a.account}`;
    case 'edit-expense':
    case 'edit-income':
    case 'edit-transfer':
      return `change the ${a.fields.map((f) => ({ amount: `amount to ${a.amount}`, account: `account to ${a.newAccount || 'another'}`,
        date: `date to day ${a.dayOfMonth}`, category: `category to ${a.sub}` }[f])).join(', ')} of ${a.kind.slice(5)}${entry}`;
    default: return `delete ${a.kind.slice(7)}${entry}`;
  }
}

// ---- Finding things on the screens ----

const shortDate = (day) => {
  const [y, m, d] = day.split('-').map(Number);
  return `${m}/${d}/${String(y).slice(2)}`;
};

// The list's month ("Mar 2026") moved with its arrows to the month of `day`.
async function toMonth(p, day) {
  const [y, m] = day.split('-').map(Number);
  const want = `${MONTHS[m - 1]} ${y}`;
  const month = () => [...p.model.nodes.values()].find((n) => n.outlet === 'label' && /^[A-Z][a-z]{2} \d{4}$/.test(n.text || ''))?.text;
  for (let i = 0; i < 30; i += 1) {
    const shown = month();
    if (!shown) throw new Errand(`the list shows no month on "${p.screen()}"`);
    if (shown === want) return;
    const [sm, sy] = [MONTHS.indexOf(shown.slice(0, 3)) + 1, Number(shown.slice(4))];
    await p.tap(sy * 12 + sm < y * 12 + m ? 'nextButton' : 'prevButton');
    for (const start = Date.now(); month() === shown && Date.now() - start < 2000;) await sleep(30);
  }
  throw new Errand(`the list did not reach ${want}`);
}

// The list's order (its segments at the top) set to `name`.
async function listOrder(p, name) {
  const order = await p.waitFor('sortOrder');
  const index = (order.node.items || []).indexOf(name);
  if (index < 0) throw new Errand(`the list offers no order "${name}"`);
  await p.page.send({ type: 'segment', id: order.node.id, index });
}

// The list row that shows the entry: its name, its amount and its date (or due date).
function entryRow(p, name, amount, day) {
  const date = shortDate(day);
  return p.model.layout().filter((e) => e.node.kind === 'cell' && ScreenModel.visibleRect(e)).find((c) => {
    const texts = p.model.textsIn(c);
    return texts[0] === name && texts.some((t) => cents(Math.abs(amountOf(t))) === cents(Math.abs(amount)))
      && texts.some((t) => t.includes(date));
  });
}

// Taps the entry's row, opening its section (`header`) and scrolling as a person does.
async function tapEntryRow(p, header, name, amount, day) {
  for (let round = 0; round < 2; round += 1) {
    const table = () => p.model.layout().filter((e) => e.node.kind === 'table' && ScreenModel.visibleRect(e)).pop();
    if (table()) await p.page.send({ type: 'scroll', id: table().node.id, x: 0, y: 0 });
    if (round === 1 && header && p.find(header, { kind: 'button' })) await p.tap(header, { kind: 'button' });
    for (let page = 0; page < 10; page += 1) {
      const row = entryRow(p, name, amount, day);
      if (row) { await p.page.send({ type: 'tap', id: row.node.id }); return; }
      const t = table();
      if (!t) break;
      const [, , , h] = t.node.frame;
      const content = (t.node.contentSize || [0, h])[1];
      const y = Math.min(Math.max(0, content - h), ((t.node.offset || [0, 0])[1]) + h * 0.8);
      if (y === (t.node.offset || [0, 0])[1]) break;
      await p.page.send({ type: 'scroll', id: t.node.id, x: 0, y: Math.round(y) });
    }
  }
  throw new Errand(`no row shows ${name} ${amount} on ${day} on "${p.screen()}"`);
}

// The account's transactions of a month, from the accounts screen (its section opened when it is
// closed), and the transfer's form opened from its row.
async function openTransfer(p, entry, { ledger, sql }) {
  const from = ledger.accounts.get(entry.from).name;
  await p.openFromHome('Accounts');
  await p.waitFor('Account Options');
  if (!p.row([from])) {
    const type = sql(`SELECT accountType FROM Account WHERE key = ${ledger.accounts.get(entry.from).key};`);
    if (type && p.find(type, { kind: 'button' })) await p.tap(type, { kind: 'button' });
  }
  await p.tapRow([from]);
  await p.tap('Monthly Transactions');
  await p.waitFor('sortOrder');
  await toMonth(p, entry.date);
  await tapEntryRow(p, '', 'Transfer out', entry.amount, entry.date);
  await p.waitFor('doTransferButton');
}

// The list of an entry's table, its month, and the entry's form opened from its row.
async function openEntry(p, entry, tools) {
  if (entry.table === 'Transfer') return openTransfer(p, entry, tools);
  const income = entry.table === 'Income';
  await p.openFromHome(income ? 'Income' : 'Expenses');
  await p.waitFor('+', { kind: 'baritem' });
  await listOrder(p, 'By Category');
  await toMonth(p, entry.date);
  await tapEntryRow(p, income ? entry.name : entry.cat, income ? entry.name : entry.sub, entry.amount, entry.date);
  await p.waitFor(income ? 'Update Income' : 'Update Expense');
}

// Deletes the entry of the open form: its trash, and OK on the sheet that asks.
async function deleteFromForm(p, title) {
  await p.tap('trashButton');
  await p.waitFor(/^Delete (Expense|Income|Transfer) Record\?$/);
  await p.tap('OK', { kind: 'panelbutton' });
  for (const start = Date.now(); p.screen() === title && Date.now() - start < 4000;) await sleep(30);
  if (p.screen() === title || /^alert:/.test(p.screen())) throw new Errand(`the ${title} form did not close: "${p.screen()}"`);
}

// ---- What the errands work on, found on the ledger as they start ----

// Single entries in the home currency, of a day of `month` or earlier, that a list row tells
// apart from every other.
function editable(ledger, table) {
  const home = ledger.settings.home;
  const atHome = (o) => ledger.accounts.has(o) && [home, ''].includes(ledger.accounts.get(o).currency) && ledger.accounts.get(o).name;
  const fits = {
    Expense: (e) => e.account && (!e.currency || e.currency === home) && e.detail && !e.parts.length && e.master < 0 && e.sub && e.cat,
    Income: (e) => e.account && (!e.currency || e.currency === home) && e.name,
    Transfer: (e) => atHome(e.from) && atHome(e.to) && (e.currencyAmount === '' || cents(Number(e.currencyAmount)) === cents(e.amount)),
  }[table];
  const list = [...ledger.entries.entries()].filter(([, e]) => e.table === table && fits(e) && e.amount > 0
    && /^\d{4}-\d{2}-\d{2}$/.test(e.date));
  const label = (e) => `${{ Expense: e.sub, Income: e.name, Transfer: e.from }[table]}|${cents(e.amount)}|${e.date}`;
  const count = new Map();
  for (const [, e] of list) count.set(label(e), (count.get(label(e)) || 0) + 1);
  return list.filter(([, e]) => count.get(label(e)) === 1).sort(([a], [b]) => (a < b ? -1 : 1));
}

const chosen = (list, pick) => (list.length ? list[Math.floor(pick * list.length)] : null);

// Expense bills in the home currency with a payee and a category, unpaid or paid by an expense of
// the book, each with the texts its row shows.
function bills(ledger, sql) {
  const home = ledger.settings.home;
  const rows = sql(`SELECT b.key, p.name, b.dueDate, b.amount, b.paid, ifnull(b.expenseKey, 0),
    (SELECT name FROM SubCategory WHERE key = b.subCatKey), (SELECT name FROM Category WHERE key = b.catKey) FROM Bill b
    JOIN Payee p ON p.key = b.payeeKey WHERE b.billType = 0 AND ifnull(b.subCatKey, 0) > 0 AND ifnull(b.catKey, 0) > 0
    AND (ifnull(b.currency, '') IN ('', '${home}')) AND p.name <> '' ORDER BY b.key;`).split('\n').filter(Boolean)
    .map((l) => l.split('|'));
  const byKey = new Map([...ledger.bills.entries()].map(([o, b]) => [b.key, o]));
  const payments = new Map([...ledger.entries.entries()].filter(([, e]) => e.table === 'Expense').map(([id, e]) => [e.key, id]));
  return rows.filter((f) => byKey.has(Number(f[0])) && !/\n/.test(f[1])).map((f) => ({ origin: byKey.get(Number(f[0])),
    payee: f[1], due: f[2].slice(0, 10), amount: Number(f[3]), paid: f[4] === 'Y', payment: payments.get(Number(f[5])),
    sub: f[6], cat: f[7] }));
}

// The bills list in its list form, at the month of the bill (its section opened: a month reached
// by the arrows shows its sections closed), and the bill's form opened.
async function openBill(p, bill) {
  await p.openFromHome('Bills');
  await listOrder(p, 'List');
  await toMonth(p, bill.due);
  await tapEntryRow(p, bill.paid ? 'Paid' : 'Unpaid', bill.payee, bill.amount, bill.due);
  await p.waitFor(/^(Update|View) Bill$/);
}

// ---- The errands ----

async function payBill(p, a, { ledger, sql }) {
  const bill = chosen(bills(ledger, sql).filter((b) => !b.paid), a.pick);
  if (!bill) throw new Errand('no unpaid bill to pay');
  a.target = bill.origin;
  a.bill = bill;
  await openBill(p, bill);
  await p.tap('Make Payment');
  await p.waitFor('Add Expense');
  a.day = shownDay(p, 'expDate');
  await pickAccount(p, 'Pick account', a.account);
  await saveForm(p, 'Add Expense');
}

async function unpayBill(p, a, tools) {
  const paid = bills(tools.ledger, tools.sql).filter((b) => b.paid && b.payment);
  // With no payment to take back, the person pays a bill first.
  if (!paid.length) {
    a.kind = 'bill-pay';
    return payBill(p, a, tools);
  }
  const bill = chosen(paid, a.pick);
  a.target = bill.payment;
  a.bill = bill;
  await openBill(p, bill);
  await p.tap('View Payment');
  await p.waitFor('Update Expense');
  await deleteFromForm(p, 'Update Expense');
}

// A field cleared and typed into key by key, as a person types.
async function typeKeys(p, want, text) {
  await p.type(want, '');
  const keys = Array.from(text);
  for (let i = 1; i <= keys.length; i += 1) await p.type(want, keys.slice(0, i).join(''));
  const field = await p.waitFor(want);
  if (field.node.text !== text) throw new Errand(`"${want}" shows "${field.node.text}" after typing "${text}"`);
}

// The pad's currency set to `code` at the person's rate, and the amount keyed.
async function padInCurrency(p, a) {
  await p.tap('Enter amount');
  await p.waitFor('displayField');
  await p.tap('currencySelect');
  await p.waitFor('selectCurrencyButton');
  await p.tap('selectCurrencyButton');
  await p.tapRow([a.currency[1]]);
  // The rate is looked up first (in vain, offline); the person then types their own.
  await p.waitFor(/^Couldn't get latest rate/);
  await typeKeys(p, 'exchangeRateField', a.rate);
  await p.tap('Save', { kind: 'baritem' });
  await p.waitFor('displayField');
  const rate = [...p.model.nodes.values()].find((n) => n.outlet === 'rateField');
  if (!rate || !rate.text.includes(`1 ${a.currency[0]} = `)) throw new Errand(`the pad shows no rate for ${a.currency[0]}`);
  a.rateShown = rate.text;
  await p.pad(a.amount);
}

async function foreignEntry(p, a) {
  const income = a.form === 'income';
  await openForm(p, income ? 'Income' : 'Expenses', income ? 'Add Income' : 'Add Expense');
  a.day = shownDay(p, income ? 'incomeDate' : 'expDate');
  if (income) await p.type('name', a.name);
  else await pickCategory(p, a.cat, a.sub);
  await padInCurrency(p, a);
  await pickAccount(p, 'Pick account', a.account);
  await saveForm(p, income ? 'Add Income' : 'Add Expense');
}

async function editEntry(p, a, tools) {
  const { ledger } = tools;
  const table = tableOf(a.kind);
  const found = chosen(editable(ledger, table), a.pick);
  if (!found) throw new Errand(`no ${table.toLowerCase()} to change`);
  const [id, entry] = found;
  a.target = id;
  // The new account is another home account than the entry's; a transfer's is the one it goes
  // to, and it comes from another still.
  const own = table === 'Transfer' ? [entry.from, entry.to] : [entry.account];
  const others = choices(ledger, tools.sql).accounts.filter((o) => !own.includes(o.origin));
  a.newAccount = others.length ? others[Math.floor(a.accountPick * others.length)].name : undefined;
  if (!a.newAccount) a.fields = a.fields.filter((f) => f !== 'account');
  a.newDate = `${entry.date.slice(0, 8)}${String(a.dayOfMonth).padStart(2, '0')}`;
  if (!a.fields.length) a.fields = ['amount'];
  await openEntry(p, entry, tools);
  const title = { Income: 'Update Income', Expense: 'Update Expense', Transfer: 'Transfer' }[table];
  if (a.fields.includes('category')) {
    await pickCategory(p, a.cat, a.sub);
    await p.waitFor(title);
  }
  if (a.fields.includes('date')) {
    await p.tap('Pick date');
    await p.setDate('datePicker', a.newDate);
    await p.tap('Select', { kind: 'baritem' });
    await p.waitFor(title);
  }
  if (a.fields.includes('amount')) {
    await p.tap('Enter amount');
    await p.pad(a.amount);
  }
  if (a.fields.includes('account')) await pickAccount(p, table === 'Transfer' ? 'Pick to account' : 'Pick account', a.newAccount);
  if (table === 'Transfer') await updateTransfer(p);
  else await saveForm(p, title);
}

// The transfer form's Update, and its word that the transfer went through.
async function updateTransfer(p) {
  await p.tap('doTransferButton');
  await p.waitFor(/^Transfer Complete/);
}

async function deleteEntry(p, a, tools) {
  const table = tableOf(a.kind);
  const found = chosen(editable(tools.ledger, table), a.pick);
  if (!found) throw new Errand(`no ${table.toLowerCase()} to delete`);
  a.target = found[0];
  await openEntry(p, found[1], tools);
  await deleteFromForm(p, { Income: 'Update Income', Expense: 'Update Expense', Transfer: 'Transfer' }[table]);
}

// Plays a money errand. `tools.ledger`: the ledger as the errand starts; `tools.sql` reads it.
export function runMoneyErrand(p, a, tools) {
  switch (a.kind) {
    case 'bill-pay': return payBill(p, a, tools);
    case 'bill-unpay': return unpayBill(p, a, tools);
    case 'foreign-account':
    case 'foreign-amount': return foreignEntry(p, a);
    case 'edit-expense':
    case 'edit-income':
    case 'edit-transfer': return editEntry(p, a, tools);
    default: return deleteEntry(p, a, tools);
  }
}

// ---- What the app stored, against what the person did ----

// Adds to `problems` and `records` as the walker's errand outcome does. `fresh()`: the new entries
// the errand's device made; `stored(table, what, shape, meaning)` takes one of them as the
// person's (answers it, or null); `expect(entry, shape, what)` holds an entry's fields against
// what the person chose.
export function moneyOutcome(a, before, after, { problems, records, fresh, stored, expect, originOf }) {
  const what = describeMoneyErrand(a);
  const gone = (id) => {
    if (after.entries.has(id)) problems.push(`${what}: the entry is still stored`);
    const others = fresh().filter(([fid]) => fid !== id);
    if (others.length) problems.push(`${what}: the app stored ${others.length} new entries beside`);
  };
  switch (a.kind) {
    case 'bill-pay': {
      // The payment is the bill's amount, in the bill's category, from the account picked.
      const account = originOf(a.account);
      const { amount, due, sub, cat } = a.bill;
      const meaning = { movements: [{ account, sign: -1, type: 1, amount, date: a.day }],
        expenses: [{ date: a.day, amount, sub, cat }] };
      stored('Expense', `${what}: the payment of the bill of ${amount} due ${due}`, { amount, account, date: a.day, sub }, meaning);
      if (!after.bills.get(a.target)?.paid) problems.push(`${what}: the bill is not marked paid`);
      break;
    }
    case 'bill-unpay': {
      gone(a.target);
      const bill = after.bills.get(a.bill.origin);
      if (bill && bill.paid) problems.push(`${what}: the bill is still marked paid without its payment`);
      break;
    }
    case 'foreign-account':
    case 'foreign-amount': {
      const account = originOf(a.account);
      const home = converted(a.amount, a.rate);
      const inAccount = (before.accounts.get(account)?.currency || before.settings.home) === a.currency[0];
      const moved = inAccount ? Number(a.amount) : Math.round(home * 100) / 100;
      const table = a.form === 'income' ? 'Income' : 'Expense';
      const meaning = { movements: [{ account, sign: table === 'Income' ? 1 : -1, type: table === 'Income' ? 2 : 1,
        amount: moved, date: a.day }] };
      if (table === 'Income') meaning.income = [{ date: a.day, amount: Math.round(home * 100) / 100 }];
      else meaning.expenses = [{ date: a.day, amount: Math.round(home * 100) / 100, sub: a.sub, cat: a.cat }];
      const shape = { currency: a.currency[0], currencyAmount: a.amount, account, date: a.day,
        ...(table === 'Income' ? {} : { sub: a.sub }) };
      const record = stored(table, what, shape, meaning);
      if (record && Math.abs(record[1].amount - home) > 0.005 + 1e-9) {
        problems.push(`${what}: the app stored the home amount ${record[1].amount}, ${a.amount} at ${a.rate} is ${home.toFixed(4)}`);
      }
      break;
    }
    case 'edit-expense':
    case 'edit-income':
    case 'edit-transfer': {
      const was = before.entries.get(a.target);
      const is = after.entries.get(a.target);
      if (!is) { problems.push(`${what}: the entry is gone`); break; }
      const meant = { ...was };
      // A transfer between home accounts moves its amount out and in.
      if (a.fields.includes('amount')) {
        Object.assign(meant, { amount: Number(a.amount), currencyAmount: was.table === 'Transfer' ? '' : a.amount });
      }
      if (a.fields.includes('account')) meant[was.table === 'Transfer' ? 'to' : 'account'] = originOf(a.newAccount);
      if (a.fields.includes('date')) meant.date = a.newDate;
      if (a.fields.includes('category')) Object.assign(meant, { sub: a.sub, cat: a.cat });
      const shape = { amount: meant.amount, date: meant.date, ...{
        Expense: { account: meant.account, sub: meant.sub },
        Income: { account: meant.account, name: was.name },
        Transfer: { from: meant.from, to: meant.to } }[was.table] };
      expect(is, shape, what);
      if (fresh().length) problems.push(`${what}: the app stored a new entry beside`);
      records.push([a.target, is, meaningOf(meant, after)]);
      break;
    }
    default:
      gone(a.target);
  }
}
