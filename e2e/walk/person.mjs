// A person with something to do, on the walker's page without a browser: finds what the screen
// shows by its text, accessibility label or outlet, taps it as a person does (on the control that
// holds the text), types into fields, keys amounts on the amount pad, and gets back to the home
// screen on every device kind. Every helper throws `Errand` when the screen does not offer what the
// person looks for, so that a purposeful step that cannot go on is told apart from an app fault.
import { reachable } from './actions.mjs';
import { ScreenModel } from './model.mjs';

export class Errand extends Error {}

const TAPPABLE = new Set(['button', 'baritem', 'panelbutton', 'cell', 'switch', 'textfield', 'textview', 'banner']);
const DIGITS = ['zero', 'one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine'];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A bar's "+" is drawn as the add symbol.
const matches = (n, want) => (want instanceof RegExp
  ? [n.text, n.label, n.outlet].some((s) => s && want.test(s))
  : n.text === want || n.label === want || n.outlet === want || (want === '+' && n.symbol === 'add'));

export class Person {
  constructor(page, device) {
    this.page = page;
    this.device = device;
  }

  get model() { return this.page.model; }

  get tablet() { return this.device === 'tablet'; }

  // The entries a person can see and reach that show `want` (a text, label or outlet; or a
  // pattern), topmost last.
  all(want, { kind } = {}) {
    return this.model.layout().filter((e) => ScreenModel.visibleRect(e) && matches(e.node, want)
      && (!kind || e.node.kind === kind) && reachable(this.model, e));
  }

  // Scrolls the table or scroll view that holds `want` (drawn, but out of its view) until it shows.
  async reveal(want, { kind } = {}) {
    const entry = this.model.layout().find((e) => matches(e.node, want) && (!kind || e.node.kind === kind));
    let scroller = entry && entry.parent;
    while (scroller && !['table', 'scroll'].includes(scroller.node.kind)) scroller = scroller.parent;
    if (!scroller) return;
    const [, , , h] = scroller.node.frame;
    const content = (scroller.node.contentSize || [0, h])[1];
    const y = entry.box[1] - scroller.box[1] + ((scroller.node.offset || [0, 0])[1]) - h / 3;
    await this.page.send({ type: 'scroll', id: scroller.node.id, x: 0, y: Math.round(Math.max(0, Math.min(y, content - h))) });
  }

  // The topmost visible entry showing `want`, or null.
  find(want, options) {
    const all = this.all(want, options);
    return all.length ? all[all.length - 1] : null;
  }

  shows(want, options) { return !!this.find(want, options); }

  // Waits until `want` shows (at most `ms`); answers its entry or throws.
  async waitFor(want, { ms = 4000, kind } = {}) {
    for (let start = Date.now(), tries = 0; Date.now() - start < ms; tries += 1) {
      const entry = this.find(want, { kind });
      if (entry) return entry;
      if (tries === 5) await this.reveal(want, { kind });
      // A phone turned on its side shows forms cut off: the person turns it upright again.
      if (tries === 10 && !this.tablet && this.sideways()) await this.page.send({ type: 'rotate' });
      await sleep(30);
    }
    const drawn = this.model.layout().find((e) => matches(e.node, want) && (!kind || e.node.kind === kind));
    const why = !drawn ? 'not drawn' : !ScreenModel.visibleRect(drawn) ? 'out of view' : 'covered';
    throw new Errand(`"${want}" does not show on "${this.model.screenName()}" (${why})`);
  }

  // A tap on what shows `want`: on its own control, or on the row or button that holds it.
  async tap(want, options = {}) {
    const entry = options.entry || (await this.waitFor(want, options));
    let target = entry;
    while (target && !TAPPABLE.has(target.node.kind) && !(target.node.gestures || []).includes('tap')) target = target.parent;
    await this.page.send({ type: 'tap', id: (target || entry).node.id });
  }

