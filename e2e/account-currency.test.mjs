// Browser test of a foreign-currency account in the real brivane, on a phone, a larger phone and a
// tablet: an account in euros is added from the accounts screen (reached from the home screen) and
// another from the account picker of a new expense (reached through the expense list); each is
// picked as "Euro (EUR)" from the currency list, stored in EUR and shown with its balance in euros
// and its value in the home currency at the rate the exchange-rate service gave (on the tablet, the
// home screen's Accounts total beside it too). A dinar account of 1.234, three decimals with dollars
// at home, is opened from its info screen, shown as 1.234 and saved unchanged: it keeps 1.234.
import http from 'node:http';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import assert from 'node:assert/strict';

import { everyDevice, requireApp, sqlcipher } from './lib/app.mjs';
import {
  barButton, byLabel, byOutlet, byText, gone, launchBrowser, navbarWith, requireBrowser, rowWith, screenshot, settled,
} from './lib/browser.mjs';
import { goHome, rowShowsExactly } from './lib/person.mjs';

const playwright = requireBrowser();
requireApp();

// The exchange-rate service on loopback: one euro is worth 1.25 dollars.
const rates = http.createServer((req, res) => {
  res.setHeader('Content-Type', 'application/json');
  if (req.url.startsWith('/api/v1/rate/EUR/')) return res.end(JSON.stringify({ result: 'success', rate: 1.25 }));
  if (req.url.startsWith('/api/v1/rates/')) return res.end(JSON.stringify([{ from: 'EUR', rate: 1.25 }]));
  res.statusCode = 404;
  res.end('{}');
});
await new Promise((resolve) => rates.listen(0, '127.0.0.1', resolve));
const ratesEnv = { BRIVANE_EXCHANGE_RATE_URL: `http://127.0.0.1:${rates.address().port}` };

// Dollars at home whatever the host's locale; no euro rate yet; a dinar account with three decimals.
const LEDGER = `
  UPDATE Settings SET currency = 'USD', locale = 'en_US';
  DELETE FROM Currency WHERE code IN ('USD', 'EUR', 'KWD');
  INSERT INTO Currency (code, name, locale, exchangeRate) VALUES ('USD', 'United States Dollar (USD)', 'en_US', '1.0');
  INSERT INTO Currency (code, name, locale) VALUES ('EUR', 'Euro (EUR)', 'fr_FR');
  INSERT INTO Currency (code, name, locale, exchangeRate) VALUES ('KWD', 'Kuwaiti Dinar (KWD)', 'en_KW', '3.25');
  INSERT INTO Account (name, accountType, balance, balanceDate, includeAccount, deleteOK, seqNum, currency, icon)
    VALUES ('Dinar savings', 'Bank', 1.234, date('now', 'localtime', 'start of month'), 'Y', 'Y', 0, 'KWD', 'Bank.png');
  INSERT INTO AccountTrans (accountKey, timeStamp, transType, transKey, transAmount, transDate)
    SELECT key, balanceDate || ' 00:00:00', 0, key, balance, balanceDate FROM Account WHERE name = 'Dinar savings';`;

const expectText = (page, outlet, text) =>
  page.waitForFunction(({ o, x }) => {
    const el = [...document.querySelectorAll(`[data-outlet="${o}"]`)].pop();
    return el && (el.value !== undefined ? el.value : el.textContent).trim() === x;
  }, { o: outlet, x: text });

async function typeInto(page, outlet, text) {
  await byOutlet(page, outlet).click();
  await page.keyboard.type(text);
}

// The account form open and empty: name, type, a balance of 100 from the amount pad, Euro picked.
async function fillInEuros(page, device, name, type) {
  await navbarWith(page, 'Add Account').waitFor();
  await typeInto(page, 'name', name);
  await typeInto(page, 'accountType', type);
  await byLabel(page, 'Pick currency').click();
  await navbarWith(page, 'Select Currency').waitFor();
  await screenshot(page, `account-currency-${device}-list`);
  await rowWith(page, 'Euro (EUR)').click();
  await expectText(page, 'currency', 'EUR');
  await expectText(page, 'currencyTextField', 'EUR');
  await byLabel(page, 'Enter amount').click();
  await byOutlet(page, 'displayField').waitFor();
  await byOutlet(page, 'ac').click();
  for (const key of ['one', 'zero', 'zero']) await byOutlet(page, key).click();
  await barButton(page, 'Save').click();
  await gone(byOutlet(page, 'displayField'));
  await expectText(page, 'balance', '100.00');
  await screenshot(page, `account-currency-${device}-${type.toLowerCase()}`);
  await barButton(page, 'Save').click();
  await gone(navbarWith(page, 'Add Account'));
}

