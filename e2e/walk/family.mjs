// The family walk: brivane-sync on loopback and two devices of one group (a phone and a tablet by
// default), each walked at random in turn, with errands, one book for the family. After the
// family's first few errands and every so often after that the walk lets sync settle (nothing
// waits to be sent, both ledgers hold the same entries), then both ledgers must equal each other
// and the book: the same entries by origin, each entry's movements and every account's balance as
// the book has them; at the end, each device's ledger must come back whole from a backup of it.
// Actions that end a family's sharing or replace a whole ledger (leaving, resets, restores) are
// left to their own tests.
import path from 'node:path';

import { documentsFolder, launchApp, ledgerReady, removeDocuments } from '../lib/app.mjs';
import { startRelay } from '../lib/relay.mjs';
import { randomSource } from './actions.mjs';
import { Book, describe } from './book.mjs';
import { WALK_CLOCK, seedLedger } from './ledger.mjs';
import { Run, balanceProblems, checkpointProblems, describeStep, nextAction, takeStep, walkEnv } from './walker.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
export const FAMILY_AVOID = /Full Reset|Restore|Leave|Delete Group|Remove Device|Create Group|Join Group|Backup|Reset/i;
const SETTLE_EVERY = Number(process.env.BRIVANE_WALK_SETTLE_EVERY || 40);
// The family's errands after which sync settles and the devices are compared the first time.
const FIRST_SETTLE_AFTER = 3;
const GROUP_PASSWORD = 'w4lk&family';

const FIELDS_OF_ORIGIN = new Set(['key', 'master']);
// A field of an entry as a person reads it: accounts by their names.
const shownField = (ledger, field, value) => (['account', 'from', 'to'].includes(field)
  ? (ledger.accounts.get(value) || { name: value || 'none' }).name : JSON.stringify(value));

// Where the devices' ledgers differ, entry by entry, in a person's words: an entry missing on one
// device, or the fields (amount, account, date, ...) it holds differently.
export function entryDifferences(runs, ledgers) {
  const [a, b] = ledgers;
  const name = (ledger) => (o) => (ledger.accounts.get(o) || { name: o }).name;
  const out = [];
  for (const id of new Set([...a.entries.keys(), ...b.entries.keys()])) {
    const [ea, eb] = [a.entries.get(id), b.entries.get(id)];
    if (!ea || !eb) {
      const [has, missing] = ea ? [0, 1] : [1, 0];
      out.push(`${describe(ea || eb, name(ledgers[has]))} (${id}) is on ${runs[has].device}, missing on ${runs[missing].device}`);
      continue;
    }
    const fields = Object.keys({ ...ea, ...eb }).filter((f) => !FIELDS_OF_ORIGIN.has(f)
      && JSON.stringify(ea[f]) !== JSON.stringify(eb[f]));
    if (!fields.length) continue;
    out.push(`${describe(ea, name(a))} (${id}) differs: ${fields.map((f) => `${f} ${shownField(a, f, ea[f])} on `
      + `${runs[0].device}, ${shownField(b, f, eb[f])} on ${runs[1].device}`).join('; ')}`);
  }
  return out;
}

// The changes of the other devices that the relay holds after what the device has received, as
// its next download would bring them.
async function toReceive(relay, group, status) {
  const query = new URLSearchParams({ pwd: GROUP_PASSWORD, deviceId: status.deviceId, lastUpdateSeq: String(status.lastUpdateSeq) });
  const reply = await fetch(`${relay.url}/sync/v1/group/${encodeURIComponent(group)}/update?${query}`);
  const changes = await reply.json();
  return Array.isArray(changes) ? changes.length : -1;
}

// Waits until nothing waits to be sent and both ledgers hold the same entries; answers null when it
// came to that within `ms`. Else the lines of what differs, the first naming the entries: once
// nothing is left to send and each device has received all the relay holds for it, at once; else
// after `ms`, with the changes still waiting.
async function settle(runs, { relay, group }, ms = 60000) {
  const deadline = Date.now() + ms;
  let waiting = [];
  let differences = [];
  while (Date.now() < deadline) {
    for (const run of runs) await run.app.driver({ do: 'syncNow' });
    await sleep(1000);
    const statuses = await Promise.all(runs.map((r) => r.app.driver({ do: 'status' })));
    waiting = statuses.map((s, i) => (s.outbox !== 0 ? `${runs[i].device} still has ${s.outbox} changes to send` : null)).filter(Boolean);
    const received = !waiting.length && (await Promise.all(statuses.map((s) => toReceive(relay, group, s)))).every((n) => n === 0);
    const ledgers = runs.map((r) => r.read());
    differences = entryDifferences(runs, ledgers);
    if (!waiting.length && !differences.length) return null;
    if (received) {
      return [`with nothing left to send or receive, the devices differ on ${differences.length} entries: ${differences[0]}`,
        ...differences.slice(1, 8)];
    }
  }
  const what = differences.length ? `the devices differ on ${differences.length} entries: ${differences[0]}` : waiting[0];
  return [`sync did not settle within ${Math.round(ms / 1000)} s; ${what}`, ...waiting, ...differences.slice(1, 8)];
}

// Where the settled ledgers differ from each other or from the book.
async function familyProblems(runs, book) {
  const problems = [];
  const ledgers = runs.map((r) => r.read());
  problems.push(...entryDifferences(runs, ledgers));
  for (const [i, run] of runs.entries()) {
    problems.push(...book.movementProblems(ledgers[i]).map((p) => `${run.device}: ${p}`));
    problems.push(...(await balanceProblems(run, await run.today())).map((p) => `${run.device}: ${p}`));
  }
  return problems.slice(0, 8);
}