  // A table row that shows every one of `texts` (the topmost such row).
  row(texts) {
    const cells = this.model.layout().filter((e) => e.node.kind === 'cell' && ScreenModel.visibleRect(e));
    const found = cells.filter((c) => {
      const shown = this.model.textsIn(c);
      return texts.every((t) => shown.some((s) => s === t));
    });
    return found.length ? found[found.length - 1] : null;
  }

  // Taps the row showing `texts`, scrolling its table down a screen at a time until it shows.
  async tapRow(texts, { ms = 4000 } = {}) {
    const start = Date.now();
    for (let scrolled = 0; Date.now() - start < ms; scrolled += 1) {
      const row = this.row(texts);
      if (row) { await this.page.send({ type: 'tap', id: row.node.id }); return; }
      const table = this.model.layout().filter((e) => e.node.kind === 'table' && ScreenModel.visibleRect(e)).pop();
      if (table && scrolled < 8) {
        const [, , , h] = table.node.frame;
        const content = (table.node.contentSize || [0, h])[1];
        const y = Math.min(Math.max(0, content - h), ((table.node.offset || [0, 0])[1]) + h * 0.8);
        await this.page.send({ type: 'scroll', id: table.node.id, x: 0, y: Math.round(y) });
      } else {
        await sleep(50);
      }
    }
    throw new Errand(`no row shows ${texts.join(' | ')} on "${this.model.screenName()}"`);
  }

  async type(want, value) {
    const entry = await this.waitFor(want);
    if (!entry.node.focused) await this.page.send({ type: 'tap', id: entry.node.id });
    await this.page.send({ type: 'edit', id: entry.node.id, value });
  }

  async setDate(want, value) {
    const entry = await this.waitFor(want, { kind: 'datepicker' });
    await this.page.send({ type: 'date', id: entry.node.id, value });
  }

  // The amount pad: cleared, the amount keyed digit by digit, then its Save.
  async pad(amount) {
    await this.waitFor('displayField');
    await this.tap('All Clear');
    for (const ch of amount) await this.tap(ch === '.' ? 'dot' : DIGITS[Number(ch)]);
    await this.tap('Save', { kind: 'baritem' });
    for (const start = Date.now(); this.shows('displayField') && Date.now() - start < 4000;) await sleep(30);
  }

  screen() { return this.model.screenName(); }

  sideways() {
    const root = this.model.nodes.get(this.model.root);
    return !!root && root.frame[2] > root.frame[3];
  }

  // The home screen on a phone: its title and tiles; on a tablet the home rows stay beside the
  // detail, so home is there when no popover, alert or sheet covers it.
  atHome() {
    if (/^(alert|sheet):/.test(this.screen())) return false;
    if (this.tablet) {
      return !this.model.layout().some((e) => e.node.kind === 'popover' && ScreenModel.visibleRect(e))
        && !!this.row(['Expenses']);
    }
    // The side menu, when it is out, covers part of home and takes its taps.
    return this.screen() === 'Brivane' && this.shows('Expenses', { kind: 'button' }) && !this.shows('Dashboard');
  }

