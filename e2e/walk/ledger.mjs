// The walker's ledger and what must hold of it: a ledger seeded through the app's own write
// operations (the test driver), and the checks a walk makes of it: the database is sound, every
// account's balance as the app holds it is what its movements add up to, every movement belongs
// to the entry it stands for, and the home screen's figures are the sums of their entries.
import { launchApp, ledgerReady, sqlOn } from '../lib/app.mjs';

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
  ['recurringTransfer', { name: 'Épargne', from: 'Compte courant', to: 'Sparkonto', amount: '100', next: '2026-04-04',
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

const num = (text) => (text === '' || text === undefined ? 0 : Number(text));
const cents = (x) => Math.round(x * 100);

// The app's local time now ("yyyy-MM-dd HH:mm:ss"), as its clock reads it: the ledger's sums are
// taken on the app's day, not the machine's.
export async function appNow(app) {
  const reply = await app.driver({ do: 'clock' });
  if (!reply.ok) throw new Error(`the app could not say its time: ${reply.error}`);
  return reply.now;
}

// Problems found in the ledger of a running app, as sentences; none when all is well.
export async function ledgerProblems(app, documents) {
  const problems = [];
  const today = `date('${await appNow(app)}')`;
  const integrity = sqlOn(documents, 'PRAGMA integrity_check;');
  if (integrity !== 'ok') problems.push(`integrity_check says ${integrity.slice(0, 300)}`);

  // Every movement stands for its entry, on the entry's account, in the account's currency.
  const orphans = sqlOn(documents, `
    SELECT 'a movement of type ' || t.transType || ' for entry ' || t.transKey || ' on account ' || t.accountKey
      || ' has no such entry'
    FROM AccountTrans t WHERE
      (t.transType = 1 AND NOT EXISTS (SELECT 1 FROM Expense e WHERE e.key = t.transKey AND e.payFrom = t.accountKey))
      OR (t.transType = 2 AND NOT EXISTS (SELECT 1 FROM Income i WHERE i.key = t.transKey AND i.addIncomeTo = t.accountKey))
      OR (t.transType = 3 AND NOT EXISTS (SELECT 1 FROM Transfer r WHERE r.key = t.transKey AND r.fromAccount = t.accountKey))
      OR (t.transType = 4 AND NOT EXISTS (SELECT 1 FROM Transfer r WHERE r.key = t.transKey AND r.toAccount = t.accountKey));`);
  if (orphans) problems.push(...orphans.split('\n').slice(0, 5));
  const missing = sqlOn(documents, `
    SELECT 'expense ' || e.key || ' paid from account ' || e.payFrom || ' has ' || count(t.transKey) || ' movements'
      FROM Expense e JOIN Account a ON a.key = e.payFrom
      LEFT JOIN AccountTrans t ON t.transType = 1 AND t.transKey = e.key
      WHERE ifnull(e.masterKey, 0) <= 0 GROUP BY e.key HAVING count(t.transKey) <> 1
    UNION ALL
    SELECT 'income ' || i.key || ' into account ' || i.addIncomeTo || ' has ' || count(t.transKey) || ' movements'
      FROM Income i JOIN Account a ON a.key = i.addIncomeTo
      LEFT JOIN AccountTrans t ON t.transType = 2 AND t.transKey = i.key GROUP BY i.key HAVING count(t.transKey) <> 1
    UNION ALL
    SELECT 'transfer ' || r.key || ' has ' || count(t.transKey) || ' movements'
      FROM Transfer r LEFT JOIN AccountTrans t ON t.transType IN (3, 4) AND t.transKey = r.key
      WHERE r.fromAccount > 0 AND r.toAccount > 0 GROUP BY r.key HAVING count(t.transKey) <> 2;`);
  if (missing) problems.push(...missing.split('\n').slice(0, 5));
  const amounts = sqlOn(documents, `
    SELECT 'expense ' || e.key || ' of ' || ifnull(e.currencyAmount, e.amount) || ' ' || ifnull(e.currency, '')
        || ' moved ' || t.transAmount || ' on account ' || a.name
      FROM Expense e JOIN AccountTrans t ON t.transType = 1 AND t.transKey = e.key JOIN Account a ON a.key = t.accountKey
      WHERE e.isDetailEntry = 'Y' AND ifnull(e.masterKey, 0) <= 0
        AND abs(t.transAmount - CASE WHEN ifnull(nullif(e.currency, ''), (SELECT currency FROM Settings))
              = ifnull(nullif(a.currency, ''), (SELECT currency FROM Settings))
            THEN CAST(ifnull(e.currencyAmount, e.amount) AS REAL) ELSE e.amount END) > 0.005
    UNION ALL
    SELECT 'transfer ' || r.key || ' moved ' || t.transAmount || ' (type ' || t.transType || ') for '
        || r.currencyAmount || ' out and ' || r.amount || ' in'
      FROM Transfer r JOIN AccountTrans t ON t.transType IN (3, 4) AND t.transKey = r.key
      WHERE abs(t.transAmount - CASE t.transType WHEN 3 THEN CAST(ifnull(r.currencyAmount, r.amount) AS REAL)
            ELSE r.amount END) > 0.005;`);
  if (amounts) problems.push(...amounts.split('\n').slice(0, 5));

  // Each account's balance as the app holds it against its opening balance and movements.
  const reply = await app.driver({ do: 'balances' });
  if (!reply.ok) {
    problems.push(`the app could not say its balances: ${reply.error}`);
    return problems;
  }
  const future = sqlOn(documents, 'SELECT includeFutureTrans FROM Settings;') === 'Y';
  const rows = sqlOn(documents, `
    SELECT ifnull(d.deviceId, '') || '/' || a.deviceKey, a.name, a.balance,
      (SELECT total(transAmount) FROM AccountTrans t WHERE t.accountKey = a.key AND transType IN (2, 4, 8)
         AND transDate >= date(a.balanceDate) ${future ? '' : `AND transDate <= ${today}`}),
      (SELECT total(transAmount) FROM AccountTrans t WHERE t.accountKey = a.key AND transType IN (1, 3, 7)
         AND transDate >= date(a.balanceDate) ${future ? '' : `AND transDate <= ${today}`})
    FROM Account a LEFT JOIN DeviceInfo d ON d.key = a.deviceIdKey;`);
  for (const line of rows ? rows.split('\n') : []) {
    const [origin, name, opening, fundsIn, fundsOut] = line.split('|');
    const shown = reply.balances[origin];
    const expected = num(opening) + num(fundsIn) - num(fundsOut);
    if (shown === undefined) problems.push(`the app has no balance for account ${name}`);
    else if (cents(Number(shown)) !== cents(expected)) {
      problems.push(`account ${name}: the app says ${shown}, its movements add up to ${expected.toFixed(2)}`);
    }
  }
  return problems;
}

// The home screen's figures as the ledger defines them, in the home currency: the expenses and the
// income of the current monthly cycle, and the bills due this calendar month (paid and unpaid).
export function homeSums(documents, now) {
  const start = Number(sqlOn(documents, 'SELECT monthlyCycleStart FROM Settings;')) || 1;
  const today = Number(now.slice(8, 10));
  const months = today < start ? -1 : 0;
  const cycle = `date >= date('${now}', 'start of month', '${months} months', '${start - 1} days')
    AND date <= date('${now}', 'start of month', '${months} months', '${start - 1} days', '+1 months', '-1 day')`;
  const expenses = num(sqlOn(documents, `SELECT total(amount) FROM Expense WHERE isDetailEntry = 'Y' AND ${cycle};`));
  const income = num(sqlOn(documents, `SELECT total(amount) FROM Income WHERE ${cycle};`));
  const home = sqlOn(documents, 'SELECT currency FROM Settings;');
  const bills = num(sqlOn(documents, `
    SELECT total(ifnull(CAST(currencyAmount AS REAL), amount)
      * ifnull((SELECT CAST(exchangeRate AS REAL) FROM Currency c WHERE c.code = ifnull(nullif(b.currency, ''), '${home}')
               AND c.code <> '${home}'), 1))
    FROM Bill b WHERE dueDate >= date('${now}', 'start of month')
      AND dueDate <= date('${now}', 'start of month', '+1 months', '-1 day');`));
  return { expenses, income, bills };
}
