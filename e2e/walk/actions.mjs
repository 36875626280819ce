// What a person can do on the screen as the page shows it, chosen at random: taps on what reacts,
// typing into fields (text of every script, very long, digits and separators), Tab and Enter, drags
// over rows, scrolling, the controls' own gestures, leaving the app and coming back. Each action is
// recorded by what it aimed at (kind, outlet, label, texts, screen), not by view ids, so that a
// shortened list of actions can be played again on a new run.
import { ScreenModel } from './model.mjs';

// A small seeded generator (mulberry32): the same seed, the same walk.
export function randomSource(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const rng = {
    next,
    int: (n) => Math.floor(next() * n),
    pick: (list) => list[Math.floor(next() * list.length)],
    chance: (p) => next() < p,
    // One of `choices` ([weight, value] pairs), by weight.
    weighted: (choices) => {
      const total = choices.reduce((s, [w]) => s + w, 0);
      let r = next() * total;
      for (const [w, v] of choices) { r -= w; if (r < 0) return v; }
      return choices[choices.length - 1][1];
    },
  };
  return rng;
}

const WORDS = ['Loyer', 'décembre', 'Café crème', 'Brötchen', 'Straße', 'Größe', 'Überweisung', 'إيجار', 'راتب شهري',
  'スーパー', '家賃', '給料', '電気代', 'שכר דירה', '😀', '👨‍👩‍👧‍👦', '🇫🇷', '💶', 'e\u0301té', 'Zoë', 'Ωmega', 'Rent',
  'Groceries', "O'Brien", 'Tom "Diner"', '</script>', "'; DROP TABLE Expense;--", '%@ %d %s', '\\', 'a\tb'];
const PIECES = ['0', '7', '12', '3.50', '1,234.56', '-5', '99999999999', '0.001', '.', ',', ';', ':', '/', '-', '+', '%',
  ' ', '  ', '\u200b', '\u00a0', '@', '#', '&', '<', '>', '€', '$', '¥'];

// A text a person might type: words of several scripts, digits, separators, now and then a very
// long one or a new line (areas keep it; one-line fields get what the page sends them).
export function randomText(rng, { multiline = false } = {}) {
  if (rng.chance(0.04)) return rng.pick(WORDS).repeat(200 + rng.int(800));
  const parts = [];
  for (let i = 1 + rng.int(4); i > 0; i -= 1) {
    parts.push(rng.chance(0.6) ? rng.pick(WORDS) : rng.pick(PIECES));
    if (multiline && rng.chance(0.15)) parts.push('\n');
  }
  return parts.join(rng.chance(0.5) ? ' ' : '');
}

// Characters, not UTF-16 units: a person deletes whole characters.
const chars = (s) => Array.from(s);

const TAPPABLE = new Set(['button', 'baritem', 'panelbutton', 'cell', 'switch', 'banner', 'textfield', 'textview', 'popover']);
const EDITABLE = new Set(['textfield', 'textview']);

function editable(n) {
  if (!EDITABLE.has(n.kind) || n.disabled) return false;
  return n.kind === 'textfield' ? !n.customKeyboard : !n.readonly;
}

// What a descriptor says about an entry: enough to find the same thing again on a new run.
export function describeTarget(model, entry) {
  const n = entry.node;
  const text = model.textsIn(entry).slice(0, 3).join(' | ').slice(0, 80);
  return { kind: n.kind, outlet: n.outlet || '', label: n.label || '', text, screen: model.screenName() };
}

function sameTarget(model, entry, t) {
  const n = entry.node;
  return n.kind === t.kind && (n.outlet || '') === t.outlet && (n.label || '') === t.label
    && model.textsIn(entry).slice(0, 3).join(' | ').slice(0, 80) === t.text;
}

// The entry a recorded target names on the current screen (the same ordinal among look-alikes), or null.
export function findTarget(model, target, ordinal) {
  const same = model.layout().filter((e) => ScreenModel.visibleRect(e) && sameTarget(model, e, target));
  return same[Math.min(ordinal, same.length - 1)] || null;
}

function ordinalOf(model, entry, target) {
  const same = model.layout().filter((e) => ScreenModel.visibleRect(e) && sameTarget(model, e, target));
  return Math.max(0, same.indexOf(entry));
}

