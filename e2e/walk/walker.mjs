// The random walker: the real app started on a seeded ledger, walked by a tireless stranger who
// taps, types and swipes at random among what a person could use at each moment, with checks after
// every step (the process lives and answers its page, its log holds no error it should not) and,
// every 100 steps and at the end, of its ledger. A failing walk is played again from its seed and
// shortened to the fewest steps that still fail.
import { appendFileSync, cpSync, mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchApp, ledgerReady, offline, ranAgain, removeDocuments, runsOf } from '../lib/app.mjs';
import { chooseAction, describeAction, eventsFor, nothingUsable, randomSource } from './actions.mjs';
import { WALK_CLOCK, appNow, homeSums, ledgerProblems, seedLedger } from './ledger.mjs';
import { ProtocolPage } from './page.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const RECEIPT = readFileSync(path.join(here, '..', 'fixtures', 'receipt.jpg'));
export const CHECK_EVERY = 100;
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

// A run of the app on a copy of the seeded ledger, with its page open.
class Run {
  static async start(pristine, device) {
    const run = new Run();
    run.documents = mkdtempSync(path.join(tmpdir(), `brivane-walk-${device}-`));
    cpSync(pristine, run.documents, { recursive: true });
    run.device = device;
    await run.launch();
    return run;
  }

