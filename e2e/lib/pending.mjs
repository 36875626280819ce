// Faults of the app that are being mended on other branches, and the journey steps that wait for
// them. A step that waits is skipped with its reason printed, and the journey goes on in a way that
// does not need it; once a mend has landed, its name goes from WAITING and its steps run.
const MENDS = {
  createGroupClose: 'Create Group freezes when it closes',
  foreignAccount: 'an account in a foreign currency cannot be made',
};
// BRIVANE_MENDS_LANDED (names, comma-separated) counts those as landed: to try the steps on a
// branch that has them.
const tried = (process.env.BRIVANE_MENDS_LANDED || '').split(',').map((n) => n.trim());
const WAITING = new Set(Object.keys(MENDS).filter((n) => !tried.includes(n)));

// Whether the mend `name` has landed.
export const landed = (name) => {
  if (!(name in MENDS)) throw new Error(`no such mend: ${name}`);
  return !WAITING.has(name);
};

// Runs `step` when the mend `name` has landed; otherwise says what is skipped. Answers whether it ran.
export async function whenLanded(name, what, step) {
  if (!landed(name)) {
    console.log(`skipped, waits for a mend (${MENDS[name]}): ${what}`);
    return false;
  }
  await step();
  return true;
}