// A point inside the visible part of the entry, at the fractions `at`, and what a tap there hits.
function pointIn(model, entry, at) {
  const r = ScreenModel.visibleRect(entry);
  if (!r) return null;
  const x = r[0] + (r[2] - r[0]) * at[0];
  const y = r[1] + (r[3] - r[1]) * at[1];
  const hit = model.hit(x, y);
  return hit && ScreenModel.within(hit, entry) ? hit : null;
}

// Whether a person could reach the entry: some point of it is not covered by something else.
export function reachable(model, entry) {
  return pointIn(model, entry, [0.5, 0.5]) || pointIn(model, entry, [0.2, 0.5]) || pointIn(model, entry, [0.8, 0.5]);
}

// The controls of the screen grouped by what can be done with them; those that show a text `avoid`
// matches are left out.
function controls(model, avoid = null) {
  const out = { tap: [], edit: [], segmented: [], slider: [], date: [], picker: [], table: [], cell: [], gesture: [],
    upload: [] };
  for (const entry of model.layout()) {
    const n = entry.node;
    if (!ScreenModel.visibleRect(entry) || !reachable(model, entry)) continue;
    if (avoid && model.textsIn(entry).some((t) => avoid.test(t))) continue;
    if (TAPPABLE.has(n.kind) && !n.disabled) out.tap.push(entry);
    if (editable(n)) out.edit.push(entry);
    if (n.kind === 'segmented' && !n.disabled && (n.items || []).length) out.segmented.push(entry);
    if (n.kind === 'slider' && !n.disabled) out.slider.push(entry);
    if (n.kind === 'datepicker' && !n.disabled) out.date.push(entry);
    if (n.kind === 'picker') out.picker.push(entry);
    if (n.kind === 'table' || n.kind === 'scroll') out.table.push(entry);
    if (n.kind === 'cell') out.cell.push(entry);
    if (n.kind === 'filepicker') out.upload.push(entry);
    if ((n.gestures || []).length && !TAPPABLE.has(n.kind)) out.gesture.push(entry);
  }
  return out;
}

// Whether nothing on the screen can be used (a person could only tap at random or leave the app).
export function nothingUsable(model) {
  return Object.values(controls(model)).every((list) => list.length === 0);
}

// The text field a person's Tab moves to from the focused one: the next editable field in order.
function nextField(model) {
  const fields = model.layout().filter((e) => EDITABLE.has(e.node.kind) && ScreenModel.visibleRect(e));
  const at = fields.findIndex((e) => e.node.focused);
  return fields.length ? fields[(at + 1) % fields.length] : null;
}

const pad = (n) => String(n).padStart(2, '0');

function randomDate(rng, node) {
  const base = node.value && /^\d{4}-\d{2}-\d{2}/.test(node.value) ? new Date(`${node.value.slice(0, 10)}T12:00:00Z`)
    : new Date(Date.UTC(2026, 2, 15, 12));
  base.setUTCDate(base.getUTCDate() + rng.int(800) - 400);
  const day = `${base.getUTCFullYear()}-${pad(base.getUTCMonth() + 1)}-${pad(base.getUTCDate())}`;
  const time = `${pad(rng.int(24))}:${pad(rng.int(60))}`;
  if (rng.chance(0.05)) return '';  // the field cleared
  if (node.mode === 'time') return time;
  if (node.mode === 'datetime-local') return `${day}T${time}`;
  return day;
}

// Actions that replace the whole ledger: a walk takes them seldom, so that most of it walks on a
// ledger with money in it.
const SELDOM = /^Full Reset$|^Restore/;

