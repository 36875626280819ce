// Draws the app's screen model and sends the user's input back. The model is the one source of
// truth: this page keeps no state of its own beyond what drawing needs.
(() => {
  'use strict';
  const base = location.pathname.replace(/[^/]*$/, '');
  const screenEl = document.getElementById('screen');
  const deviceEl = document.getElementById('device');
  const els = new Map();
  let openedCount = null;
  let lastDoc = null;
  let version = 0;
  let documentTypes = [];

  const send = (ev) => fetch(base + 'event', {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(ev),
  }).catch(() => {});

  const SYMBOLS = { add: '+', compose: '✎', reply: '↩', action: '⇪', organize: '▤', bookmarks: '⚑', search: '⌕',
    refresh: '↻', stop: '✕', camera: '⌾', trash: '🗑', play: '▶', pause: '❚❚', rewind: '◀◀', fastforward: '▶▶' };
  const ACCESSORY = { disclosure: '›', checkmark: '✓', 'detail-disclosure': 'ⓘ ›', detail: 'ⓘ' };
  const INPUT_KINDS = new Set(['textfield', 'textview', 'slider', 'datepicker']);

  const imageURL = (ref) => base + 'image/' + encodeURIComponent(ref);
  // A web view's base (a file:// URL or an absolute path) as served by the app; '' for others.
  const filesBase = (b) => {
    if (!b) return '';
    const p = b.startsWith('file://') ? b.slice(7) : b;
    return p.startsWith('/') ? base + 'files' + encodeURI(p) + (p.endsWith('/') ? '' : '/') : '';
  };

  function create(node) {
    let el;
    switch (node.kind) {
      case 'textfield':
      case 'textview':
        el = document.createElement(node.kind === 'textfield' ? 'input' : 'textarea');
        el.addEventListener('input', () => { el._editedAt = Date.now(); send({ type: 'edit', id: el._id, value: el.value }); });
        el.addEventListener('focus', () => { if (!el._programmatic && !el._focused) send({ type: 'tap', id: el._id }); });
        // Return in a one-line field; a text area keeps its new lines.
        if (node.kind === 'textfield') {
          el.addEventListener('keydown', (e) => { if (e.key === 'Enter') { e.preventDefault(); send({ type: 'return', id: el._id }); } });
        }
        break;
      case 'slider':
        el = document.createElement('input');
        el.type = 'range';
        el.step = 'any';
        el.addEventListener('input', () => send({ type: 'slide', id: el._id, value: parseFloat(el.value) }));
        break;
      case 'datepicker':
        el = document.createElement('input');
        el.addEventListener('change', () => send({ type: 'date', id: el._id, value: el.value }));
        break;
      case 'web':
        el = document.createElement('iframe');
        el.setAttribute('sandbox', 'allow-scripts');
        el.setAttribute('referrerpolicy', 'no-referrer');
        break;
      default:
        el = document.createElement('div');
    }
    el._kind = node.kind;
    el._id = node.id;
    el.dataset.id = node.id;
    el.dataset.kind = node.kind;
    el._box = el;
    if (node.kind === 'scroll' || node.kind === 'table') {
      el._box = document.createElement('div');
      el._box.className = 'content';
      el.appendChild(el._box);
      el.addEventListener('scroll', () => {
        clearTimeout(el._scrollTimer);
        el._scrollTimer = setTimeout(() => send({ type: 'scroll', id: el._id, x: el.scrollLeft, y: el.scrollTop }), 120);
      });
    } else if (node.kind === 'cell' || node.kind === 'window' || node.kind === 'searchbar') {
      el._box = document.createElement('div');
      el._box.style.cssText = 'position:absolute;inset:0';
      el.appendChild(el._box);
    }
    return el;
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
    if (!span) { span = el._span = document.createElement('span'); lead(el, span); }
    if (span.textContent !== text) span.textContent = text;
  }

  function decorate(el, node, parentKind) {
    const k = node.kind;
    const cls = ['v', 'k-' + k];
    switch (k) {
      case 'label':
        setText(el, node.text || '');
        textStyle(el, node);
        el.style.justifyContent = node.align === 'center' ? 'center' : node.align === 'right' ? 'flex-end' : 'flex-start';
        if (node.lines !== undefined && node.lines !== 1) cls.push('multi');
        el.style.textShadow = node.shadow ? `${node.shadow[0]}px ${node.shadow[1]}px 0 ${node.shadowColor}` : '';
        break;
      case 'button': case 'baritem': case 'panelbutton': {
        textStyle(el, node);
        if (k !== 'panelbutton') el.style.justifyContent = node.align === 'left' ? 'flex-start' : node.align === 'right' ? 'flex-end' : 'center';
        let label = node.text || '';
        if (node.symbol) label = '';
        if (!label && ['info', 'detail'].includes(node.buttonType)) label = 'ⓘ';
        if (!label && node.buttonType === 'add') label = '⊕';
        // Bar button images and template images take the tint; others keep their colours.
        const tinted = node.image && (k === 'baritem' || node.imageTemplate);
        const img = !node.image ? '' : tinted
          ? `<span class="tinted" style="--mask:url('${imageURL(node.image)}')"></span>`
          : `<img alt="" src="${imageURL(node.image)}">`;
        const sym = node.symbol && SYMBOLS[node.symbol] ? `<span class="sym">${SYMBOLS[node.symbol]}</span>` : '';
        const key = img + sym + '|' + label;
        if (el._key !== key) {
          el._key = key;
          el.innerHTML = img + sym;
          el._lead = el.children.length;
          el._span = null;
          el._canvas = null;
          if (label) setText(el, label);
        }
        if (node.bgImage) {
          el.style.backgroundImage = `url("${imageURL(node.bgImage)}")`;
          el.style.backgroundSize = '100% 100%';
        }
        if (node.disabled) cls.push('disabled');
        if (node.done) cls.push('done');
        if (node.role) cls.push(node.role);
        if (node.label === 'Back' && parentKind === 'navbar') cls.push('back');
        if (!node.color && node.tint) el.style.color = node.tint;
        break;
      }
      case 'textfield': {
        el.type = node.secure ? 'password' : 'text';
        el.inputMode = node.keyboard || 'text';
        el.placeholder = node.placeholder || '';
        el.readOnly = !!node.customKeyboard || !!node.disabled;
        el.autocapitalize = node.capitalize || 'sentences';
        el.setAttribute('autocorrect', node.autocorrect === false ? 'off' : 'on');
        el.spellcheck = node.autocorrect !== false;
        textStyle(el, node);
        if (node.border) cls.push(node.border);
        syncValue(el, node.text || '');
        syncFocus(el, node.focused);
        break;
      }
      case 'textview':
        textStyle(el, node);
        el.readOnly = !!node.readonly;
        syncValue(el, node.text || '');
        syncFocus(el, node.focused);
        break;
      case 'switch':
        if (node.on) cls.push('on');
        if (node.disabled) cls.push('disabled');
        el.style.background = node.on ? node.tint : '';
        break;
      case 'segmented': {
        el.style.borderColor = node.tint;
        el.style.color = node.tint;
        const items = node.items || [];
        if (el._items !== JSON.stringify(items)) {
          el._items = JSON.stringify(items);
          el.innerHTML = '';
          items.forEach((title, i) => {
            const seg = document.createElement('div');
            seg.textContent = title;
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
        break;
      }
      case 'slider':
        el.min = node.min; el.max = node.max;
        if (document.activeElement !== el) el.value = node.value;
        el.style.accentColor = node.tint;
        break;
      case 'datepicker':
        el.type = node.mode;
        el.min = node.min || ''; el.max = node.max || '';
        if (document.activeElement !== el && el.value !== node.value) el.value = node.value;
        break;
      case 'picker': {
        const comps = node.components || [];
        const key = JSON.stringify(comps.map((c) => c.rows));
        if (el._rowsKey !== key) {
          el._rowsKey = key;
          el.innerHTML = '';
          comps.forEach((c, ci) => {
            const sel = document.createElement('select');
            sel.size = Math.max(2, Math.min(5, c.rows.length));
            c.rows.forEach((t, ri) => { const o = document.createElement('option'); o.value = ri; o.textContent = t; sel.appendChild(o); });
            sel.addEventListener('change', () => send({ type: 'pick', id: el._id, component: ci, row: parseInt(sel.value, 10) }));
            if (c.width) sel.style.flex = '0 0 ' + c.width + 'px';
            el.appendChild(sel);
          });
        }
        comps.forEach((c, ci) => { const s = el.children[ci]; if (s && s.value !== String(c.selected)) s.value = String(c.selected); });
        break;
      }
      case 'image':
        if (node.image && node.tint) {
          el.style.backgroundColor = node.tint;
          el.style.webkitMaskImage = el.style.maskImage = `url("${imageURL(node.image)}")`;
          el.style.webkitMaskSize = el.style.maskSize = 'contain';
          el.style.webkitMaskRepeat = el.style.maskRepeat = 'no-repeat';
          el.style.webkitMaskPosition = el.style.maskPosition = 'center';
        } else {
          el.style.backgroundImage = node.image ? `url("${imageURL(node.image)}")` : '';
          el.style.backgroundSize = { fill: '100% 100%', contain: 'contain', cover: 'cover', none: 'auto' }[node.fit] || '100% 100%';
        }
        break;
      case 'spinner':
        el.style.color = node.color;
        el.style.display = node.invisible ? 'none' : '';
        el.style.animationPlayState = node.animating ? 'running' : 'paused';
        break;
      case 'progress':
        if (!el.firstChild) el.appendChild(document.createElement('div'));
        el.firstChild.style.width = (node.value * 100) + '%';
        el.firstChild.style.background = node.tint;
        break;
      case 'web': {
        const html = node.html || '';
        const baseTag = filesBase(node.base) ? `<base href="${filesBase(node.base)}">` : '';
        const head = html.search(/<head[^>]*>/i);
        const doc = !baseTag ? html : head < 0 ? baseTag + html
          : html.slice(0, head) + html.slice(head).replace(/<head[^>]*>/i, (m) => m + baseTag);
        if (el._doc !== doc) { el._doc = doc; el.srcdoc = doc; }
        break;
      }
      case 'table': {
        const titles = node.sectionIndex || [];
        const key = titles.join('\u0001');
        if (el._indexKey !== key) {
          el._indexKey = key;
          if (el._index) { el._index.remove(); el._index = null; }
          if (titles.length) {
            const idx = el._index = document.createElement('div');
            idx.className = 'sectionindex';
            titles.forEach((t, i) => {
              const b = document.createElement('div');
              b.textContent = t;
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
      }
      // falls through
      case 'scroll':
        el._box.style.width = node.contentSize[0] + 'px';
        el._box.style.height = node.contentSize[1] + 'px';
        if (!node.scrolls) cls.push('noscroll');
        if (el._offset !== node.offset[1]) { el._offset = node.offset[1]; el.scrollTop = node.offset[1]; }
        break;
      case 'cell':
        decorateCell(el, node, cls);
        break;
      case 'banner':
        if (el._text !== node.title + node.text) {
          el._text = node.title + node.text;
          el.innerHTML = '';
          const b = document.createElement('b');
          b.textContent = node.title;
          el.append(b, document.createTextNode(node.text));
        }
        break;
      case 'filepicker':
        if (!el._input) {
          el.textContent = 'Choose Photo…';
          const input = el._input = document.createElement('input');
          input.type = 'file';
          input.accept = node.accept || 'image/*';
          input.addEventListener('change', () => {
            const f = input.files[0];
            if (f) fetch(base + 'upload?id=' + el._id, { method: 'POST', headers: { 'Content-Type': f.type || 'application/octet-stream' }, body: f });
          });
          el.appendChild(input);
        }
        break;
      case 'searchbar':
        if (node.cancel && !el._cancel) {
          const c = el._cancel = document.createElement('button');
          c.className = 'cancel';
          c.textContent = 'Cancel';
          c.addEventListener('click', (e) => { e.stopPropagation(); send({ type: 'searchcancel', id: el._id }); });
          el.appendChild(c);
        } else if (!node.cancel && el._cancel) { el._cancel.remove(); el._cancel = null; }
        if (el._cancel) el._cancel.style.color = getComputedStyle(el).getPropertyValue('--tint') || '#007aff';
        break;
      case 'window':
        decorateWindow(el, node);
        break;
      case 'popover': {
        // The arrow points at what the popover was opened from.
        const panel = node.children && node.children[0];
        if (!el._arrow) { el._arrow = document.createElement('div'); el._arrow.className = 'arrow'; lead(el, el._arrow); }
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
        break;
      }
      case 'navbar':
        if (node.flat) cls.push('flat');
        el.style.backgroundImage = node.bgImage ? `url("${imageURL(node.bgImage)}")` : '';
        el.style.backgroundSize = '100% 100%';
        break;
      default:
    }
    if (node.drawing || el._canvas) paint(el, node);
    if (node.gestures) el.dataset.gestures = node.gestures.join(' ');
    else delete el.dataset.gestures;
    if (node.label) el.setAttribute('aria-label', node.label); else el.removeAttribute('aria-label');
    if (node.outlet) el.dataset.outlet = node.outlet;
    el.className = cls.join(' ');
  }

  // Replays a view's own drawing on a canvas behind its subviews.
  function paint(el, node) {
    let canvas = el._canvas;
    if (!canvas) {
      canvas = el._canvas = document.createElement('canvas');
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

  function decorateCell(el, node, cls) {
    if (node.grouped) cls.push('grouped');
    if (node.first) cls.push('first');
    if (node.last) cls.push('last');
    el.style.setProperty('--inset', (node.separatorInset || 15) + 'px');
    if (node.separatorColor) el.style.setProperty('--sep', node.separatorColor);
    else el.style.setProperty('--sep', 'transparent');
    if (node.selected) el.style.backgroundColor = node.selectedBg;
    let deco = el._deco;
    const key = [node.accessory, node.deleteControl, node.reorder, node.confirmDelete, el._localConfirm, node.tint].join('|');
    if (deco && el._decoKey === key) return;
    if (deco) deco.remove();
    el._decoKey = key;
    deco = el._deco = document.createElement('div');
    if (node.accessory && !node.confirmDelete) {
      const a = document.createElement('div');
      a.className = 'acc ' + (node.accessory === 'disclosure' ? 'disclosure' : node.accessory.includes('detail') ? 'info' : '');
      a.textContent = ACCESSORY[node.accessory] || '';
      if (node.accessory !== 'disclosure') a.style.color = node.tint;
      if (node.accessory.includes('detail')) {
        a.addEventListener('click', (e) => { e.stopPropagation(); send({ type: 'accessory', id: el._id }); });
      }
      deco.appendChild(a);
    }
    if (node.deleteControl) {
      const d = document.createElement('div');
      d.className = 'delctl';
      d.textContent = '−';
      d.addEventListener('click', (e) => { e.stopPropagation(); el._localConfirm = !el._localConfirm; el._decoKey = null; redraw(); });
      deco.appendChild(d);
    }
    if (node.reorder) {
      const r = document.createElement('div');
      r.className = 'reorder';
      r.textContent = '≡';
      r.addEventListener('pointerdown', (e) => { e.stopPropagation(); dragFrom = el._id; });
      deco.appendChild(r);
    }
    if (node.confirmDelete || (node.deleteControl && el._localConfirm)) {
      const c = document.createElement('button');
      c.className = 'confirm';
      c.textContent = node.confirmDelete || 'Delete';
      c.addEventListener('click', (e) => { e.stopPropagation(); el._localConfirm = false; send({ type: 'delete', id: el._id }); });
      deco.appendChild(c);
    }
    el.appendChild(deco);
  }

  function decorateWindow(el, node) {
    let bar = el._statusBar;
    if (!bar) {
      bar = el._statusBar = document.createElement('div');
      bar.className = 'statusbar';
      el.insertBefore(bar, el._box);
    }
    bar.style.height = node.statusBar + 'px';
    bar.style.color = node.lightStatusBar ? '#fff' : '#000';
    documentTypes = node.documentTypes || [];
    bar.innerHTML = (node.networkActivity ? '<span class="net"></span>' : '') + node.time;
    document.title = node.title + (node.badge > 0 ? ` (${node.badge})` : '');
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

  function syncValue(el, text) {
    const typing = document.activeElement === el && Date.now() - (el._editedAt || 0) < 400;
    if (el.value !== text && !typing) el.value = text;
    if (el.value !== text && typing) setTimeout(redraw, 450);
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
    el._focused = !!focused;
    if (focused && document.activeElement !== el) {
      if (el.isConnected) focusQuietly(el);
      else pendingFocus = el;
    } else if (!focused && document.activeElement === el) {
      el.blur();
    }
  }

  function draw(node, container, index, seen, parentKind) {
    let el = els.get(node.id);
    if (el && el._kind !== node.kind) { el.remove(); els.delete(node.id); el = null; }
    if (!el) { el = create(node); els.set(node.id, el); }
    seen.add(node.id);
    const f = node.frame;
    const s = el.style;
    s.left = f[0] + 'px'; s.top = f[1] + 'px'; s.width = f[2] + 'px'; s.height = f[3] + 'px';
    s.backgroundColor = node.bg || '';
    s.opacity = node.alpha !== undefined ? node.alpha : '';
    s.borderRadius = node.radius ? node.radius + 'px' : '';
    s.border = node.borderWidth ? `${node.borderWidth}px solid ${node.borderColor}` : '';
    if (node.clip) s.overflow = 'hidden';
    if (node.tint) s.setProperty('--tint', node.tint);
    decorate(el, node, parentKind);
    const box = el._box;
    (node.children || []).forEach((child, i) => draw(child, box, i, seen, node.kind));
    const at = (container._lead || 0) + index;
    if (container.children[at] !== el) container.insertBefore(el, container.children[at] || null);
    return el;
  }

  function apply(doc) {
    lastDoc = doc;
    const seen = new Set();
    draw(doc.window, screenEl, 0, seen, '');
    for (const [id, el] of els) if (!seen.has(id)) { el.remove(); els.delete(id); }
    if (pendingFocus && pendingFocus.isConnected && pendingFocus._focused) focusQuietly(pendingFocus);
    pendingFocus = null;
    const rootEl = els.get(doc.window.id);
    const nav = screenEl.querySelector('[data-kind="navbar"]');
    if (rootEl && rootEl._statusBar) rootEl._statusBar.style.backgroundColor = (nav && nav.style.backgroundColor) || '#f7f7f7';
    version += 1;
    document.body.dataset.version = version;
  }

  function redraw() { if (lastDoc) apply(lastDoc); }

  // Input: a click goes to the innermost view under it; the model decides who reacts.
  let suppressClick = false;
  let dragFrom = null;
  screenEl.addEventListener('click', (e) => {
    if (suppressClick) { suppressClick = false; return; }
    const el = e.target.closest('[data-id]');
    if (!el || INPUT_KINDS.has(el.dataset.kind) || e.target.closest('select, input[type=file]')) return;
    send({ type: 'tap', id: Number(el.dataset.id) });
  });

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
    if (Math.abs(dx) < 30 || Math.abs(dx) < Math.abs(dy) * 1.5) return;
    suppressClick = true;
    setTimeout(() => { suppressClick = false; }, 50);
    send({ type: 'drag', id: Number(el.dataset.id), dx, dy });
  });

  // Files dropped on the page open in the app when it takes documents of their kind.
  window.addEventListener('dragover', (e) => e.preventDefault());
  window.addEventListener('drop', (e) => {
    e.preventDefault();
    for (const f of e.dataTransfer.files) {
      const ext = f.name.split('.').pop().toLowerCase();
      if (!documentTypes.includes(ext)) continue;
      fetch(base + 'document?name=' + encodeURIComponent(f.name), { method: 'POST', body: f });
    }
  });
  // A link of the app's own scheme: http://.../TOKEN/#open=<url>
  if (location.hash.startsWith('#open=')) {
    const url = decodeURIComponent(location.hash.slice(6));
    history.replaceState(null, '', location.pathname);
    fetch(base + 'open', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ url }) });
  }

  document.getElementById('rotate').addEventListener('click', () => send({ type: 'rotate' }));

  document.addEventListener('visibilitychange', () => send({ type: 'visibility', visible: !document.hidden }));
  window.addEventListener('resize', redraw);

  // Keeps the event stream open. When it breaks, the app is asked whether this tab is still its
  // own: a new run refuses the old token and a run that has ended does not answer, and the tab
  // then says where to go instead of trying again forever. A busy app is tried again.
  function listen(onDrawing) {
    const offline = document.getElementById('offline');
    const stale = document.getElementById('stale');
    const events = new EventSource(base + 'events');
    events.onmessage = (e) => { offline.hidden = true; onDrawing(e.data); };
    events.onerror = () => {
      offline.hidden = false;
      fetch(base, { cache: 'no-store' }).then((r) => r.status !== 403, () => false).then((ours) => {
        if (!ours) {
          events.close();
          offline.hidden = true;
          stale.hidden = false;
        } else if (events.readyState === EventSource.CLOSED) {
          setTimeout(() => listen(onDrawing), 1000);
        }
      });
    };
  }
  listen((data) => apply(JSON.parse(data)));
})();