  // Back to the home screen as a person gets there: an alert's or sheet's way out, Cancel, Back,
  // a tap outside a popover, the menu's Dashboard. Answers whether home shows.
  async goHome(attempts = 14) {
    for (let i = 0; i < attempts; i += 1) {
      if (this.atHome()) return true;
      if (/^(alert|sheet):/.test(this.screen())) {
        const way = ['Cancel', 'No', 'OK', 'Dismiss', 'Close', 'Not Now', 'Later', 'Done'].map((t) => this.find(t))
          .find(Boolean) || this.model.layout().filter((e) => e.node.kind === 'panelbutton' && ScreenModel.visibleRect(e)).pop();
        if (way) { await this.tap(null, { entry: way }); continue; }
      }
      const popover = this.model.layout().filter((e) => e.node.kind === 'popover' && ScreenModel.visibleRect(e)).pop();
      if (popover) {
        await this.page.send({ type: 'tap', id: popover.node.id });
        continue;
      }
      // The home rows scrolled up out of their list beside the detail: back to its top.
      const homeList = this.tablet && this.homeList();
      if (homeList && (homeList.node.offset || [0, 0])[1] > 0) {
        await this.page.send({ type: 'scroll', id: homeList.node.id, x: 0, y: 0 });
        continue;
      }
      const back = this.model.layout().filter((e) => ScreenModel.visibleRect(e) && e.node.role === 'back').pop();
      if (back) { await this.tap(null, { entry: back }); continue; }
      const cancel = this.find('Cancel', { kind: 'baritem' }) || this.find('Done', { kind: 'baritem' });
      if (cancel) { await this.tap(null, { entry: cancel }); continue; }
      if (!this.tablet && this.find('Menu')) {
        await this.tap('Menu');
        const dashboard = this.find('Dashboard');
        if (dashboard) await this.tap(null, { entry: dashboard });
        continue;
      }
      // Away and back: a lock or an open keyboard gives way.
      await this.page.send({ type: 'visibility', visible: false });
      await this.page.send({ type: 'visibility', visible: true });
    }
    return this.atHome();
  }

  // On a tablet, the list of home rows (shown or scrolled out of view), null when it is not drawn.
  homeList() {
    return this.model.layout().find((e) => {
      if (e.node.kind !== 'table') return false;
      const texts = this.model.textsIn(e);
      return ['Expenses', 'Income', 'Accounts'].every((t) => texts.includes(t));
    }) || null;
  }

  // Opens a screen of the home screen: its tile (phones) or its row (tablets).
  async openFromHome(name) {
    if (!(await this.goHome())) throw new Errand(`home does not show (on "${this.screen()}")`);
    if (this.tablet) await this.tapRow([name]);
    else await this.tap(name);
  }

  // The rows of the budget screen as shown: each category's name, spending and cycle name, its
  // budget (with what was carried in) and what remains.
  budgetRows() {
    const rows = [];
    for (const cell of this.model.layout()) {
      if (cell.node.kind !== 'cell' || !ScreenModel.visibleRect(cell)) continue;
      const byOutlet = {};
      for (const id of this.descendants(cell.node)) {
        const n = this.model.nodes.get(id);
        if (n && n.outlet) byOutlet[n.outlet] = n.text || '';
      }
      if (byOutlet.label1 !== undefined && byOutlet.labelCycle !== undefined) {
        rows.push({ name: byOutlet.label1, spent: byOutlet.label3 || '', cycle: byOutlet.labelCycle,
          budget: byOutlet.label2 || '', left: byOutlet.label4 || '' });
      }
    }
    return rows;
  }

  descendants(node) {
    const out = [];
    for (const id of node.children || []) {
      out.push(id);
      const child = this.model.nodes.get(id);
      if (child) out.push(...this.descendants(child));
    }
    return out;
  }

  // The home figures as shown: the amount after the caption of the Expenses, Income, Bills and
  // Accounts tiles (phones) or rows (tablets), as texts.
  homeFigures() {
    const captions = { Expenses: 'expenses', Income: 'income', Bills: 'bills', 'Monthly Bills': 'bills', Accounts: 'accounts' };
    const figures = {};
    for (const entry of this.model.layout()) {
      const n = entry.node;
      if (n.kind !== 'label' || !captions[n.text] || !entry.parent || !ScreenModel.visibleRect(entry)) continue;
      const siblings = (entry.parent.node.children || []).map((id) => this.model.nodes.get(id));
      const amount = siblings.slice(siblings.indexOf(n) + 1).find((s) => s && s.kind === 'label' && /\d/.test(s.text || ''));
      if (amount && figures[captions[n.text]] === undefined) figures[captions[n.text]] = amount.text;
    }
    return figures;
  }
}