// Chooses what to do next on this screen. Answers an action: { type, target, ordinal, ... }, where
// `target` describes what it aims at; `memory` holds texts typed before (a person types a
// password twice, and again at the lock). Controls showing a text `avoid` matches are left alone.
export function chooseAction(model, rng, memory, { avoid = null } = {}) {
  const c = controls(model, avoid || (rng.chance(0.9) ? SELDOM : null));
  const back = c.tap.filter((e) => e.node.role === 'back' || ['Cancel', 'Save', 'Done', 'Back', 'OK'].includes(e.node.text));
  const focused = model.layout().find((e) => e.node.focused && editable(e.node));
  const options = [
    [40, c.tap.length && 'tap'],
    [8, back.length && 'navigate'],
    [22, c.edit.length && 'type'],
    [4, focused && 'return'],
    [3, focused && 'tab'],
    [4, c.segmented.length && 'segment'],
    [2, c.slider.length && 'slide'],
    [3, c.date.length && 'date'],
    [2, c.picker.length && 'pick'],
    [4, c.table.length && 'scroll'],
    [5, c.cell.length && 'drag'],
    [2, c.gesture.length && 'gesture'],
    [1, c.upload.length && 'upload'],
    [3, 'anywhere'],
    [0.7, 'away'],
    [0.3, 'rotate'],
  ].filter(([, v]) => v);
  // Nothing but taps at random, leaving the app or turning it: nothing on the screen can be used.
  const stuck = options.length <= 3;
  const kind = rng.weighted(options);
  const at = [0.15 + rng.next() * 0.7, 0.2 + rng.next() * 0.6];
  const aim = (entry, extra) => {
    const target = describeTarget(model, entry);
    return { target, ordinal: ordinalOf(model, entry, target), ...extra };
  };
  const action = choose(kind);
  if (stuck) Object.defineProperty(action, 'stuck', { value: true });
  return action;

  function choose() {
  switch (kind) {
    case 'tap': return aim(rng.pick(c.tap), { type: 'tap', at });
    case 'navigate': return aim(rng.pick(back), { type: 'tap', at: [0.5, 0.5] });
    case 'type': {
      const entry = rng.pick(c.edit);
      const old = entry.node.text || '';
      let value;
      const how = rng.int(5);
      if (how === 0 && memory.length) value = rng.pick(memory);
      else if (how === 1) value = randomText(rng, { multiline: entry.node.kind === 'textview' });
      else if (how === 2) value = chars(old).slice(0, Math.max(0, chars(old).length - 1 - rng.int(3))).join('');
      else if (how === 3) value = '';
      else value = old + randomText(rng, { multiline: entry.node.kind === 'textview' });
      if (entry.node.secure || rng.chance(0.1)) memory.push(value);
      if (memory.length > 20) memory.shift();
      return aim(entry, { type: 'type', value, enter: entry.node.kind === 'textfield' && rng.chance(0.25) });
    }
    case 'return': return aim(focused, { type: 'return' });
    case 'tab': return aim(focused, { type: 'tab' });
    case 'segment': {
      const entry = rng.pick(c.segmented);
      return aim(entry, { type: 'segment', index: rng.int(entry.node.items.length) });
    }
    case 'slide': {
      const entry = rng.pick(c.slider);
      const { min = 0, max = 1 } = entry.node;
      return aim(entry, { type: 'slide', value: min + rng.next() * (max - min) });
    }
    case 'date': {
      const entry = rng.pick(c.date);
      return aim(entry, { type: 'date', value: randomDate(rng, entry.node) });
    }
    case 'pick': {
      const entry = rng.pick(c.picker);
      const comps = entry.node.components || [];
      if (!comps.length) return { type: 'none' };
      const component = rng.int(comps.length);
      return aim(entry, { type: 'pick', component, row: rng.int(Math.max(1, comps[component].rows.length)) });
    }
    case 'scroll': {
      const entry = rng.pick(c.table);
      const [, , , h] = entry.node.frame;
      const content = (entry.node.contentSize || [0, h])[1];
      const index = entry.node.sectionIndex || [];
      if (index.length && rng.chance(0.2)) return aim(entry, { type: 'sectionindex', index: rng.int(index.length) });
      return aim(entry, { type: 'scroll', y: Math.round(rng.next() * Math.max(0, content - h)) });
    }
    case 'drag': {
      const entry = rng.pick(c.cell);
      const n = entry.node;
      if ((n.confirmDelete || n.deleteControl) && rng.chance(0.6)) return aim(entry, { type: 'delete' });
      if (n.accessory && n.accessory.includes('detail') && rng.chance(0.3)) return aim(entry, { type: 'accessory' });
      if (n.reorder && rng.chance(0.3) && c.cell.length > 1) {
        const to = rng.pick(c.cell);
        return aim(entry, { type: 'move', to: describeTarget(model, to), toOrdinal: ordinalOf(model, to, describeTarget(model, to)) });
      }
      const left = rng.chance(0.75);
      return aim(entry, { type: 'drag', at, dx: (left ? -1 : 1) * (40 + rng.int(200)), dy: rng.int(20) - 10 });
    }
    case 'gesture': {
      const entry = rng.pick(c.gesture);
      const g = entry.node.gestures;
      if (g.includes('longpress') && rng.chance(0.4)) return aim(entry, { type: 'longpress' });
      if (g.includes('tap')) return aim(entry, { type: 'tap', at });
      return aim(entry, { type: 'drag', at, dx: rng.int(400) - 200, dy: rng.int(100) - 50 });
    }
    case 'upload': return aim(rng.pick(c.upload), { type: 'upload' });
    case 'anywhere': {
      const root = model.nodes.get(model.root);
      if (!root) return { type: 'none' };
      return { type: 'anywhere', point: [rng.next() * root.frame[2], rng.next() * root.frame[3]] };
    }
    case 'away': return { type: 'away' };
    case 'rotate': return { type: 'rotate' };
    default: return { type: 'none' };
  }
  }
}

