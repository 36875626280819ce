// The random walker: the real app started on a seeded ledger, walked by a tireless stranger who
// taps, types and swipes at random among what a person could use at each moment, and now and then
// does an errand with purpose (an expense, a split expense, an income, a transfer, a bank statement
// reviewed and processed, a recurring entry or a budget set up, days let pass): every ERRAND_EVERY-th
// step, every kind in each round (errands.mjs). The walker keeps its own book of what the person put
// in (book.mjs): after every step the process lives and answers its page, its log holds no error it
// should not, and every entry's account movements are the book's; after each errand the stored rows
// are what was typed and chosen; every CHECK_EVERY steps, after every budget set and every time days
// pass, and at the end the walk goes home and compares the home figures, every account's balance and
// what each budget shows with the book's own sums; and, once the app has stopped, the ledger it ends
// with must come back row for row from a backup of it, on both of the restore's paths. A failing walk
// is played again from its seed and shortened, within a time budget, to the fewest steps that still
// fail.
import { appendFileSync, cpSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { documentsFolder, launchApp, ledgerReady, offline, ranAgain, removeDocuments, runsOf, sqlOn } from '../lib/app.mjs';
import { chooseAction, describeAction, eventsFor, nothingUsable, randomSource } from './actions.mjs';
import { Book, cents, decimalsOf, readLedger } from './book.mjs';
import { KINDS, chooseErrand, describeErrand, errandOutcome, runErrand, statementOf } from './errands.mjs';
import { WALK_CLOCK, appNow, roundTripProblem, seedLedger } from './ledger.mjs';
import { remainsProblems } from './time.mjs';
import { ProtocolPage } from './page.mjs';
import { Errand, Person } from './person.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const RECEIPT = readFileSync(path.join(here, '..', 'fixtures', 'receipt.jpg'));
export const CHECK_EVERY = Number(process.env.BRIVANE_WALK_CHECK_EVERY || 60);
// Every how many steps the person does an errand: a round of every kind within the first minute.
const ERRAND_EVERY = Number(process.env.BRIVANE_WALK_ERRAND_EVERY || 3);
// The errands after which a walk alone checks at once what the budgets show and carry.
const CHECKED_AFTER = ['budget', 'time'];
// Steps in a row with nothing a person could use, after which the walk counts the person stuck.
const STUCK_STEPS = 25;

// The app's environment during a walk: a fixed zone and language, no network.
export const walkEnv = { ...offline, TZ: 'Europe/Berlin', LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8' };

// Log lines that say something went wrong inside the app, unless a line of EXPECTED explains them:
// an exception, a crash, an SQL statement the database refused (the write layer ends such a line
// with the database's error in brackets), a screen's statement that could not be prepared, a
// layout the app could not build. Outside input the app refuses, with its own words, is no error.
const ERRORS = [/exception/i, /terminate called|assertion .*failed|segmentation|sanitizer/i,
  /\[[^\]]*\]\.\s*$/, /error in select statement/i, /layout ?error|unknown (class|key)|unbound outlet|no handler/i];
const EXPECTED = [
  // No network in a walk: the look-ups that would go out fail at once.
  /exchange rate|latest rate|rate look-?up|rates? (service|request)/i,
  /127\.0\.0\.1:9\b/,
];

export function unexpectedErrors(lines) {
  return lines.filter((l) => ERRORS.some((re) => re.test(l)) && !EXPECTED.some((re) => re.test(l)));
}

// A run of the app on a copy of a ledger, with its page open and the walker's book of it.
export class Run {
  static async start(pristine, device, { env = walkEnv, book = null } = {}) {
    const run = new Run();
    run.documents = documentsFolder(`brivane-walk-${device}-`);
    cpSync(pristine, run.documents, { recursive: true });
    run.device = device;
    run.env = env;
    run.counts = { errands: 0, abandoned: 0, checkpoints: 0, atHome: 0, restarts: 0, kinds: {}, firstReached: {} };
    run.step = 0;
    run.started = Date.now();
    await run.launch();
    run.self = (await run.app.driver({ do: 'status' })).deviceId;
    run.seen = run.read();
    // A family shares one book; a walk alone starts its own from the ledger it walks on.
    run.book = book || new Book(run.seen);
    return run;
  }

  async launch() {
    this.app = await launchApp(this.documents, this.device, { clock: WALK_CLOCK, env: this.env });
    this.logSeen = 0;
    await this.openPage();
  }

  // The page opened on the app's current run, as the tab reconnects after a restart in place.
  async openPage() {
    this.runs = runsOf(this.app);
    this.page = new ProtocolPage(this.app.url);
    await this.page.open();
    // The ledger is read by the checks only once the app has made or opened it.
    await ledgerReady(this.app);
  }

  read() { return readLedger(this.documents, this.self); }

  sql(statement) { return sqlOn(this.documents, statement); }

  async today() {
    this.lastDay = (await appNow(this.app)).slice(0, 10);
    return this.lastDay;
  }

  // Whether the app's restart prompt ran it again in its own process; then its page is opened anew.
  async ranAgain(waitMs) {
    try {
      await ranAgain(this.app, this.runs, waitMs);
    } catch {
      return false;
    }
    this.page.close();
    await this.openPage();
    return true;
  }

  // After the app ran again on a whole new ledger (a full reset, a restore): the new ledger is the
  // book's start. Answers a problem when the app's day went back (the days let pass stay passed).
  async takeNewLedger() {
    this.counts.restarts += 1;
    const dayBefore = this.lastDay;
    await ledgerReady(this.app);
    if (!(await ledgerReadable(this))) throw new Error('the new ledger cannot be read');
    this.self = (await this.app.driver({ do: 'status' })).deviceId;
    this.seen = this.read();
    if (!this.family) this.book = new Book(this.seen);
    const day = await this.today();
    return dayBefore && day < dayBefore ? `the app's day went back from ${dayBefore} to ${day} when it started again` : null;
  }

  // The log lines written since the last call.
  newLogLines() {
    const log = this.app.log();
    const lines = log.slice(this.logSeen).split('\n').filter(Boolean);
    this.logSeen = log.length;
    return lines;
  }

  // Stops the app and answers whether the ledger it leaves comes back whole from a backup of it.
  async stopAndRoundTrip() {
    if (this.page) this.page.close();
    if (this.app) await this.app.stop();
    return roundTripProblem(this.documents);
  }

  async stop() {
    if (this.page) this.page.close();
    if (this.app) await this.app.stop();
    if (this.app && process.env.BRIVANE_WALK_LOG_DIR) {
      appendFileSync(path.join(process.env.BRIVANE_WALK_LOG_DIR, `${this.device}.log`), this.app.log());
    }
    removeDocuments(this.documents);
  }
}

// Plays an action and checks the app after it; answers the problem it ended in, or null. An event
// the app could not answer because its restart prompt ended it is no problem: it starts again.
export async function takeStep(run, action) {
  run.restarted = false;
  run.errandDone = null;
  let problem;
  try {
    problem = (await play(run, action)) || (await stepProblems(run));
  } catch (err) {
    problem = (await stepProblems(run)) || (run.restarted ? null : String(err.message || err));
  }
  if (!problem && !run.restarted && !(await ledgerReadable(run))) {
    // The ledger is being replaced (a full reset, a restore): the app ends or runs again.
    problem = await stepProblems(run);
    if (!problem && !run.restarted) problem = 'the ledger cannot be read, and the app did not start again';
  }
  if (run.restarted) return problem || (await run.takeNewLedger());
  return problem || bookProblems(run);
}

// Whether the ledger can be read: false when it cannot for 10 s or the app starts again meanwhile.
async function ledgerReadable(run) {
  for (const start = Date.now(); Date.now() - start < 10000;) {
    try {
      run.read();
      return true;
    } catch {
      if (run.app.child.exitCode !== null || runsOf(run.app) > run.runs) return false;
      await new Promise((r) => setTimeout(r, 200));
    }
  }
  return false;
}

// Plays one action; answers a failure sentence, or null.
async function play(run, action) {
  if (action.type === 'errand') return playErrand(run, action);
  const events = eventsFor(run.page.model, action);
  if (!events) return null;
  for (const event of events) {
    if (event.upload !== undefined) await run.page.upload(event.upload, RECEIPT, 'image/jpeg');
    else await run.page.send(event);
  }
  return null;
}

// An errand played on the screens; afterwards the new entries must be what the person put in, and
// go into the book as such. An errand the screens did not let through is left (the walk goes on
// from where it stands); whatever it saved on the way the book takes as a random step's doing.
async function playErrand(run, action) {
  const before = run.seen;
  const today = await run.today();
  const person = new Person(run.page, run.device);
  try {
    await runErrand(person, action, {
      hand: (name) => run.page.document(name, statementOf(action, today.slice(0, 7))),
      clock: (at) => run.app.setClock(at), sql: (s) => run.sql(s), book: run.book, self: run.self, ledger: before, today,
    });
  } catch (err) {
    if (!(err instanceof Errand)) throw err;
    run.counts.abandoned += 1;
    if (process.env.BRIVANE_WALK_TRACE) console.log(`    errand left: ${err.message}`);
    return null;
  }
  run.counts.errands += 1;
  run.counts.kinds[action.kind] = (run.counts.kinds[action.kind] || 0) + 1;
  run.counts.firstReached[action.kind] ??= { step: run.step, seconds: Math.round((Date.now() - run.started) / 1000) };
  run.errandDone = action.kind;
  const after = run.read();
  const { problems, records } = errandOutcome(action, before, after, today, run.self, (s) => run.sql(s));
  // Entries the errand saved beside its own (rows an earlier statement left ready) are taken after
  // the step, as a random step's.
  for (const record of records) run.book.record(...record);
  return problems.length ? problems.join('\n') : null;
}

// After every step: what changed in the ledger since the last step is the person's doing (or, in a
// family, another device's, received); the book takes it. A walk alone then checks every entry's
// movements against the book.
function bookProblems(run) {
  const now = run.read();
  const changed = run.book.changedIn(now).filter((id) => {
    const was = run.seen.entries.get(id);
    const is = now.entries.get(id);
    return JSON.stringify(was) !== JSON.stringify(is);
  });
  run.book.adopt(now, changed);
  run.seen = now;
  if (run.family) return null;
  const problems = run.book.movementProblems(now);
  return problems.length ? problems.slice(0, 5).join('\n') : null;
}

// After every step: the app lives (or ran again through its restart prompt, its page opened anew as
// the tab reconnects; or ended through it, and is started again as a person would), answers its
// page, and logged no error it should not have.
async function stepProblems(run) {
  const alive = run.app.child.exitCode === null;
  if (!alive || runsOf(run.app) > run.runs || !(await run.page.answers())) {
    if (alive && (await run.ranAgain(20000))) {
      run.restarted = true;
      return null;
    }
    const code = await Promise.race([run.app.exited, new Promise((r) => setTimeout(() => r(undefined), 5000))]);
    if (code === undefined) return 'the app does not answer its page';
    if (code === 3) {
      run.page.close();
      await run.launch();
      run.restarted = true;
      return null;
    }
    return `the app ended (${code})\n${run.app.log().split('\n').slice(-15).join('\n')}`;
  }
  const errors = unexpectedErrors(run.newLogLines());
  if (errors.length) return `the log says: ${errors.slice(0, 3).join('\n')}`;
  return null;
}

// The number in a money text as the app formats it ("$1,234.50", "1.234,50 €", "-$5.00", "¥1,235").
export function amountOf(text, decimals = 2) {
  const negative = /-|\(/.test(text);
  const digits = text.replace(/[^\d.,]/g, '');
  const tail = decimals > 0 ? digits.match(new RegExp(`[.,](\\d{1,${decimals}})$`)) : null;
  const whole = tail ? digits.slice(0, tail.index) : digits;
  const value = Number(`${whole.replace(/[.,]/g, '')}.${tail ? tail[1] : '0'}`);
  return negative ? -value : value;
}

// At a checkpoint: the ledger is sound; every account's balance, as the app holds it, is the
// book's; and the walk goes home, where the expenses, income, bills and accounts figures are the
// book's sums, rounded as the home currency shows them.
export async function checkpointProblems(run) {
  run.counts.checkpoints += 1;
  try {
    const problems = [];
    const integrity = run.sql('PRAGMA integrity_check;');
    if (integrity !== 'ok') problems.push(`integrity_check says ${integrity.slice(0, 300)}`);
    const today = await run.today();
    const ledger = run.read();
    if (!run.family) problems.push(...run.book.movementProblems(ledger).slice(0, 5));
    problems.push(...(await balanceProblems(run, today)));
    const person = new Person(run.page, run.device);
    if (await person.goHome()) {
      run.counts.atHome += 1;
      await run.page.caughtUp();
      problems.push(...homeProblems(run, person.homeFigures(), today));
      problems.push(...(await budgetProblems(run, person, today)));
    }
    return problems.length ? problems.join('\n') : null;
  } catch (err) {
    if (err instanceof Errand) return null;
    // Going home answered an alert that starts the app again (after a full reset): no check while
    // it restarts; its new ledger is the book's start.
    run.restarted = false;
    const problem = await stepProblems(run);
    if (run.restarted) return problem || (await run.takeNewLedger());
    return problem || `the ledger could not be read: ${String(err.message || err).split('\n').slice(-2).join(' ')}`;
  }
}

// The device's own settings and exchange rates, which its figures follow.
function deviceSettings(run) {
  const ledger = run.read();
  return { ...ledger.settings, rates: ledger.rates, accounts: ledger.accounts };
}

export async function balanceProblems(run, today) {
  const reply = await run.app.driver({ do: 'balances' });
  if (!reply.ok) return [`the app could not say its balances: ${reply.error}`];
  const problems = [];
  const shownBalances = new Map(Object.entries(reply.balances).map(([o, v]) => [o.startsWith('/') ? `${run.self}${o}` : o, v]));
  for (const [origin, balance] of run.book.balances(today, deviceSettings(run))) {
    const account = run.book.accounts.get(origin);
    const shown = shownBalances.get(origin);
    if (shown === undefined) problems.push(`the app has no balance for account ${account.name}`);
    else if (cents(Number(shown)) !== cents(balance)) {
      problems.push(`account ${account.name}: the app says ${shown}, the book says ${balance.toFixed(2)}`);
    }
  }
  return problems;
}

function homeProblems(run, shown, today) {
  const settings = deviceSettings(run);
  const decimals = decimalsOf(settings.home);
  const scale = 10 ** decimals;
  const sums = run.book.homeFigures(today, settings);
  const problems = [];
  for (const [name, text] of Object.entries(shown)) {
    const value = amountOf(text, decimals);
    // A figure shown is its sum rounded: within half its last digit, either way where the sum lies
    // on the half (sums of converted balances do, and the order of adding decides their last bit).
    if (Math.abs(value - sums[name]) * scale > 0.5 + 1e-6) {
      problems.push(`the home screen shows ${name} of ${text}, the book's sum is ${sums[name].toFixed(decimals)}`);
    }
  }
  return problems;
}

// The budget screen of the current cycle, from home: each category's spending (as its bar shows it)
// is what the book's expenses of the monthly cycle add up to, for the categories whose cycle is
// the month (named so, or without budgets).
async function budgetProblems(run, person, today) {
  await person.openFromHome('Budget');
  try {
    await person.waitFor('labelCycle', { ms: 3000 });
  } catch {
    return [];  // the monthly view, chosen in the budget options, or a lock
  }
  const settings = deviceSettings(run);
  const decimals = decimalsOf(settings.home);
  const spent = run.book.spentByCategory(today, settings);
  const problems = [];
  for (const row of person.budgetRows()) {
    if (!(row.cycle === 'Monthly' || (row.cycle === '' && !run.book.budgeted.get(row.name)))) continue;
    const want = spent.get(row.name) || 0;
    const shown = row.spent === '' ? 0 : amountOf(row.spent, decimals);
    if (Math.round(shown * 10 ** decimals) !== Math.round(want * 10 ** decimals)) {
      problems.push(`the budget bar of ${row.name} shows ${row.spent || 'nothing'} spent, the book's sum is ${want.toFixed(decimals)}`);
    }
  }
  problems.push(...remainsProblems(person.budgetRows(), { sql: (s) => run.sql(s), book: run.book, today, settings,
    amountOf: (text) => amountOf(text, decimals) }));
  await person.goHome();
  return problems;
}

// What kind of failure a sentence is, to tell whether a shortened walk fails the same way.
function signature(problem) {
  return problem.split('\n')[0].replace(/\d+(\.\d+)?/g, 'N').replace(/"[^"]*"/g, 'X').slice(0, 100);
}

// The next action of the walk's `step`: every ERRAND_EVERY-th an errand chosen from what the ledger
// holds (unless it offers none), else a random one. A family's devices keep their own clocks: its
// days pass in their own tests.
export function nextAction(run, rng, memory, step) {
  if (step % ERRAND_EVERY === 0) {
    run.errandBag = run.errandBag || [];
    const kinds = run.family ? KINDS.filter((k) => k !== 'time') : KINDS;
    const errand = chooseErrand(rng, run.seen, (s) => run.sql(s), run.errandBag, kinds);
    if (errand) return errand;
  }
  return chooseAction(run.page.model, rng, memory, { avoid: run.avoid });
}

// A step of a walk alone and the checkpoint that follows it, every CHECK_EVERY steps and after every
// budget set and every time the days pass (what remains of each budget, what rolled over and was
// carried in). Answers the problem it ended in, or null.
async function checkedStep(run, action, step) {
  run.step = step;
  const problem = await takeStep(run, action);
  if (problem || !(step % CHECK_EVERY === 0 || CHECKED_AFTER.includes(run.errandDone))) return problem;
  return checkpointProblems(run);
}

export const describeStep = (action) => (action.type === 'errand' ? `errand: ${describeErrand(action)}` : describeAction(action));

// Walks `steps` steps (or until `seconds` have passed, and at least `leastSteps`) on a new copy of
// the seeded ledger. Answers { steps, screens, counts, failure: { step, problem, actions } | null }.
async function walkOnce(pristine, device, { seed, steps = Infinity, seconds = Infinity, leastSteps = 0, log = () => {} }) {
  const rng = randomSource(seed);
  const memory = [];
  const actions = [];
  const screens = new Set();
  const run = await Run.start(pristine, device);
  const deadline = Date.now() + seconds * 1000;
  const started = Date.now();
  run.started = started;
  let failure = null;
  let stuckSteps = 0;
  try {
    for (let step = 1; step <= steps && (Date.now() < deadline || step <= leastSteps); step += 1) {
      screens.add(run.page.model.screenName());
      const action = nextAction(run, rng, memory, step);
      actions.push(action);
      if (process.env.BRIVANE_WALK_TRACE) log(`  ${step}. [${Math.round((Date.now() - started) / 1000)} s] ${describeStep(action)}`);
      let problem = await checkedStep(run, action, step);
      stuckSteps = action.stuck ? stuckSteps + 1 : 0;
      if (!problem && stuckSteps >= STUCK_STEPS) {
        problem = `a person is stuck on "${run.page.model.screenName()}": nothing on it can be used`;
      }
      if (step % 500 === 0) log(`  ${step} steps, ${screens.size} screens, ${run.counts.errands} errands`);
      if (problem) {
        failure = { step, problem, actions, seconds: Math.round((Date.now() - started) / 1000) };
        break;
      }
    }
    if (!failure) {
      const problem = (await checkpointProblems(run)) || (await run.stopAndRoundTrip());
      if (problem) failure = { step: actions.length, problem, actions, seconds: Math.round((Date.now() - started) / 1000) };
    }
  } finally {
    await run.stop().catch(() => {});
  }
  return { steps: actions.length, screens, counts: run.counts, failure };
}

// Plays `actions` on a new copy of the seeded ledger; answers the problem they end in, or null
// (also when `deadline` passes first).
async function replay(pristine, device, actions, deadline) {
  const run = await Run.start(pristine, device);
  try {
    for (const [i, action] of actions.entries()) {
      if (Date.now() > deadline) return null;
      const problem = await checkedStep(run, action, i + 1);
      if (problem) return problem;
    }
    if (nothingUsable(run.page.model)) return `a person is stuck on "${run.page.model.screenName()}": nothing on it can be used`;
    return (await checkpointProblems(run)) || (await run.stopAndRoundTrip());
  } finally {
    await run.stop().catch(() => {});
  }
}

// The shortest list of the actions (by removing pieces, ddmin) that still ends in a problem of the
// same kind, found within `budgetMs`; each shorter list found is printed as it is found.
async function shrink(pristine, device, actions, problem, { budgetMs, log }) {
  const wanted = signature(problem);
  const deadline = Date.now() + budgetMs;
  const fails = async (list) => {
    const got = await replay(pristine, device, list, deadline);
    return got !== null && signature(got) === wanted ? got : null;
  };
  let current = actions;
  let lastProblem = problem;
  let repeated = false;
  const found = (list, got, how) => {
    current = list;
    lastProblem = got;
    repeated = true;
    log(`  ${how}: ${list.length} steps\n${list.map((a, i) => `    ${i + 1}. ${describeStep(a)}`).join('\n')}`);
  };
  // The last few steps alone often do it: tails of 1, 2, 4, ... steps first, then the whole walk.
  for (let n = 1; n < current.length && Date.now() < deadline; n *= 2) {
    const got = await fails(current.slice(-n));
    if (got) { found(current.slice(-n), got, `the last ${n} steps do it`); break; }
  }
  if (!repeated && Date.now() < deadline) {
    const got = await fails(current);
    if (got) found(current, got, 'played again');
  }
  if (!repeated) return { actions, problem, repeated: false };
  let chunks = 2;
  while (current.length > 1 && Date.now() < deadline) {
    const size = Math.ceil(current.length / chunks);
    let reduced = false;
    for (let at = 0; at < current.length && Date.now() < deadline; at += size) {
      const candidate = [...current.slice(0, at), ...current.slice(at + size)];
      const got = candidate.length ? await fails(candidate) : null;
      if (got) {
        found(candidate, got, 'shortened');
        chunks = Math.max(chunks - 1, 2);
        reduced = true;
        break;
      }
    }
    if (!reduced) {
      if (size === 1) break;
      chunks = Math.min(current.length, chunks * 2);
    }
  }
  return { actions: current, problem: lastProblem, repeated: true };
}

// A walk on `device`: seeds a ledger, walks it, and on a failure shortens the steps. Answers the
// figures and the failure report (null when the walk passed).
export async function walk(device, { seed, steps, seconds, leastSteps, shrinkMs = 5 * 60 * 1000, log = console.log }) {
  const pristine = documentsFolder(`brivane-walk-seed-${device}-`);
  try {
    await seedLedger(pristine, device, walkEnv);
    const started = Date.now();
    const result = await walkOnce(pristine, device, { seed, steps, seconds, leastSteps, log });
    const figures = { device, seed, steps: result.steps, screens: [...result.screens].sort(), ...result.counts,
      seconds: Math.round((Date.now() - started) / 1000) };
    if (!result.failure) return { figures, report: null };
    const { step, problem, actions } = result.failure;
    figures.failedAt = { step, seconds: result.failure.seconds };
    log(`walk on ${device} with seed ${seed} failed at step ${step} after ${result.failure.seconds} s: `
      + `${problem.split('\n')[0]}\n  shortening (at most ${Math.round(shrinkMs / 1000)} s)...`);
    const shrunk = shrinkMs > 0 ? await shrink(pristine, device, actions.slice(0, step), problem, { budgetMs: shrinkMs, log })
      : { actions: actions.slice(0, step), problem, repeated: false };
    const lines = [
      `The walk on ${device} with seed ${seed} failed at step ${step} of ${result.steps}, after ${result.failure.seconds} s.`,
      `Play it again: BRIVANE_WALK_SEED=${seed} BRIVANE_WALK_DEVICE=${device} BRIVANE_WALK_STEPS=${step} node e2e/walk.test.mjs`,
      shrunk.repeated ? `These ${shrunk.actions.length} steps from the seeded ledger end in it:`
        : `It was not shortened; the ${shrunk.actions.length} steps that led there:`,
      ...shrunk.actions.slice(-200).map((a, i, list) => `  ${shrunk.actions.length - list.length + i + 1}. ${describeStep(a)}`),
      'The problem:',
      ...shrunk.problem.split('\n').map((l) => `  ${l}`),
    ];
    return { figures, report: lines.join('\n') };
  } finally {
    removeDocuments(pristine);
  }
}
