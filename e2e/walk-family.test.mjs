// The family walk: brivane-sync and two devices of one group, walked at random in turn for
// BRIVANE_WALK_SECONDS seconds (or BRIVANE_WALK_STEPS steps; at least BRIVANE_WALK_LEAST_STEPS steps
// however long they take) from the seed BRIVANE_WALK_SEED (a new one, printed, when unset); whenever sync settles both ledgers must equal each other and the
// walker's book. BRIVANE_WALK_FIGURES names a file the figures of the walk are written to.
import { writeFileSync } from 'node:fs';

import { requireApp } from './lib/app.mjs';
import { requireRelay } from './lib/relay.mjs';
import { requireRoundTrip } from './walk/ledger.mjs';
import { familyWalk } from './walk/family.mjs';

requireApp();
requireRoundTrip();
requireRelay();
const seed = Number(process.env.BRIVANE_WALK_SEED || Math.floor(Math.random() * 2 ** 31));
const steps = Number(process.env.BRIVANE_WALK_STEPS || Infinity);
const seconds = Number(process.env.BRIVANE_WALK_SECONDS || (steps === Infinity ? 60 : Infinity));
const leastSteps = Number(process.env.BRIVANE_WALK_LEAST_STEPS || 0);

console.log(`walking a family from seed ${seed}`);
const { figures, report } = await familyWalk({ seed, steps, seconds, leastSteps });
console.log(`${figures.steps} steps in ${figures.seconds} s, ${figures.errands} errands, sync settled and compared `
  + `${figures.settles} times, ${figures.screens.length} screens reached`);
if (process.env.BRIVANE_WALK_FIGURES) {
  writeFileSync(process.env.BRIVANE_WALK_FIGURES, JSON.stringify({ ...figures, failed: !!report, report }, null, 2));
}
if (report) {
  console.error(report);
  process.exit(1);
}
console.log('ok family');
process.exit(0);