  async launch() {
    this.app = await launchApp(this.documents, this.device, { clock: WALK_CLOCK, env: walkEnv });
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

  // The log lines written since the last call.
  newLogLines() {
    const log = this.app.log();
    const lines = log.slice(this.logSeen).split('\n').filter(Boolean);
    this.logSeen = log.length;
    return lines;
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
async function takeStep(run, action) {
  run.restarted = false;
  try {
    return (await play(run, action)) || (await stepProblems(run));
  } catch (err) {
    const problem = await stepProblems(run);
    return problem || (run.restarted ? null : String(err.message || err));
  }
}

// Plays one action; answers a failure sentence, or null. `quietMs`: how long the screen must stay
// unchanged before the next step.
async function play(run, action) {
  const events = eventsFor(run.page.model, action);
  if (!events) return null;
  for (const event of events) {
    if (event.upload !== undefined) await run.page.upload(event.upload, RECEIPT, 'image/jpeg');
    else await run.page.send(event);
  }
  return null;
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

// The home figures shown on the screen, when the home screen is shown: the amount drawn after the
// caption of the expenses, income and bills tiles (phones) or rows (tablets), as numbers.
function shownHomeFigures(model) {
  const figures = {};
  const captions = { Expenses: 'expenses', Income: 'income', Bills: 'bills' };
  for (const entry of model.layout()) {
    const n = entry.node;
    if (n.kind !== 'label' || !captions[n.text] || !entry.parent) continue;
    if (model.screenName() !== 'Brivane' && !model.layout().some((e) => e.node.kind === 'split')) continue;
    const siblings = (entry.parent.node.children || []).map((id) => model.nodes.get(id));
    const amount = siblings.slice(siblings.indexOf(n) + 1).find((s) => s && s.kind === 'label' && /\d/.test(s.text || ''));
    if (amount && figures[captions[n.text]] === undefined) figures[captions[n.text]] = amountOf(amount.text);
  }
  return figures;
}

// The number in a money text as the app formats it ("$1,234.50", "1.234,50 €", "-$5.00").
export function amountOf(text) {
  const negative = /-|\(/.test(text);
  const digits = text.replace(/[^\d.,]/g, '');
  const decimal = /[.,]\d{1,2}$/.test(digits) ? digits.slice(-3).replace(/^\d/, '').charAt(0) : null;
  const whole = decimal ? digits.slice(0, digits.lastIndexOf(decimal)) : digits;
  const fraction = decimal ? digits.slice(digits.lastIndexOf(decimal) + 1) : '0';
  const value = Number(`${whole.replace(/[.,]/g, '')}.${fraction}`);
  return negative ? -value : value;
}

async function checkpointProblems(run) {
  try {
    const problems = await ledgerProblems(run.app, run.documents);
    const shown = shownHomeFigures(run.page.model);
    if (Object.keys(shown).length) {
      const sums = homeSums(run.documents, await appNow(run.app));
      for (const [name, value] of Object.entries(shown)) {
        if (Math.round(value * 100) !== Math.round(sums[name] * 100)) {
          problems.push(`the home screen shows ${name} of ${value}, the ledger's sum is ${sums[name].toFixed(2)}`);
        }
      }
    }
    return problems.length ? problems.join('\n') : null;
  } catch (err) {
    return `the ledger could not be read: ${String(err.message || err).split('\n').slice(-2).join(' ')}`;
  }
}

// What kind of failure a sentence is, to tell whether a shortened walk fails the same way.
function signature(problem) {
  return problem.split('\n')[0].replace(/\d+(\.\d+)?/g, 'N').slice(0, 120);
}

// Walks `steps` steps (or until `seconds` have passed) on a new copy of the seeded ledger.
// Answers { steps, screens, failure: { step, problem, actions } | null }.
async function walkOnce(pristine, device, { seed, steps = Infinity, seconds = Infinity, log = () => {} }) {
  const rng = randomSource(seed);
  const memory = [];
  const actions = [];
  const screens = new Set();
  const run = await Run.start(pristine, device);
  const deadline = Date.now() + seconds * 1000;
  let failure = null;
  let stuckSteps = 0;
  try {
    for (let step = 1; step <= steps && Date.now() < deadline; step += 1) {
      screens.add(run.page.model.screenName());
      const action = chooseAction(run.page.model, rng, memory);
      actions.push(action);
      if (process.env.BRIVANE_WALK_TRACE) log(`  ${step}. ${describeAction(action)}`);
      let problem = await takeStep(run, action);
      stuckSteps = action.stuck ? stuckSteps + 1 : 0;
      if (!problem && stuckSteps >= STUCK_STEPS) {
        problem = `a person is stuck on "${run.page.model.screenName()}": nothing on it can be used`;
      }
      if (!problem && step % CHECK_EVERY === 0) problem = await checkpointProblems(run);
      if (step % 500 === 0) log(`  ${step} steps, ${screens.size} screens`);
      if (problem) { failure = { step, problem, actions }; break; }
    }
    if (!failure) {
      const problem = await checkpointProblems(run);
      if (problem) failure = { step: actions.length, problem, actions };
    }
  } finally {
    await run.stop().catch(() => {});
  }
  return { steps: actions.length, screens, failure };
}

// Plays `actions` on a new copy of the seeded ledger; answers the problem they end in, or null.
async function replay(pristine, device, actions) {
  const run = await Run.start(pristine, device);
  try {
    for (const action of actions) {
      const problem = await takeStep(run, action);
      if (problem) return problem;
    }
    if (nothingUsable(run.page.model)) return `a person is stuck on "${run.page.model.screenName()}": nothing on it can be used`;
    return await checkpointProblems(run);
  } finally {
    await run.stop().catch(() => {});
  }
}

// The shortest list of the actions (by removing pieces, ddmin) that still ends in a problem of the
// same kind, within `budgetMs`.
async function shrink(pristine, device, actions, problem, { budgetMs, log }) {
  const wanted = signature(problem);
  const deadline = Date.now() + budgetMs;
  const fails = async (list) => {
    const got = await replay(pristine, device, list);
    return got !== null && signature(got) === wanted ? got : null;
  };
  let current = actions;
  let lastProblem = await fails(current);
  if (!lastProblem) return { actions, problem, repeated: false };
  // The last few steps alone often do it: tails of 1, 2, 4, ... steps first.
  for (let n = 1; n < current.length && Date.now() < deadline; n *= 2) {
    const got = await fails(current.slice(-n));
    if (got) {
      current = current.slice(-n);
      lastProblem = got;
      log(`  the last ${n} steps do it`);
      break;
    }
  }
  let chunks = 2;
  while (current.length > 1 && Date.now() < deadline) {
    const size = Math.ceil(current.length / chunks);
    let reduced = false;
    for (let at = 0; at < current.length && Date.now() < deadline; at += size) {
      const candidate = [...current.slice(0, at), ...current.slice(at + size)];
      const got = candidate.length ? await fails(candidate) : null;
      if (got) {
        current = candidate;
        lastProblem = got;
        chunks = Math.max(chunks - 1, 2);
        reduced = true;
        log(`  shortened to ${current.length} steps`);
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
export async function walk(device, { seed, steps, seconds, shrinkMs = 10 * 60 * 1000, log = console.log }) {
  const pristine = mkdtempSync(path.join(tmpdir(), `brivane-walk-seed-${device}-`));
  try {
    await seedLedger(pristine, device, walkEnv);
    const started = Date.now();
    const result = await walkOnce(pristine, device, { seed, steps, seconds, log });
    const figures = { device, seed, steps: result.steps, screens: [...result.screens].sort(),
      seconds: Math.round((Date.now() - started) / 1000) };
    if (!result.failure) return { figures, report: null };
    const { step, problem, actions } = result.failure;
    log(`walk on ${device} with seed ${seed} failed at step ${step}: ${problem.split('\n')[0]}\n  shortening...`);
    const shrunk = await shrink(pristine, device, actions.slice(0, step), problem, { budgetMs: shrinkMs, log });
    const lines = [
      `The walk on ${device} with seed ${seed} failed at step ${step} of ${result.steps}.`,
      `Play it again: BRIVANE_WALK_SEED=${seed} BRIVANE_WALK_DEVICE=${device} BRIVANE_WALK_STEPS=${step} node e2e/walk.test.mjs`,
      shrunk.repeated ? `These ${shrunk.actions.length} steps from the seeded ledger end in it:`
        : `It did not happen again when played back; the ${shrunk.actions.length} steps that led there:`,
      ...shrunk.actions.map((a, i) => `  ${i + 1}. ${describeAction(a)}`),
      'The problem:',
      ...shrunk.problem.split('\n').map((l) => `  ${l}`),
    ];
    return { figures, report: lines.join('\n') };
  } finally {
    removeDocuments(pristine);
  }
}
