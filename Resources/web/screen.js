// Draws the app's screen model and sends the user's input back. The model is the one source of
// truth: this page keeps no state of its own beyond what drawing needs, and every text it shows
// comes from the model.
(() => {
  'use strict';
  const base = location.pathname.replace(/[^/]*$/, '');
  const screenEl = document.getElementById('screen');
  const deviceEl = document.getElementById('device');
  const rotateEl = document.getElementById('rotate');
  const offlineEl = document.getElementById('offline');
  const staleEl = document.getElementById('stale');
  const refusedEl = document.getElementById('refused');
  let notOpenedText = '';
  // The elements and the nodes they were last drawn from, by view id.
  const els = new Map();
  const nodes = new Map();
  let rootId = null;
  let openedCount = null;
  let version = 0;
  let documentTypes = [];

  // Input events reach the app one after another, in the order they happened: requests sent side
  // by side may be answered out of order, and a field's earlier value would then win. Each carries
  // this page's name and its number; a drawing names the last event it has seen.
  const pageId = Math.random().toString(36).slice(2) + Date.now().toString(36);
  let sentSeq = 0;
  let sending = Promise.resolve();
  // An app with all its connections taken answers "busy" at once: the event is sent again a little
  // later, before any that follow it, rather than lost.
  const post = (body, tries) => fetch(base + 'event', {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body,
  }).then((r) => (r.status === 503 && tries > 1
    ? new Promise((later) => setTimeout(later, 1000)).then(() => post(body, tries - 1))
    : r));
  // Until a drawing has seen the page's last event, the screen shown is the one before it: the
  // screen element carries data-answering meanwhile (nothing a person sees; the browser tests wait
  // on it as a person waits for the answer to a tap). An event the app turned away, or that never
  // reached it, will not be answered.
  const answering = (on) => {
    if (on) screenEl.dataset.answering = '';
    else delete screenEl.dataset.answering;
  };
  const send = (ev) => {
    const seq = ++sentSeq;
    const body = JSON.stringify({ ...ev, page: pageId, seq });
    answering(true);
    const unanswered = () => { if (seq === sentSeq) answering(false); };
    sending = sending.then(() => post(body, 10)).then((r) => { if (!r.ok) unanswered(); }, unanswered);
    return sending;
  };
  // A drawing made before the app saw this page's last event shows fields, focus and scrolling as
  // they were before it: those are left as the user has them, and synced again from the views'
  // nodes once a drawing has seen it all.
  let settled = true;
  const deferred = new Set();
  const unattached = new Set();
  const hasSeenAll = (doc) => sentSeq === 0 || (!!doc.input && (doc.input.page !== pageId || doc.input.seq >= sentSeq));

  // System bar items, button types and cell accessories are drawn with the app's icons (tinted),
  // never with text glyphs the page's fonts may lack; the disclosure chevron is text the fonts have.
  const SYMBOLS = { add: 'SymbolAdd.png', compose: 'SymbolCompose.png', reply: 'SymbolReply.png',
    action: 'SymbolAction.png', organize: 'SymbolOrganize.png', bookmarks: 'SymbolBookmarks.png',
    search: 'SymbolSearch.png', refresh: 'SymbolRefresh.png', stop: 'SymbolStop.png', camera: 'SymbolCamera.png',
    trash: 'SymbolTrash.png', play: 'SymbolPlay.png', pause: 'SymbolPause.png', rewind: 'SymbolRewind.png',
    fastforward: 'SymbolFastForward.png' };
  const BUTTON_ICONS = { info: 'SymbolInfo.png', detail: 'SymbolInfo.png', add: 'SymbolContactAdd.png' };
  const ACCESSORY_ICONS = { checkmark: 'SymbolCheckmark.png', 'detail-disclosure': 'SymbolInfo.png', detail: 'SymbolInfo.png' };
  const DISCLOSURE = '\u203a';

  const imageURL = (ref) => base + 'image/' + encodeURIComponent(ref);
  const cssURL = (ref) => `url("${imageURL(ref)}")`;
  // A web view's base (a file:// URL or an absolute path) as served by the app; '' for others.
  const filesBase = (b) => {
    if (!b) return '';
    const p = b.startsWith('file://') ? b.slice(7) : b;
    return p.startsWith('/') ? base + 'files' + encodeURI(p) + (p.endsWith('/') ? '' : '/') : '';
  };

  function make(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  // An icon of the app's set drawn in the current text colour (or the tint set on an ancestor).
  function icon(ref, className) {
    const e = make('span', 'tinted' + (className ? ' ' + className : ''));
    e.style.setProperty('--mask', cssURL(ref));
    return e;
  }

  function textStyle(el, node) {
    el.style.fontSize = node.fontSize ? node.fontSize + 'px' : '';
    el.style.fontWeight = node.bold ? '600' : node.light ? '300' : '';
    if (node.color) el.style.color = node.color;
    el.style.textAlign = node.align || '';
  }

  // Elements of a view's own put before its subviews' elements; `_lead` counts them.
  function lead(el, child) {
    el.insertBefore(child, el.firstChild);
    if (el._box === el) el._lead = (el._lead || 0) + 1;
  }

  function setText(el, text) {
    let span = el._span;
    if (!span) { span = el._span = make('span'); lead(el, span); }
    if (span.textContent !== text) span.textContent = text;
  }

  // False, and the view remembered for later, while a drawing may be older than the user's input.
  function inSync(el) {
    if (!settled) deferred.add(el._id);
    return settled;
  }

  // `_base` is the text the field had before the user's next change, sent with it: the app makes
  // only that change, however its own text differs meanwhile (a refused character). A field drawn
  // for the first time has no typing of the user's to keep and shows the app's text at once.
  function syncValue(el, text) {
    const fresh = el._base === undefined;
    if (!inSync(el) && !fresh) return;
    if (el.value !== text) el.value = text;
    el._base = text;
  }

  // A field drawn for the first time is not in the page yet and cannot take the focus;
  // it is focused once the drawing has attached it.
  let pendingFocus = null;

  function focusQuietly(el) {
    el._programmatic = true;
    el.focus({ preventScroll: true });
    el._programmatic = false;
  }

  function syncFocus(el, focused) {
    if (!inSync(el)) return;
    el._focused = !!focused;
    if (focused && document.activeElement !== el) {
      if (el.isConnected) focusQuietly(el);
      else pendingFocus = el;
    } else if (!focused && document.activeElement === el) {
      el.blur();
    }
  }

  // The app's offset, unless the user has scrolled further than the app has heard yet.
  function syncScroll(el, node) {
    el._box.style.width = node.contentSize[0] + 'px';
    el._box.style.height = node.contentSize[1] + 'px';
    // An element not in the page yet cannot scroll: it does once the drawing has attached it.
    if (!el.isConnected) { unattached.add(el); return; }
    const userScrolling = el._scrollSending || Math.abs(el.scrollTop - el._offset) >= 1;
    if (userScrolling) deferred.add(el._id);
    if (!inSync(el) || userScrolling || el._offset === node.offset[1]) return;
    el._offset = node.offset[1];
    el.scrollTop = node.offset[1];
  }

  // Text fields and text areas: every change goes to the app as the field's whole value. One that
  // cannot be edited stays out of the Tab order, and focusing it tells the app nothing.
  const editable = (node) => !node.disabled && !node.readonly;
  function textInput(el, node) {
    // Once the app has answered, the field shows the app's text again: a change it refused (a
    // character a field does not take) leaves the page too, though no drawing of the field follows.
    el.addEventListener('input', () => {
      deferred.add(el._id);
      const base = el._base;
      el._base = el.value;
      send({ type: 'edit', id: el._id, value: el.value, base });
    });
    el.addEventListener('focus', () => {
      if (!el._programmatic && !el._focused && editable(nodes.get(el._id) || {})) send({ type: 'tap', id: el._id });
    });
    // Return in a one-line field; a text area keeps its new lines.
    if (node.kind === 'textfield') {
      el.addEventListener('keydown', (e) => {
        if (e.key !== 'Enter') return;
        e.preventDefault();
        if (editable(nodes.get(el._id) || {})) send({ type: 'return', id: el._id });
      });
    }
  }

  // Scrolling is reported as it happens, one offset at a time: the app lays out the rows coming
  // into view. While one report is on its way, the next waits and carries the latest offset.
  function scrolls(el) {
    el._offset = 0;
    const report = () => {
      el._scrollSending = true;
      el._offset = el.scrollTop;
      send({ type: 'scroll', id: el._id, x: el.scrollLeft, y: el.scrollTop }).then(() => {
        el._scrollSending = false;
        if (Math.abs(el.scrollTop - el._offset) >= 1) report();
      });
    };
    el.addEventListener('scroll', () => {
      if (!el._scrollSending && Math.abs(el.scrollTop - el._offset) >= 1) report();
    });
  }

  // One renderer per kind of view the model sends (ui::ViewKind): `tag` the element (a div when
  // absent), `box` where the subviews go ('scroll' for a scrolled content box, true for a box over
  // the whole view), `input` when the element takes its own input, `create(el, node)` once,
  // `draw(el, node, cls)` each time the view's node changes. Keep one entry a line at this
  // indentation: a test reads the kinds from here.
  const RENDERERS = {
    view: {},
    window: { box: true, draw: drawWindow },
    label: { draw: drawLabel },
    button: { draw: drawButton },
    baritem: { draw: drawButton },
    panelbutton: { draw: drawButton },
    textfield: { tag: 'input', input: true, create: textInput, draw: drawTextField },
    textview: { tag: 'textarea', input: true, create: textInput, draw: drawTextView },
    switch: { draw: drawSwitch },
    segmented: { draw: drawSegmented },
    slider: { tag: 'input', input: true, create: createSlider, draw: drawSlider },
    datepicker: { tag: 'input', input: true, create: createDatePicker, draw: drawDatePicker },
    picker: { draw: drawPicker },
    image: { draw: drawImage },
    spinner: { draw: drawSpinner },
    progress: { draw: drawProgress },
    web: { tag: 'iframe', create: createWeb, draw: drawWeb },
    searchbar: { box: true, draw: drawSearchBar },
    toolbar: {},
    scroll: { box: 'scroll', create: scrolls, draw: drawScroll },
    table: { box: 'scroll', create: scrolls, draw: drawTable },
    cell: { box: true, draw: drawCell },
    sectionheader: {},
    navbar: { draw: drawNavBar },
    navigation: {},
    reveal: {},
    split: {},
    modal: {},
    popover: { draw: drawPopover },
    alert: {},
    alertpanel: {},
    sheet: {},
    sheetpanel: {},
    banner: { draw: drawBanner },
    filepicker: { create: createFilePicker, draw: drawFilePicker },
  };
  const INPUT_KINDS = new Set(Object.keys(RENDERERS).filter((k) => RENDERERS[k].input));

  const warned = new Set();
  function renderer(kind) {
    const r = RENDERERS[kind];
    if (r) return r;
    if (!warned.has(kind)) { warned.add(kind); console.warn(`no renderer for the view kind "${kind}"`); }
    return RENDERERS.view;
  }

  function create(node) {
    const r = renderer(node.kind);
    const el = document.createElement(r.tag || 'div');
    el._kind = node.kind;
    el._id = node.id;
    el.dataset.id = node.id;
    el.dataset.kind = node.kind;
    el._box = el;
    if (r.box) {
      el._box = make('div', r.box === 'scroll' ? 'content' : 'box');
      el.appendChild(el._box);
    }
    if (r.create) r.create(el, node);
    return el;
  }

  function drawLabel(el, node, cls) {
    setText(el, node.text || '');
    textStyle(el, node);
    el.style.justifyContent = node.align === 'center' ? 'center' : node.align === 'right' ? 'flex-end' : 'flex-start';
    if (node.lines !== undefined && node.lines !== 1) cls.push('multi');
    el.style.textShadow = node.shadow ? `${node.shadow[0]}px ${node.shadow[1]}px 0 ${node.shadowColor}` : '';
  }

  // Buttons, bar items and the buttons of alerts and sheets: an image, a system glyph and a title.
  function drawButton(el, node, cls) {
    textStyle(el, node);
    if (node.kind !== 'panelbutton') el.style.justifyContent = node.align === 'left' ? 'flex-start' : node.align === 'right' ? 'flex-end' : 'center';
    const label = node.symbol ? '' : node.text || '';
    // Buttons of the info and add types show their icon when they have no title.
    const typeIcon = (!node.text && !node.symbol && !node.image && BUTTON_ICONS[node.buttonType]) || '';
    // Bar button images and template images take the tint; others keep their colours.
    const tinted = !!node.image && (node.kind === 'baritem' || !!node.imageTemplate);
    const symbol = (node.symbol && SYMBOLS[node.symbol]) || '';
    const key = [node.image || '', tinted, symbol, label, typeIcon].join('|');
    if (el._key !== key) {
      el._key = key;
      el.replaceChildren();
      el._span = null;
      el._canvas = null;
      if (node.image && tinted) {
        el.appendChild(icon(node.image));
      } else if (node.image) {
        const img = make('img');
        img.alt = '';
        img.src = imageURL(node.image);
        el.appendChild(img);
      }
      if (symbol) el.appendChild(icon(symbol, 'sym'));
      if (typeIcon) el.appendChild(icon(typeIcon, 'typeicon'));
      el._lead = el.children.length;
      if (label) setText(el, label);
    }
    if (node.bgImage) {
      el.style.backgroundImage = cssURL(node.bgImage);
      el.style.backgroundSize = '100% 100%';
    }
    if (node.keys) el.dataset.keys = node.keys; else delete el.dataset.keys;
    if (node.disabled) cls.push('disabled');
    if (node.done) cls.push('done');
    if (node.role) cls.push(node.role);
    if (!node.color && node.tint) el.style.color = node.tint;
  }

  function drawTextField(el, node, cls) {
    el.type = node.secure ? 'password' : 'text';
    el.inputMode = node.keyboard || 'text';
    el.placeholder = node.placeholder || '';
    el.readOnly = !!node.customKeyboard || !!node.disabled || !!node.readonly;
    el.tabIndex = editable(node) ? 0 : -1;
    el.autocapitalize = node.capitalize || 'sentences';
    el.setAttribute('autocorrect', node.autocorrect === false ? 'off' : 'on');
    el.spellcheck = node.autocorrect !== false;
    textStyle(el, node);
    if (node.border) cls.push(node.border);
    syncValue(el, node.text || '');
    syncFocus(el, node.focused);
    syncNotice(el, node);
  }

  // A field takes what is typed or pasted whole and the app cuts it to the field's length, in
  // characters as a person counts them (the browser's own limit counts UTF-16 units: an emoji as
  // two). What the field then says stands against the field's own box (placeNotices) until the app
  // takes it away.
  const noticed = new Set();
  function syncNotice(el, node) {
    let note = el._notice;
    if (!node.notice) {
      if (note) { note.remove(); el._notice = null; el.removeAttribute('aria-describedby'); }
      noticed.delete(el);
      return;
    }
    if (!note) {
      note = el._notice = make('div', 'fieldnotice');
      note.id = 'notice-' + el._id;
      note.setAttribute('role', 'status');
      el.setAttribute('aria-describedby', note.id);
    }
    if (note.textContent !== node.notice) note.textContent = node.notice;
    noticed.add(el);
  }

  // Each notice is attached to its field, wherever the field lies on its form: GAP px under the
  // field's bottom edge, its pointer (screen.css) reaching into the field, over what lies below
  // while the person is still in the field (leaving it takes the notice away); over its top edge
  // where the field's screen (its navigation, popover or modal pane) ends below it; along the inside
  // of its bottom edge where neither fits (a text area as tall as the pane). It starts at the
  // field's left edge, on one line where the pane is wide enough, moved left only as far as the
  // pane's edge asks. A field scrolled out of its pane hides its notice.
  const GAP = 2;
  function placeNotices() {
    const device = deviceEl.getBoundingClientRect();
    const scale = device.width / deviceEl.offsetWidth || 1;
    for (const el of [...noticed]) {
      const note = el._notice;
      if (!note || !el.isConnected || els.get(el._id) !== el) {
        if (note) note.remove();
        el._notice = null;
        noticed.delete(el);
        continue;
      }
      if (note.parentNode !== deviceEl) deviceEl.appendChild(note);
      const field = el.getBoundingClientRect();
      const room = (el.closest('[data-kind="navigation"], [data-kind="popover"], [data-kind="modal"]') || screenEl)
        .getBoundingClientRect();
      note.hidden = field.bottom <= room.top || field.top >= room.bottom;
      if (note.hidden) continue;
      note.style.maxWidth = Math.max(80, room.width - 8) / scale + 'px';
      const width = note.offsetWidth * scale, height = note.offsetHeight * scale;
      const left = Math.max(room.left + 4, Math.min(field.left, room.right - 4 - width));
      const gap = GAP * scale;
      let top = field.bottom + gap;
      let side = 'below';
      if (top + height > room.bottom) {
        if (field.top - gap - height >= room.top) [top, side] = [field.top - gap - height, 'above'];
        else [top, side] = [Math.min(field.bottom, room.bottom) - height, 'inside'];
      }
      note.dataset.side = side;
      note.style.left = (left - device.left) / scale + 'px';
      note.style.top = (top - device.top) / scale + 'px';
      // The pointer stands over the field's first characters, within the notice.
      const pointer = Math.min(Math.max(field.left + 14, left + 10), left + width - 10) - left;
      note.style.setProperty('--pointer', pointer / scale + 'px');
    }
  }

  function drawTextView(el, node) {
    textStyle(el, node);
    el.readOnly = !!node.readonly;
    el.tabIndex = editable(node) ? 0 : -1;
    syncValue(el, node.text || '');
    syncFocus(el, node.focused);
    syncNotice(el, node);
  }

  function drawSwitch(el, node, cls) {
    if (node.on) cls.push('on');
    if (node.disabled) cls.push('disabled');
    el.style.background = node.on ? node.tint : '';
  }

  function drawSegmented(el, node) {
    el.style.borderColor = node.tint;
    el.style.color = node.tint;
    const items = node.items || [];
    if (el._items !== JSON.stringify(items)) {
      el._items = JSON.stringify(items);
      el.replaceChildren();
      items.forEach((title, i) => {
        const seg = make('div', '', title);
        seg.addEventListener('click', (e) => { e.stopPropagation(); send({ type: 'segment', id: el._id, index: i }); });
        el.appendChild(seg);
      });
    }
    [...el.children].forEach((seg, i) => {
      const on = i === node.selectedIndex;
      seg.style.borderColor = node.tint;
      seg.style.background = on ? node.tint : '#fff';
      seg.style.color = on ? '#fff' : node.tint;
    });
  }

  function createSlider(el) {
    el.type = 'range';
    el.step = 'any';
    el.addEventListener('input', () => send({ type: 'slide', id: el._id, value: parseFloat(el.value) }));
  }

  function drawSlider(el, node) {
    el.min = node.min; el.max = node.max;
    el.disabled = !!node.disabled;
    if (settled && document.activeElement !== el) el.value = node.value;
    el.style.accentColor = node.tint;
  }

  // A date field is typed part by part, and on the way its value passes through dates nobody meant
  // ("0002-12-10" on the way to 2026). While a person types, a date goes to the app once it is whole
  // (its year has all four digits), so that what the app shows of it follows; Enter and leaving the
  // field send what it holds. A date chosen in the browser's calendar goes at once.
  const wholeDate = (value) => /^(\d\d:\d\d|[1-9]\d{3}-\d\d-\d\d(T\d\d:\d\d)?)$/.test(value);
  function createDatePicker(el) {
    const commit = () => {
      el._typing = false;
      if (el.value && el.value !== el._shown) send({ type: 'date', id: el._id, value: el.value });
    };
    el.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') { e.preventDefault(); commit(); } else if (e.key !== 'Tab' && e.key !== 'Shift') el._typing = true;
    });
    el.addEventListener('input', () => {
      if (el._typing && wholeDate(el.value)) send({ type: 'date', id: el._id, value: el.value });
    });
    el.addEventListener('change', () => { if (!el._typing) commit(); });
    el.addEventListener('blur', commit);
  }

  // The field's value is left alone while it has the keyboard. Its attributes are written only when
  // they change: writing one, even unchanged, makes the browser build the field's parts again, and
  // the digits typed so far into the part being typed are lost.
  function drawDatePicker(el, node) {
    const min = node.min || '';
    const max = node.max || '';
    if (el.type !== node.mode) el.type = node.mode;
    if (el.disabled !== !!node.disabled) el.disabled = !!node.disabled;
    if (el.min !== min) el.min = min;
    if (el.max !== max) el.max = max;
    el._shown = node.value;
    if (settled && document.activeElement !== el && el.value !== node.value) el.value = node.value;
  }

  function drawPicker(el, node) {
    const comps = node.components || [];
    const key = JSON.stringify(comps.map((c) => c.rows));
    if (el._rowsKey !== key) {
      el._rowsKey = key;
      el.replaceChildren();
      comps.forEach((c, ci) => {
        const sel = make('select');
        sel.size = Math.max(2, Math.min(5, c.rows.length));
        c.rows.forEach((t, ri) => { const o = make('option', '', t); o.value = ri; sel.appendChild(o); });
        sel.addEventListener('change', () => send({ type: 'pick', id: el._id, component: ci, row: parseInt(sel.value, 10) }));
        if (c.width) sel.style.flex = '0 0 ' + c.width + 'px';
        el.appendChild(sel);
      });
    }
    comps.forEach((c, ci) => { const s = el.children[ci]; if (s && s.value !== String(c.selected)) s.value = String(c.selected); });
  }

  function drawImage(el, node) {
    el.style.transform = node.transform || '';
    if (node.image && node.tint) {
      el.style.backgroundColor = node.tint;
      el.style.webkitMaskImage = el.style.maskImage = cssURL(node.image);
      el.style.webkitMaskSize = el.style.maskSize = 'contain';
      el.style.webkitMaskRepeat = el.style.maskRepeat = 'no-repeat';
      el.style.webkitMaskPosition = el.style.maskPosition = 'center';
    } else {
      // A template image shown before leaves its mask behind unless cleared.
      el.style.webkitMaskImage = el.style.maskImage = '';
      el.style.backgroundImage = node.image ? cssURL(node.image) : '';
      el.style.backgroundSize = { fill: '100% 100%', contain: 'contain', cover: 'cover', none: 'auto' }[node.fit] || '100% 100%';
    }
  }

  function drawSpinner(el, node) {
    el.style.color = node.color;
    el.style.display = node.invisible ? 'none' : '';
    el.style.animationPlayState = node.animating ? 'running' : 'paused';
  }

  function drawProgress(el, node) {
    if (!el.firstChild) el.appendChild(make('div'));
    el.firstChild.style.width = (node.value * 100) + '%';
    el.firstChild.style.background = node.tint;
  }

  function createWeb(el) {
    el.setAttribute('sandbox', 'allow-scripts');
    el.setAttribute('referrerpolicy', 'no-referrer');
  }

  // A web view's page, with a base element pointing at its files as the app serves them, and
  // scrolling as the app's lists do, without scrollbars.
  function drawWeb(el, node) {
    const html = node.html || '';
    const extra = (filesBase(node.base) ? `<base href="${filesBase(node.base)}">` : '') +
      '<style>html { scrollbar-width: none; } ::-webkit-scrollbar { display: none; }</style>';
    const doc = /<head(\s[^>]*)?>/i.test(html) ? html.replace(/<head(\s[^>]*)?>/i, (m) => m + extra)
      : html.replace(/^(\s*<!doctype[^>]*>)?/i, (m) => m + extra);
    if (el._doc !== doc) { el._doc = doc; el.srcdoc = doc; }
  }

  function drawSearchBar(el, node) {
    if (node.cancel && !el._cancel) {
      const c = el._cancel = make('button', 'cancel');
      c.addEventListener('click', (e) => { e.stopPropagation(); send({ type: 'searchcancel', id: el._id }); });
      el.appendChild(c);
    } else if (!node.cancel && el._cancel) { el._cancel.remove(); el._cancel = null; }
    if (el._cancel) {
      el._cancel.textContent = node.cancel;
      el._cancel.style.color = node.tint;
    }
  }

  function drawScroll(el, node, cls) {
    syncScroll(el, node);
    if (!node.scrolls) cls.push('noscroll');
  }

  // A table: its rows scroll like any content; the section index stands down its right edge.
  function drawTable(el, node, cls) {
    const titles = node.sectionIndex || [];
    const key = titles.join('\u0001');
    if (el._indexKey !== key) {
      el._indexKey = key;
      if (el._index) { el._index.remove(); el._index = null; }
      if (titles.length) {
        const idx = el._index = make('div', 'sectionindex');
        titles.forEach((t, i) => {
          const b = make('div', '', t);
          b.addEventListener('click', (e) => { e.stopPropagation(); send({ type: 'sectionindex', id: el._id, index: i }); });
          idx.appendChild(b);
        });
        el.insertBefore(idx, el.firstChild);
      }
    }
    if (el._index) {
      el._index.style.height = node.frame[3] + 'px';
      el._index.style.marginBottom = -node.frame[3] + 'px';
      el._index.style.color = node.indexTint;
    }
    drawScroll(el, node, cls);
    el._leaving = node.leaving ? node.leaving.number : 0;
  }

  // Rows a table deleted with an animation leave as they were drawn: a copy of each, taken before
  // the table draws its rows anew, goes the way the app says and is then removed. It takes no input.
  function leavingRows(msg) {
    const copies = [];
    for (const node of msg.nodes) {
      const el = els.get(node.id);
      const leaving = node.leaving;
      if (!leaving || !el || el._leaving === undefined || el._leaving === leaving.number) continue;
      for (const cell of el._box.children) {
        if (cell.dataset.kind !== 'cell') continue;
        const top = cell.offsetTop, height = cell.offsetHeight;
        if (!leaving.rows.some(([y, h]) => Math.abs(y - top) < 1 && Math.abs(h - height) < 1)) continue;
        const copy = cell.cloneNode(true);
        for (const e of [copy, ...copy.querySelectorAll('*')]) {
          for (const a of [...e.attributes]) if (a.name.startsWith('data-') || a.name.startsWith('aria-')) e.removeAttribute(a.name);
        }
        copy.classList.add('leaving', `leave-${leaving.animation}`);
        copies.push([el._box, copy]);
      }
    }
    return copies;
  }

  function drawCell(el, node, cls) {
    if (node.grouped) cls.push('grouped');
    if (node.first) cls.push('first');
    if (node.last) cls.push('last');
    el.style.setProperty('--inset', (node.separatorInset || 15) + 'px');
    el.style.setProperty('--sep', node.separatorColor || 'transparent');
    if (node.selected) el.style.backgroundColor = node.selectedBg;
    let deco = el._deco;
    const key = [node.accessory, node.deleteControl, node.reorder, node.confirmDelete, node.deleteTitle, el._localConfirm, node.tint].join('|');
    if (deco && el._decoKey === key) return;
    if (deco) deco.remove();
    el._decoKey = key;
    deco = el._deco = make('div');
    if (node.accessory && !node.confirmDelete) {
      const a = make('div', 'acc ' + (node.accessory === 'disclosure' ? 'disclosure' : node.accessory.includes('detail') ? 'info' : ''));
      if (ACCESSORY_ICONS[node.accessory]) a.appendChild(icon(ACCESSORY_ICONS[node.accessory]));
      if (node.accessory === 'disclosure' || node.accessory === 'detail-disclosure') a.appendChild(make('span', 'chevron', DISCLOSURE));
      if (node.accessory !== 'disclosure') a.style.color = node.tint;
      if (node.accessory.includes('detail')) {
        a.addEventListener('click', (e) => { e.stopPropagation(); send({ type: 'accessory', id: el._id }); });
      }
      deco.appendChild(a);
    }
    if (node.deleteControl) {
      const d = make('div', 'delctl', '−');
      d.addEventListener('click', (e) => { e.stopPropagation(); el._localConfirm = !el._localConfirm; el._decoKey = null; redraw(el); });
      deco.appendChild(d);
    }
    if (node.reorder) {
      const r = make('div', 'reorder', '≡');
      r.addEventListener('pointerdown', (e) => { e.stopPropagation(); dragFrom = el._id; });
      deco.appendChild(r);
    }
    if (node.confirmDelete || (node.deleteControl && el._localConfirm)) {
      const c = make('button', 'confirm', node.deleteTitle);
      c.addEventListener('click', (e) => { e.stopPropagation(); el._localConfirm = false; send({ type: 'delete', id: el._id }); });
      deco.appendChild(c);
    }
    el.appendChild(deco);
  }

  function drawNavBar(el, node, cls) {
    if (node.flat) cls.push('flat');
    el.style.backgroundImage = node.bgImage ? cssURL(node.bgImage) : '';
    el.style.backgroundSize = '100% 100%';
  }

  // The arrow points at what the popover was opened from.
  function drawPopover(el, node) {
    const panel = node.children && nodes.get(node.children[0]);
    if (!el._arrow) { el._arrow = make('div', 'arrow'); lead(el, el._arrow); }
    const a = node.anchor, p = panel && panel.frame;
    el._arrow.style.display = p && node.arrow ? '' : 'none';
    if (p && node.arrow) {
      const vertical = node.arrow === 'up' || node.arrow === 'down';
      const x = vertical ? Math.min(Math.max(a[0] + a[2] / 2, p[0] + 20), p[0] + p[2] - 20)
        : node.arrow === 'left' ? p[0] : p[0] + p[2];
      const y = !vertical ? Math.min(Math.max(a[1] + a[3] / 2, p[1] + 20), p[1] + p[3] - 20)
        : node.arrow === 'up' ? p[1] : p[1] + p[3];
      el._arrow.style.left = (x - 9) + 'px';
      el._arrow.style.top = (y - 9) + 'px';
    }
  }

  function drawBanner(el, node) {
    if (el._text === node.title + '\u0001' + node.text) return;
    el._text = node.title + '\u0001' + node.text;
    el.replaceChildren(make('b', '', node.title), document.createTextNode(node.text));
  }

  function createFilePicker(el, node) {
    el._prompt = make('span');
    const input = el._input = make('input');
    input.type = 'file';
    input.accept = node.accept || 'image/*';
    input.addEventListener('change', () => {
      const f = input.files[0];
      if (f) fetch(base + 'upload?id=' + el._id, { method: 'POST', headers: { 'Content-Type': f.type || 'application/octet-stream' }, body: f });
    });
    el.append(el._prompt, input);
  }

  function drawFilePicker(el, node) {
    el._prompt.textContent = node.text || '';
  }

  function drawWindow(el, node) {
    let bar = el._statusBar;
    if (!bar) {
      bar = el._statusBar = make('div', 'statusbar');
      el.insertBefore(bar, el._box);
    }
    bar.style.height = node.statusBar + 'px';
    bar.style.color = node.lightStatusBar ? '#fff' : '#000';
    documentTypes = node.documentTypes || [];
    const barKey = (node.networkActivity ? 'net|' : '|') + node.time;
    if (bar._key !== barKey) {
      bar._key = barKey;
      bar.replaceChildren();
      if (node.networkActivity) bar.appendChild(make('span', 'net'));
      bar.appendChild(document.createTextNode(node.time));
    }
    document.title = node.title + (node.badge > 0 ? ` (${node.badgeText || node.badge})` : '');
    deviceEl.className = node.device === 'tablet' ? 'tablet' : 'phone';
    const w = node.frame[2], h = node.frame[3];
    screenEl.style.width = w + 'px';
    screenEl.style.height = h + 'px';
    fitDevice(w, h, node.device === 'tablet' ? 28 : 18);
    const urls = node.openedURLs || [];
    if (openedCount === null) openedCount = urls.length;
    for (; openedCount < urls.length; openedCount++) window.open(urls[openedCount], '_blank', 'noopener');
  }

  function fitDevice(w, h, pad) {
    const dw = w + 2 * pad, dh = h + 2 * pad;
    const scale = Math.min(1, (window.innerWidth - 24) / dw, (window.innerHeight - 24) / dh);
    deviceEl.style.transform = scale < 1 ? `scale(${scale})` : '';
  }

  // Replays a view's own drawing on a canvas behind its subviews.
  function paint(el, node) {
    let canvas = el._canvas;
    if (!canvas) {
      canvas = el._canvas = make('canvas');
      canvas.style.cssText = 'position:absolute;left:0;top:0;pointer-events:none';
      lead(el, canvas);
    }
    const w = node.frame[2], h = node.frame[3], ratio = window.devicePixelRatio || 1;
    const key = JSON.stringify(node.drawing || []) + w + 'x' + h;
    if (canvas._key === key) return;
    canvas._key = key;
    canvas.width = Math.max(1, Math.round(w * ratio));
    canvas.height = Math.max(1, Math.round(h * ratio));
    canvas.style.width = w + 'px';
    canvas.style.height = h + 'px';
    const g = canvas.getContext('2d');
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.clearRect(0, 0, w, h);
    for (const c of node.drawing || []) {
      g.beginPath();
      g.lineWidth = c.width || 1;
      if (c.op === 'rect') g.rect(...c.rect);
      else if (c.op === 'ellipse') g.ellipse(c.rect[0] + c.rect[2] / 2, c.rect[1] + c.rect[3] / 2, c.rect[2] / 2, c.rect[3] / 2, 0, 0, 2 * Math.PI);
      else if (c.op === 'arc') g.arc(c.center[0], c.center[1], c.radius, c.start, c.end);
      else if (c.op === 'path') {
        for (let i = 0; i < c.points.length; i += 2) (i ? g.lineTo : g.moveTo).call(g, c.points[i], c.points[i + 1]);
        if (c.fill) g.closePath();
      } else if (c.op === 'gradient') {
        const grad = g.createLinearGradient(c.from[0], c.from[1], c.to[0], c.to[1]);
        c.colors.forEach((col, i) => grad.addColorStop(c.colors.length > 1 ? i / (c.colors.length - 1) : 0, col));
        g.fillStyle = grad;
        g.fillRect(...c.rect);
        continue;
      } else if (c.op === 'text') {
        g.font = `${c.bold ? '600 ' : ''}${c.size}px ${getComputedStyle(document.body).fontFamily}`;
        g.textAlign = c.align || 'left';
        g.textBaseline = 'top';
        g.fillStyle = c.fill;
        g.fillText(c.text, c.at[0], c.at[1]);
        continue;
      } else if (c.op === 'image') {
        const img = new Image();
        img.onload = () => { if (canvas._key === key) g.drawImage(img, ...c.rect); };
        img.src = imageURL(c.image);
        continue;
      }
      if (c.fill) { g.fillStyle = c.fill; g.fill(); }
      if (c.stroke) { g.strokeStyle = c.stroke; g.stroke(); }
    }
  }

  // What every view shares: its frame, background, opacity, corners, border, drawing, gestures and
  // names; then the renderer of its kind.
  function decorate(el, node) {
    const f = node.frame;
    const s = el.style;
    s.left = f[0] + 'px'; s.top = f[1] + 'px'; s.width = f[2] + 'px'; s.height = f[3] + 'px';
    s.backgroundColor = node.bg || '';
    s.opacity = node.alpha !== undefined ? node.alpha : '';
    s.borderRadius = node.radius ? node.radius + 'px' : '';
    s.border = node.borderWidth ? `${node.borderWidth}px solid ${node.borderColor}` : '';
    if (node.clip) s.overflow = 'hidden';
    if (node.tint) s.setProperty('--tint', node.tint);
    const cls = ['v', 'k-' + node.kind];
    const r = renderer(node.kind);
    if (r.draw) r.draw(el, node, cls);
    if (node.drawing || el._canvas) paint(el, node);
    if (node.gestures) el.dataset.gestures = node.gestures.join(' ');
    else delete el.dataset.gestures;
    if (node.label) el.setAttribute('aria-label', node.label); else el.removeAttribute('aria-label');
    if (node.outlet) el.dataset.outlet = node.outlet;
    el.className = cls.join(' ');
  }

  function showTexts(texts) {
    if (!texts) return;
    rotateEl.replaceChildren(icon('SymbolRotate.png'), document.createTextNode(texts.rotate));
    rotateEl.title = texts.rotateHint;
    rotateEl.hidden = false;
    offlineEl.textContent = texts.offline;
    staleEl.textContent = texts.stale;
    notOpenedText = texts.notOpened;
  }

  function drop(id) {
    const el = els.get(id);
    if (el) { el.remove(); els.delete(id); }
    if (el && el._notice) { el._notice.remove(); el._notice = null; noticed.delete(el); }
    nodes.delete(id);
    deferred.delete(id);
  }

  // The indices of a longest strictly increasing run of `values` (skipping negatives), as a set.
  function longestIncreasing(values) {
    const tails = [];
    const before = new Array(values.length).fill(-1);
    values.forEach((v, i) => {
      if (v < 0) return;
      let lo = 0, hi = tails.length;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if (values[tails[mid]] < v) lo = mid + 1; else hi = mid;
      }
      if (lo > 0) before[i] = tails[lo - 1];
      tails[lo] = i;
    });
    const kept = new Set();
    for (let i = tails.length ? tails[tails.length - 1] : -1; i >= 0; i = before[i]) kept.add(i);
    return kept;
  }

  // Puts the elements of a view's subviews into its box, in order, after the view's own elements.
  // Elements already in the right order stay where they are and only the others move: moving an
  // element takes it out of the page for a moment, and a press on it would then never become a tap.
  function placeChildren(el, node) {
    const box = el._box;
    const leadCount = box === el ? (el._lead || 0) : 0;
    const wanted = (node.children || []).map((id) => els.get(id)).filter(Boolean);
    const position = new Map();
    for (let i = leadCount; i < box.children.length; ++i) position.set(box.children[i], i);
    const kept = longestIncreasing(wanted.map((child) => (position.has(child) ? position.get(child) : -1)));
    let previous = null;
    wanted.forEach((child, i) => {
      if (!kept.has(i)) box.insertBefore(child, previous ? previous.nextSibling : box.children[leadCount] || null);
      previous = child;
    });
  }

  // A drawing: the whole screen ("full") or the nodes that changed and the views no longer shown.
  function apply(msg) {
    settled = hasSeenAll(msg);
    if (settled) answering(false);
    showTexts(msg.texts);
    if (msg.full) {
      const shown = new Set(msg.nodes.map((n) => n.id));
      for (const id of [...els.keys()]) if (!shown.has(id)) drop(id);
    }
    const leaving = leavingRows(msg);
    for (const id of msg.removed || []) drop(id);
    for (const node of msg.nodes) nodes.set(node.id, node);
    for (const node of msg.nodes) {
      let el = els.get(node.id);
      if (el && el._kind !== node.kind) { el.remove(); el = null; }
      if (!el) { el = create(node); els.set(node.id, el); }
      decorate(el, node);
    }
    for (const node of msg.nodes) placeChildren(els.get(node.id), node);
    for (const [box, copy] of leaving) {
      box.appendChild(copy);
      copy.addEventListener('animationend', () => copy.remove());
      setTimeout(() => copy.remove(), 1000);
    }
    rootId = msg.root;
    const rootEl = els.get(rootId);
    if (rootEl && rootEl.parentNode !== screenEl) screenEl.replaceChildren(rootEl);
    for (const el of unattached) if (el.isConnected && nodes.has(el._id)) syncScroll(el, nodes.get(el._id));
    unattached.clear();
    if (settled) {
      const later = [...deferred];
      deferred.clear();
      for (const id of later) if (els.has(id) && nodes.has(id)) decorate(els.get(id), nodes.get(id));
    }
    if (pendingFocus && pendingFocus.isConnected && pendingFocus._focused) focusQuietly(pendingFocus);
    pendingFocus = null;
    for (const p of screenEl.querySelectorAll('[data-kind="popover"]')) drawPopover(p, nodes.get(p._id));
    const nav = screenEl.querySelector('[data-kind="navbar"]');
    if (rootEl && rootEl._statusBar) rootEl._statusBar.style.backgroundColor = (nav && nav.style.backgroundColor) || '#f7f7f7';
    placeNotices();
    version += 1;
    document.body.dataset.version = version;
  }

  // Draws a view again from its last node (the window by default, when the page resizes).
  function redraw(el) {
    const target = el || els.get(rootId);
    if (target && nodes.has(target._id)) decorate(target, nodes.get(target._id));
  }

  // Input: a click goes to the innermost view under it; the model decides who reacts.
  let suppressClick = false;
  let dragFrom = null;
  // Text the user selects (to copy it) is no tap on what it lies in: neither a press that changed
  // the selection nor the second and third clicks that select a word or a line of a label.
  let selectionAtPress = '';
  screenEl.addEventListener('pointerdown', () => { selectionAtPress = document.getSelection().toString(); }, true);
  const selecting = () => {
    const s = document.getSelection();
    return !s.isCollapsed && s.toString() !== selectionAtPress;
  };
  screenEl.addEventListener('click', (e) => {
    if (suppressClick) { suppressClick = false; return; }
    if (selecting() || (e.detail > 1 && e.target.closest('.k-label'))) return;
    let el = e.target.closest('[data-id]');
    if (el && el.dataset.kind === 'popover') el = passedThrough(el, e) || el;
    if (!el || e.target.closest('select, input[type=file]')) return;
    // A field takes its own clicks, unless it cannot be edited: then the click reaches what holds it
    // (a row), as a touch passes a disabled control by.
    if (INPUT_KINDS.has(el.dataset.kind)) {
      if (editable(nodes.get(el._id) || {})) return;
      el = el.parentElement && el.parentElement.closest('[data-id]');
      if (!el) return;
    }
    send({ type: 'tap', id: Number(el.dataset.id) });
  });

  // A click on a popover's backdrop within its passthrough rect (the bar it was opened from) goes to
  // the view under it.
  function passedThrough(backdrop, e) {
    const node = nodes.get(backdrop._id);
    const p = node && node.passthrough;
    if (!p) return null;
    const box = backdrop.getBoundingClientRect();
    const scale = box.width / node.frame[2] || 1;
    const x = (e.clientX - box.left) / scale, y = (e.clientY - box.top) / scale;
    if (x < p[0] || y < p[1] || x > p[0] + p[2] || y > p[1] + p[3]) return null;
    backdrop.style.pointerEvents = 'none';
    const under = document.elementFromPoint(e.clientX, e.clientY);
    backdrop.style.pointerEvents = '';
    return under && under.closest('[data-id]');
  }

  // A mouse dragged up or down over a list that scrolls moves the list, as a finger does, and
  // selects no text on its way.
  let scrollDrag = null;
  screenEl.addEventListener('pointerdown', (e) => {
    if (e.pointerType !== 'mouse' || e.button !== 0 || e.target.closest('input, textarea, select, .reorder')) return;
    const scroller = e.target.closest('.k-table:not(.noscroll), .k-scroll:not(.noscroll)');
    if (!scroller || scroller.scrollHeight <= scroller.clientHeight + 1) return;
    scrollDrag = { el: scroller, y: e.clientY, top: scroller.scrollTop, moved: false };
  });
  window.addEventListener('pointermove', (e) => {
    if (!scrollDrag) return;
    if (!(e.buttons & 1)) { scrollDrag = null; return; }
    const scale = deviceEl.getBoundingClientRect().width / deviceEl.offsetWidth || 1;
    if (!scrollDrag.moved) {
      // A pointer that follows a row the list moved by itself (the app scrolled it) drags nothing.
      const overContent = (e.clientY - scrollDrag.y) / scale + (scrollDrag.el.scrollTop - scrollDrag.top);
      if (Math.abs(overContent) < 6) return;
      scrollDrag = { ...scrollDrag, y: e.clientY, top: scrollDrag.el.scrollTop, moved: true };
      document.body.classList.add('scrolling');
      if (press) { clearTimeout(press.timer); press = null; }
    }
    document.getSelection().removeAllRanges();
    scrollDrag.el.scrollTop = scrollDrag.top - (e.clientY - scrollDrag.y) / scale;
    e.preventDefault();
  });
  window.addEventListener('pointerup', () => {
    if (!scrollDrag) return;
    if (scrollDrag.moved) {
      document.body.classList.remove('scrolling');
      suppressClick = true;
      setTimeout(() => { suppressClick = false; }, 50);
    }
    scrollDrag = null;
  }, true);

  let press = null;
  screenEl.addEventListener('pointerdown', (e) => {
    const el = e.target.closest('[data-id]');
    if (!el || INPUT_KINDS.has(el.dataset.kind)) return;
    press = { x: e.clientX, y: e.clientY, el, timer: null };
    const lp = e.target.closest('[data-gestures~="longpress"]');
    if (lp) {
      press.timer = setTimeout(() => { suppressClick = true; send({ type: 'longpress', id: Number(lp.dataset.id) }); press = null; }, 600);
    }
  });
  window.addEventListener('pointerup', (e) => {
    if (dragFrom !== null) {
      const over = document.elementFromPoint(e.clientX, e.clientY);
      const cell = over && over.closest('[data-kind="cell"]');
      if (cell && Number(cell.dataset.id) !== dragFrom) send({ type: 'move', id: dragFrom, to: Number(cell.dataset.id) });
      dragFrom = null;
      suppressClick = true;
      return;
    }
    if (!press) return;
    clearTimeout(press.timer);
    const scale = deviceEl.getBoundingClientRect().width / deviceEl.offsetWidth || 1;
    const dx = (e.clientX - press.x) / scale, dy = (e.clientY - press.y) / scale;
    const el = press.el;
    press = null;
    if (Math.abs(dx) < 30 || Math.abs(dx) < Math.abs(dy) * 1.5 || selecting()) return;
    suppressClick = true;
    setTimeout(() => { suppressClick = false; }, 50);
    send({ type: 'drag', id: Number(el.dataset.id), dx, dy });
  });

  // What the app answers when it does not take a dropped file or a link is said on the page, in its
  // own words; a click puts it away.
  function sayRefused(text) {
    refusedEl.textContent = text;
    refusedEl.hidden = !text;
  }
  refusedEl.addEventListener('click', () => sayRefused(''));
  function handOver(path, init) {
    fetch(base + path, init)
      .then(async (r) => { if (!r.ok) sayRefused((await r.text()).trim() || notOpenedText); })
      .catch(() => sayRefused(notOpenedText));
  }

  // Files dropped on the page open in the app when it takes documents of their kind.
  window.addEventListener('dragover', (e) => e.preventDefault());
  window.addEventListener('drop', (e) => {
    e.preventDefault();
    sayRefused('');
    for (const f of e.dataTransfer.files) {
      const ext = f.name.split('.').pop().toLowerCase();
      if (!documentTypes.includes(ext)) continue;
      handOver(`document?name=${encodeURIComponent(f.name)}&modified=${f.lastModified}`, { method: 'POST', body: f });
    }
  });
  // A link of the app's own scheme: http://.../TOKEN/#open=<url>
  if (location.hash.startsWith('#open=')) {
    const url = decodeURIComponent(location.hash.slice(6));
    history.replaceState(null, '', location.pathname);
    handOver('open', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ url }) });
  }

  rotateEl.addEventListener('click', () => send({ type: 'rotate' }));

  // Text drawn on canvases before the app's fonts had loaded is drawn again with them.
  document.fonts.addEventListener('loadingdone', () => {
    for (const el of els.values()) {
      if (!el._canvas || !nodes.has(el._id)) continue;
      el._canvas._key = null;
      paint(el, nodes.get(el._id));
    }
  });


  // A computer's keys press the buttons that name them (the amount pad's digits, separators, minus,
  // Backspace, Enter and Escape), unless a field has the focus; the app judges the tap as any other. A
  // sign typed with AltGr (where a layout keeps "−", "’" or "٫") is a key as any other.
  document.addEventListener('keydown', (e) => {
    const shortcut = e.metaKey || ((e.ctrlKey || e.altKey) && !e.getModifierState('AltGraph'));
    if (shortcut || e.defaultPrevented) return;
    if (e.target instanceof Element && e.target.closest('input:not([readonly]), textarea:not([readonly]), select')) return;
    const keyed = [...screenEl.querySelectorAll('[data-keys]')]
      .filter((b) => b.dataset.keys.split(' ').includes(e.key) && !b.classList.contains('disabled'));
    if (!keyed.length) return;
    e.preventDefault();
    send({ type: 'tap', id: keyed[keyed.length - 1]._id, key: e.key });
  });

  // The app is in the foreground while one of its pages is shown. A page says so whenever its
  // stream (re)opens, as well as on every change; a page going away says it is hidden on its way out.
  const sayVisibility = () => send({ type: 'visibility', visible: !document.hidden });
  document.addEventListener('visibilitychange', sayVisibility);
  window.addEventListener('pagehide', () => navigator.sendBeacon(base + 'event',
    JSON.stringify({ type: 'visibility', visible: false, page: pageId, seq: ++sentSeq })));
  window.addEventListener('resize', () => { redraw(); placeNotices(); });
  // A notice follows its field as the field's form scrolls.
  screenEl.addEventListener('scroll', () => { if (noticed.size) placeNotices(); }, true);

  // A stream opened anew may come from a new run of the app, whose views are not the ones drawn:
  // its first whole drawing starts the screen over.
  function startOver() {
    for (const id of [...els.keys()]) drop(id);
    screenEl.replaceChildren();
    rootId = null;
    openedCount = null;
  }

  // How long a tab waits for an app that does not answer (a restart takes a moment) before it
  // says that its run has ended.
  const GIVE_UP_AFTER_TRIES = 60;

  // Keeps the event stream open. When it breaks, the app is asked whether this tab is still its
  // own: a new run that refuses the token means the tab is stale; a run restarting keeps its port
  // and token and answers again shortly, and the tab reconnects. An app that stays silent is given
  // up after a while. The notices have their wordings once the app has drawn the page; a dead or
  // replaced run cannot send them.
  function listen() {
    const events = new EventSource(base + 'events');
    let fresh = true;
    let asking = false;
    let unanswered = 0;
    let decided = false;
    events.onopen = () => sayVisibility();
    events.onmessage = (e) => {
      offlineEl.hidden = true;
      unanswered = 0;
      const started = performance.now();
      const msg = JSON.parse(e.data);
      if (fresh && msg.full) startOver();
      fresh = false;
      apply(msg);
      // How long the last drawing took the page, for the browser tests to report.
      document.body.dataset.drawMs = (performance.now() - started).toFixed(2);
    };
    const stale = () => {
      decided = true;
      events.close();
      offlineEl.hidden = true;
      staleEl.hidden = !staleEl.textContent;
    };
    const ask = () => {
      if (decided) return;
      asking = true;
      fetch(base, { cache: 'no-store' }).then((r) => r.status, () => 0).then((status) => {
        if (decided) return;
        if (status === 403) return stale();
        if (status === 0) {
          if (++unanswered >= GIVE_UP_AFTER_TRIES) return stale();
          setTimeout(ask, 1000);
          return;
        }
        asking = false;
        if (events.readyState !== EventSource.OPEN) {
          decided = true;
          events.close();
          setTimeout(listen, 1000);
        }
      });
    };
    events.onerror = () => {
      offlineEl.hidden = !offlineEl.textContent;
      if (!asking) ask();
    };
  }
  listen();
})();
