// The random walk through the real app on one device kind (BRIVANE_WALK_DEVICE: phone, large-phone
// or tablet), for BRIVANE_WALK_STEPS steps or BRIVANE_WALK_SECONDS seconds (and at least
// BRIVANE_WALK_LEAST_STEPS steps however long they take), from the seed
// BRIVANE_WALK_SEED (a new one, printed, when unset). A failure prints its seed and the fewest steps
// found, within BRIVANE_WALK_SHRINK_SECONDS (300 unless set), that still end in it.
// BRIVANE_WALK_FIGURES names a file the figures of the walk are written to.
import { writeFileSync } from 'node:fs';

import { requireApp } from './lib/app.mjs';
import { requireRoundTrip } from './walk/ledger.mjs';
import { walk } from './walk/walker.mjs';

requireApp();
requireRoundTrip();
const device = process.env.BRIVANE_WALK_DEVICE || 'phone';
const seed = Number(process.env.BRIVANE_WALK_SEED || Math.floor(Math.random() * 2 ** 31));
const steps = Number(process.env.BRIVANE_WALK_STEPS || Infinity);
const seconds = Number(process.env.BRIVANE_WALK_SECONDS || (steps === Infinity ? 60 : Infinity));
const leastSteps = Number(process.env.BRIVANE_WALK_LEAST_STEPS || 0);
const shrinkMs = Number(process.env.BRIVANE_WALK_SHRINK_SECONDS ?? 300) * 1000;

console.log(`walking ${device} from seed ${seed}`);
const { figures, report } = await walk(device, { seed, steps, seconds, leastSteps, shrinkMs });
console.log(`${figures.steps} steps in ${figures.seconds} s, ${figures.errands} errands (${figures.abandoned} left half-done), `
  + `${figures.atHome} of ${figures.checkpoints} checkpoints at home, ${figures.restarts} new ledgers, `
  + `${figures.screens.length} screens reached: ${figures.screens.join(' · ')}\nerrands by kind: `
  + `${Object.entries(figures.kinds).map(([k, n]) => `${k} ${n}`).join(', ')}\nfirst reached at step (second): `
  + `${Object.entries(figures.firstReached).sort(([, a], [, b]) => a.step - b.step)
    .map(([k, { step, seconds: s }]) => `${k} ${step} (${s} s)`).join(', ')}`);
if (process.env.BRIVANE_WALK_FIGURES) {
  writeFileSync(process.env.BRIVANE_WALK_FIGURES, JSON.stringify({ ...figures, failed: !!report, report }, null, 2));
}
if (report) {
  console.error(report);
  process.exit(1);
}
console.log(`ok ${device}`);
process.exit(0);