// The input events an action sends on the current screen, or null when its target is not there.
export function eventsFor(model, action) {
  if (action.type === 'away') return [{ type: 'visibility', visible: false }, { type: 'visibility', visible: true }];
  if (action.type === 'rotate') return [{ type: 'rotate' }];
  if (action.type === 'none') return [];
  if (action.type === 'anywhere') {
    const hit = model.hit(action.point[0], action.point[1]);
    return hit ? [{ type: 'tap', id: hit.node.id }] : [];
  }
  const entry = findTarget(model, action.target, action.ordinal);
  if (!entry) return null;
  const id = entry.node.id;
  switch (action.type) {
    case 'tap': {
      const hit = pointIn(model, entry, action.at) || reachable(model, entry);
      return hit ? [{ type: 'tap', id: hit.node.id }] : null;
    }
    case 'type': {
      const events = entry.node.focused ? [] : [{ type: 'tap', id }];
      events.push({ type: 'edit', id, value: action.value });
      if (action.enter) events.push({ type: 'return', id });
      return events;
    }
    case 'return': return [{ type: 'return', id }];
    case 'tab': {
      const next = nextField(model);
      return next ? [{ type: 'tap', id: next.node.id }] : [];
    }
    case 'segment': return [{ type: 'segment', id, index: action.index }];
    case 'slide': return [{ type: 'slide', id, value: action.value }];
    case 'date': return [{ type: 'date', id, value: action.value }];
    case 'pick': return [{ type: 'pick', id, component: action.component, row: action.row }];
    case 'scroll': return [{ type: 'scroll', id, x: 0, y: action.y }];
    case 'sectionindex': return [{ type: 'sectionindex', id, index: action.index }];
    case 'delete': return [{ type: 'delete', id }];
    case 'accessory': return [{ type: 'accessory', id }];
    case 'longpress': return [{ type: 'longpress', id }];
    case 'move': {
      const to = findTarget(model, action.to, action.toOrdinal);
      return to ? [{ type: 'move', id, to: to.node.id }] : null;
    }
    case 'drag': {
      const hit = pointIn(model, entry, action.at) || reachable(model, entry);
      return hit ? [{ type: 'drag', id: hit.node.id, dx: action.dx, dy: action.dy }] : null;
    }
    case 'upload': return [{ upload: id }];
    default: return [];
  }
}

// One line for a person reading the steps of a failed walk.
export function describeAction(action) {
  const t = action.target;
  const where = t ? `${t.kind}${t.outlet ? ` "${t.outlet}"` : ''}${t.label ? ` [${t.label}]` : ''}${t.text ? ` '${t.text}'` : ''}`
    + `${action.ordinal ? ` #${action.ordinal + 1}` : ''} on "${t.screen}"` : '';
  const shown = (s) => JSON.stringify(s.length > 60 ? `${s.slice(0, 60)}… (${Array.from(s).length} characters)` : s);
  switch (action.type) {
    case 'type': return `type ${shown(action.value)} into ${where}${action.enter ? ', then Enter' : ''}`;
    case 'anywhere': return `tap at (${action.point.map(Math.round).join(', ')})`;
    case 'away': return 'leave the app and come back';
    case 'rotate': return 'turn the device';
    case 'drag': return `drag ${Math.round(action.dx)},${Math.round(action.dy)} on ${where}`;
    case 'segment': return `choose segment ${action.index + 1} of ${where}`;
    case 'date': return `set ${where} to ${JSON.stringify(action.value)}`;
    case 'scroll': return `scroll ${where} to ${action.y}`;
    case 'move': return `move ${where} onto ${action.to.text}`;
    default: return `${action.type} ${where}`.trim();
  }
}
