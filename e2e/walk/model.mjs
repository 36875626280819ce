// The screen as the page receives it: the drawings of the app's event stream applied to a mirror of
// its nodes, laid out as the page lays them out (absolute boxes in their parents, scrolled content,
// clipping), so that the walker can tell what a person sees and where a tap lands.

// Kinds whose element clips what lies inside it (screen.css: overflow hidden or auto).
const CLIPS = new Set(['scroll', 'table', 'textview', 'cell', 'label', 'button', 'baritem', 'panelbutton', 'segmented']);
// Kinds whose subviews sit in a scrolled content box.
const SCROLLS = new Set(['scroll', 'table']);

export class ScreenModel {
  constructor() {
    this.nodes = new Map();
    this.root = null;
    this.input = null;
    this.drawings = 0;
    this.laidOut = null;
  }

  // A drawing from the event stream: the whole screen ("full") or what changed.
  apply(msg) {
    if (msg.full) this.nodes = new Map();
    for (const id of msg.removed || []) this.nodes.delete(id);
    for (const node of msg.nodes || []) this.nodes.set(node.id, node);
    this.root = msg.root;
    if (msg.input) this.input = msg.input;
    this.drawings += 1;
    this.laidOut = null;
  }

  // Every drawn node in paint order (parents before their subviews, later siblings on top), each as
  // { node, parent, box: [x, y, w, h] on the screen, clip: [x0, y0, x1, y1] it can be seen within }.
  layout() {
    if (this.laidOut) return this.laidOut;
    const out = [];
    const rootNode = this.nodes.get(this.root);
    if (!rootNode) return (this.laidOut = out);
    const screen = [0, 0, rootNode.frame[2], rootNode.frame[3]];
    // The status bar stands over the top of the window and takes no taps.
    const top = rootNode.statusBar || 0;
    const walk = (id, originX, originY, clip, parent) => {
      const node = this.nodes.get(id);
      if (!node) return;
      const [fx, fy, fw, fh] = node.frame;
      const box = [originX + fx, originY + fy, fw, fh];
      const entry = { node, parent, box, clip };
      out.push(entry);
      let inner = clip;
      if (CLIPS.has(node.kind) || node.clip) inner = intersect(clip, [box[0], box[1], box[0] + fw, box[1] + fh]);
      const scroll = SCROLLS.has(node.kind) && node.offset ? node.offset : [0, 0];
      for (const child of node.children || []) walk(child, box[0] - scroll[0], box[1] - scroll[1], inner, entry);
    };
    walk(this.root, 0, 0, [screen[0], top, screen[2], screen[3]], null);
    return (this.laidOut = out);
  }

  entryOf(id) {
    return this.layout().find((e) => e.node.id === id) || null;
  }

  // The innermost node drawn at the point, as the browser finds it under the pointer.
  hit(x, y) {
    const all = this.layout();
    for (let i = all.length - 1; i >= 0; i -= 1) {
      const { box, clip, node } = all[i];
      if (node.kind === 'window') continue;
      if (x < clip[0] || y < clip[1] || x >= clip[2] || y >= clip[3]) continue;
      if (x >= box[0] && y >= box[1] && x < box[0] + box[2] && y < box[1] + box[3]) return all[i];
    }
    return null;
  }

  // Whether `entry` is `ancestor` or lies inside it.
  static within(entry, ancestor) {
    for (let e = entry; e; e = e.parent) if (e === ancestor) return true;
    return false;
  }

  // The part of the entry's box a person can see, or null.
  static visibleRect(entry) {
    const r = intersect(entry.clip, [entry.box[0], entry.box[1], entry.box[0] + entry.box[2], entry.box[1] + entry.box[3]]);
    return r[2] - r[0] >= 1 && r[3] - r[1] >= 1 ? r : null;
  }

  // The texts of the labels and buttons inside an entry, in order.
  textsIn(entry) {
    const texts = [];
    const walk = (id) => {
      const n = this.nodes.get(id);
      if (!n) return;
      if (n.text && ['label', 'button', 'baritem', 'panelbutton'].includes(n.kind)) texts.push(n.text);
      for (const c of n.children || []) walk(c);
    };
    walk(entry.node.id);
    return texts;
  }

  // The first label of a navigation bar outside its buttons: the screen's title (digits as #, so
  // that a month or an amount in a title names one screen).
  titleIn(navbarNode) {
    const walk = (n) => {
      if (!n || n.kind === 'button' || n.kind === 'baritem') return null;
      if (n.kind === 'label' && n.text) return n.text;
      for (const c of n.children || []) {
        const t = walk(this.nodes.get(c));
        if (t) return t;
      }
      return null;
    };
    const title = walk(navbarNode);
    return title && title.replace(/\d/g, '#');
  }

  // The title of the screen on top: the last navigation bar drawn, or an open alert's title.
  screenName() {
    const all = this.layout();
    for (let i = all.length - 1; i >= 0; i -= 1) {
      const n = all[i].node;
      if (n.kind === 'alertpanel' || n.kind === 'sheetpanel') {
        const title = this.textsIn(all[i])[0];
        return `${n.kind === 'alertpanel' ? 'alert' : 'sheet'}: ${title || ''}`;
      }
      if (n.kind === 'navbar') {
        const title = this.titleIn(n);
        if (title) return title;
      }
    }
    return '(untitled)';
  }
}

function intersect(a, b) {
  return [Math.max(a[0], b[0]), Math.max(a[1], b[1]), Math.min(a[2], b[2]), Math.min(a[3], b[3])];
}