function storedCurrency(documents, name) {
  return execFileSync(sqlcipher, [path.join(documents, 'brivane.db'),
    `SELECT currency || '|' || (SELECT exchangeRate FROM Currency WHERE code = 'EUR') FROM Account WHERE name = '${name.replace(/'/g, "''")}';`],
  { encoding: 'utf8' }).trim();
}

async function openFromHome(page, device, label) {
  await goHome(page, device);
  if (device === 'tablet') await byText(page, label).click();
  else await byLabel(page, label).click();
}

async function fromTheAccountsScreen(page, device, documents) {
  await openFromHome(page, device, 'Accounts');
  await navbarWith(page, 'Accounts').waitFor();
  await barButton(page, '+').click();
  await fillInEuros(page, device, "Livret d'épargne", 'Épargne');
  await navbarWith(page, 'Accounts').waitFor();
  const account = rowWith(page, "Livret d'épargne");
  await settled(page);
  if (!(await account.isVisible())) await byLabel(page, 'Épargne').click();  // a closed section opens
  await account.waitFor();
  const text = await account.textContent();
  assert.match(text, /100,00\s€/, `the balance in euros: ${text}`);
  assert.match(text, /\$125\.00/, `the value in dollars: ${text}`);
  assert.equal(storedCurrency(documents, "Livret d'épargne"), 'EUR|1.25');
  // Beside it on a tablet, the home screen's Accounts row counts the account at the rate fetched for it,
  // with the dinar account's $4.01.
  if (device === 'tablet') await rowShowsExactly(page, ['Accounts', '$129.01']);
  await screenshot(page, `account-currency-${device}-accounts`);
}

async function fromTheAccountPicker(page, device, documents) {
  await openFromHome(page, device, 'Expenses');
  await barButton(page, '+').click();
  await navbarWith(page, 'Add Expense').waitFor();
  await byLabel(page, 'Pick account').click();
  await navbarWith(page, 'Select Account').waitFor();
  await barButton(page, '+').click();
  await fillInEuros(page, device, 'Compte joint Zoë', 'Courant');
  await navbarWith(page, 'Select Account').waitFor();
  const shown = rowWith(page, 'Compte joint Zoë');
  await shown.waitFor();
  assert.match(await shown.textContent(), /100,00\s€/);
  assert.equal(storedCurrency(documents, 'Compte joint Zoë'), 'EUR|1.25');
  await screenshot(page, `account-currency-${device}-picker`);
}

const storedBalance = (documents, name) => execFileSync(sqlcipher, [path.join(documents, 'brivane.db'),
  `SELECT balance || '|' || (SELECT group_concat(transAmount) FROM AccountTrans T WHERE T.accountKey = A.key)
   FROM Account A WHERE name = '${name}';`], { encoding: 'utf8' }).trim();

// The dinar account from the accounts screen: its info, Edit, Save without a change.
async function savedUnchanged(page, device, documents) {
  await openFromHome(page, device, 'Accounts');
  await navbarWith(page, 'Accounts').waitFor();
  await rowShowsExactly(page, ['Dinar savings', 'KWD 1.234', '$4.01']);
  await rowWith(page, 'Dinar savings').click();
  await barButton(page, 'Edit').click();
  await navbarWith(page, 'Update Account').waitFor();
  await expectText(page, 'balance', '1.234');
  await screenshot(page, `account-currency-${device}-dinar-form`);
  await barButton(page, 'Save').click();
  await gone(navbarWith(page, 'Update Account'));
  assert.equal(storedBalance(documents, 'Dinar savings'), '1.234|1.234');
  await rowShowsExactly(page, ['KWD 1.234']);
  await screenshot(page, `account-currency-${device}-dinar-info`);
}

const browser = await launchBrowser(playwright);
const passed = await everyDevice(browser, 'account-currency', LEDGER, async (page, device, documents) => {
  await savedUnchanged(page, device, documents);
  await fromTheAccountsScreen(page, device, documents);
  await fromTheAccountPicker(page, device, documents);
}, undefined, { env: ratesEnv });
await browser.close();
rates.close();
process.exit(passed ? 0 : 1);
