// The family walk: brivane-sync on loopback and two devices of one group (a phone and a tablet by
// default), each walked at random in turn, with errands, one book for the family. Every so often
// the walk lets sync settle (nothing waits to be sent, both ledgers hold the same entries), then
// both ledgers must equal each other and the book: the same entries by origin, each entry's
// movements and every account's balance as the book has them. Actions that end a family's sharing
// or replace a whole ledger (leaving, resets, restores) are left to their own tests.
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { launchApp, ledgerReady, removeDocuments } from '../lib/app.mjs';
import { startRelay } from '../lib/relay.mjs';
import { randomSource } from './actions.mjs';
import { Book } from './book.mjs';
import { WALK_CLOCK, seedLedger } from './ledger.mjs';
import { Run, balanceProblems, checkpointProblems, describeStep, nextAction, takeStep, walkEnv } from './walker.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
export const FAMILY_AVOID = /Full Reset|Restore|Leave|Delete Group|Remove Device|Create Group|Join Group|Backup|Reset/i;
const SETTLE_EVERY = Number(process.env.BRIVANE_WALK_SETTLE_EVERY || 80);

// A device's ledger in the family's terms: each entry by origin, as stored.
const entriesOf = (ledger) => new Map([...ledger.entries].map(([id, e]) => [id, JSON.stringify(e, (k, v) => (k === 'key' || k === 'master' ? undefined : v))]));

// Waits until nothing waits to be sent and both ledgers hold the same entries; answers whether it
// came to that within `ms`.
async function settle(runs, ms = 60000) {
  const deadline = Date.now() + ms;
  while (Date.now() < deadline) {
    for (const run of runs) await run.app.driver({ do: 'syncNow' });
    await sleep(1000);
    const outboxes = await Promise.all(runs.map((r) => r.app.driver({ do: 'status' })));
    if (outboxes.some((s) => s.outbox !== 0)) continue;
    const [a, b] = runs.map((r) => entriesOf(r.read()));
    if (a.size === b.size && [...a].every(([id, e]) => b.get(id) === e)) return true;
  }
  return false;
}

// Where the settled ledgers differ from each other or from the book.
async function familyProblems(runs, book) {
  const problems = [];
  const ledgers = runs.map((r) => r.read());
  const [a, b] = ledgers.map(entriesOf);
  for (const [id, e] of a) if (b.get(id) !== e) problems.push(`the devices differ on ${id}: ${e} / ${b.get(id) || 'none'}`);
  for (const id of b.keys()) if (!a.has(id)) problems.push(`only ${runs[1].device} has ${id}`);
  for (const [i, run] of runs.entries()) {
    problems.push(...book.movementProblems(ledgers[i]).map((p) => `${run.device}: ${p}`));
    problems.push(...(await balanceProblems(run, await run.today())).map((p) => `${run.device}: ${p}`));
  }
  return problems.slice(0, 8);
}

// Walks a family for `seconds` (or `steps` steps in all). Answers { figures, report }.
export async function familyWalk({ seed, steps = Infinity, seconds = 60, devices = ['phone', 'tablet'], log = console.log }) {
  const relay = await startRelay();
  const env = { ...walkEnv, ...relay.env };
  const pristine = devices.map((d) => mkdtempSync(path.join(tmpdir(), `brivane-family-seed-${d}-`)));
  const runs = [];
  const rng = randomSource(seed);
  const memories = devices.map(() => []);
  const actions = [];
  const screens = new Set();
  let report = null;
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
    ok(await first.app.driver({ do: 'createGroup', group: `Walk${seed}`, password: 'w4lk&family', email: 'walk@example.org',
      device: 'Walk phone' }), 'create the group');
    ok(await second.app.driver({ do: 'joinGroup', group: `Walk${seed}`, password: 'w4lk&family', device: 'Walk tablet' }),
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
    if (!(await settle(runs))) throw new Error('the devices did not agree after the initial data');
    const start = Date.now();
    const deadline = start + seconds * 1000;
    let settles = 0;
    for (let step = 1; step <= steps && Date.now() < deadline; step += 1) {
      const turn = rng.int(runs.length);
      const run = runs[turn];
      screens.add(`${run.device}: ${run.page.model.screenName()}`);
      const action = nextAction(run, rng, memories[turn]);
      actions.push({ device: run.device, action });
      if (process.env.BRIVANE_WALK_TRACE) log(`  ${step}. ${run.device}: ${describeStep(action)}`);
      let problem = await takeStep(run, action);
      if (!problem && step % SETTLE_EVERY === 0) {
        if (!(await settle(runs))) problem = 'sync did not settle within 60 s';
        else {
          settles += 1;
          problem = (await familyProblems(runs, book)).join('\n') || null;
          for (const r of runs) problem = problem || (await checkpointProblems(r));
        }
      }
      if (problem) {
        report = [`The family walk with seed ${seed} failed at step ${step} (${run.device}), after `
          + `${Math.round((Date.now() - start) / 1000)} s.`,
        `Play it again: BRIVANE_WALK_SEED=${seed} BRIVANE_WALK_STEPS=${step} node e2e/walk-family.test.mjs`,
        'The last steps:', ...actions.slice(-40).map(({ device, action: a }, i) => `  ${actions.length - Math.min(40, actions.length) + i + 1}. `
          + `${device}: ${describeStep(a)}`),
        'The problem:', ...problem.split('\n').map((l) => `  ${l}`)].join('\n');
        break;
      }
    }
    if (!report) {
      const settled = await settle(runs);
      const problems = settled ? await familyProblems(runs, book) : ['sync did not settle within 60 s at the end'];
      if (problems.length) report = `The family walk with seed ${seed} ended with:\n${problems.map((p) => `  ${p}`).join('\n')}`;
      else settles += 1;
    }
    const figures = { seed, devices, steps: actions.length, screens: [...screens].sort(), settles,
      errands: runs.reduce((s, r) => s + r.counts.errands, 0), seconds: Math.round((Date.now() - start) / 1000) };
    return { figures, report };
  } finally {
    for (const run of runs) await run.stop().catch(() => {});
    for (const p of pristine) removeDocuments(p);
    await relay.stop();
  }
}