// Walks a family for `seconds` (or `steps` steps in all; at least `leastSteps`). Answers { figures, report }.
export async function familyWalk({ seed, steps = Infinity, seconds = 60, leastSteps = 0, devices = ['phone', 'tablet'],
  log = console.log }) {
  const relay = await startRelay();
  const env = { ...walkEnv, ...relay.env };
  const pristine = devices.map((d) => documentsFolder(`brivane-family-seed-${d}-`));
  const runs = [];
  const rng = randomSource(seed);
  const memories = devices.map(() => []);
  const actions = [];
  const screens = new Set();
  let report = null;
  let failedAt = null;
  try {
    await seedLedger(pristine[0], devices[0], env);
    const fresh = await launchApp(pristine[1], devices[1], { clock: WALK_CLOCK, env });
    await ledgerReady(fresh);
    await fresh.stop();
    // The first device makes the group and sends its ledger; the second joins, receives it and
    // starts again on it, as its restart prompt asks.
    runs.push(await Run.start(pristine[0], devices[0], { env }));
    runs.push(await Run.start(pristine[1], devices[1], { env }));
    const [first, second] = runs;
    const ok = (reply, what) => { if (!reply.ok) throw new Error(`${what}: ${reply.error}`); };
    const sync = { relay, group: `Walk${seed}` };
    ok(await first.app.driver({ do: 'createGroup', group: sync.group, password: GROUP_PASSWORD, email: 'walk@example.org',
      device: 'Walk phone' }), 'create the group');
    ok(await second.app.driver({ do: 'joinGroup', group: sync.group, password: GROUP_PASSWORD, device: 'Walk tablet' }),
      'join the group');
    ok(await first.app.driver({ do: 'sendState' }), 'send the state');
    ok(await second.app.driver({ do: 'receiveState' }), 'receive the state');
    second.page.close();
    await second.app.stop();
    await second.launch();
    second.self = (await second.app.driver({ do: 'status' })).deviceId;
    const book = new Book(first.read());
    for (const run of runs) {
      run.family = true;
      run.book = book;
      run.avoid = FAMILY_AVOID;
      run.seen = run.read();
    }
    const unsettled = await settle(runs, sync);
    if (unsettled) throw new Error(`the devices did not agree after the initial data: ${unsettled.join('\n')}`);
    const start = Date.now();
    const deadline = start + seconds * 1000;
    let settles = 0;
    let settledFirst = false;
    const errands = () => runs.reduce((s, r) => s + r.counts.errands, 0);
    for (const run of runs) run.started = start;
    for (let step = 1; step <= steps && (Date.now() < deadline || step <= leastSteps); step += 1) {
      const turn = rng.int(runs.length);
      const run = runs[turn];
      screens.add(`${run.device}: ${run.page.model.screenName()}`);
      const action = nextAction(run, rng, memories[turn], step);
      actions.push({ device: run.device, action });
      if (process.env.BRIVANE_WALK_TRACE) log(`  ${step}. [${Math.round((Date.now() - start) / 1000)} s] ${run.device}: ${describeStep(action)}`);
      run.step = step;
      let problem = await takeStep(run, action);
      const first = !settledFirst && errands() >= FIRST_SETTLE_AFTER;
      if (!problem && (first || step % SETTLE_EVERY === 0)) {
        settledFirst = true;
        const unsettled = await settle(runs, sync);
        if (unsettled) problem = unsettled.join('\n');
        else {
          settles += 1;
          problem = (await familyProblems(runs, book)).join('\n') || null;
          for (const r of runs) problem = problem || (await checkpointProblems(r));
        }
      }
      if (problem) {
        failedAt = { step, seconds: Math.round((Date.now() - start) / 1000) };
        report = [`The family walk with seed ${seed} failed at step ${step} (${run.device}), after ${failedAt.seconds} s.`,
        `Play it again: BRIVANE_WALK_SEED=${seed} BRIVANE_WALK_STEPS=${step} node e2e/walk-family.test.mjs`,
        'The last steps:', ...actions.slice(-40).map(({ device, action: a }, i) => `  ${actions.length - Math.min(40, actions.length) + i + 1}. `
          + `${device}: ${describeStep(a)}`),
        'The problem:', ...problem.split('\n').map((l) => `  ${l}`)].join('\n');
        break;
      }
    }
    if (!report) {
      const unsettled = await settle(runs, sync);
      const problems = unsettled ? ['at the end', ...unsettled] : await familyProblems(runs, book);
      // Then each device's ledger, its app stopped, comes back whole from a backup of it.
      const settled = !problems.length;
      for (const run of settled ? runs : []) {
        const problem = await run.stopAndRoundTrip();
        if (problem) problems.push(...`${run.device}: ${problem}`.split('\n'));
      }
      if (problems.length) {
        failedAt = { step: actions.length, seconds: Math.round((Date.now() - start) / 1000) };
        report = `The family walk with seed ${seed} ended with:\n${problems.map((p) => `  ${p}`).join('\n')}`;
      } else settles += 1;
    }
    const figures = { seed, devices, steps: actions.length, screens: [...screens].sort(), settles, errands: errands(),
      seconds: Math.round((Date.now() - start) / 1000), ...(failedAt ? { failedAt } : {}) };
    return { figures, report };
  } finally {
    for (const run of runs) await run.stop().catch(() => {});
    for (const p of pristine) removeDocuments(p);
    await relay.stop();
  }
}

