// A page of the app without a browser: it keeps the event stream open, mirrors the drawings in a
// ScreenModel and posts input events one at a time, each numbered, the way the page's script does
// (Resources/web/screen.js), waiting for the drawing that has seen it.
import http from 'node:http';

import { ScreenModel } from './model.mjs';

export class ProtocolPage {
  constructor(url) {
    this.url = url;  // http://127.0.0.1:PORT/TOKEN/
    this.model = new ScreenModel();
    this.pageId = `walk${Math.random().toString(36).slice(2)}`;
    this.seq = 0;
    this.waiters = [];
    this.lastDrawingAt = Date.now();
    this.closed = false;
  }

  // Opens the event stream and resolves once the first (whole) drawing is in.
  open(timeoutMs = 15000) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error('no drawing from the app')), timeoutMs);
      this.request = http.get(`${this.url}events`, (res) => {
        if (res.statusCode !== 200) {
          clearTimeout(timer);
          reject(new Error(`the event stream answered ${res.statusCode}`));
          return;
        }
        res.setEncoding('utf8');
        let buffer = '';
        res.on('data', (chunk) => {
          buffer += chunk;
          let end;
          while ((end = buffer.indexOf('\n\n')) >= 0) {
            const block = buffer.slice(0, end);
            buffer = buffer.slice(end + 2);
            const data = block.split('\n').filter((l) => l.startsWith('data:')).map((l) => l.slice(5).trimStart()).join('\n');
            if (!data) continue;
            this.model.apply(JSON.parse(data));
            this.lastDrawingAt = Date.now();
            if (this.model.drawings === 1) { clearTimeout(timer); resolve(); }
            this.waiters = this.waiters.filter((w) => !w());
          }
        });
        res.on('end', () => { this.closed = true; this.waiters = this.waiters.filter((w) => !w()); });
      });
      this.request.on('error', (err) => { this.closed = true; clearTimeout(timer); reject(err); });
    });
  }

  close() {
    if (this.request) this.request.destroy();
    this.closed = true;
  }

  // Resolves when `done()` holds after a drawing (or at once); rejects after `timeoutMs`.
  until(done, timeoutMs, what) {
    if (done()) return Promise.resolve();
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.waiters = this.waiters.filter((w) => w !== check);
        reject(new Error(`${what}: nothing within ${timeoutMs / 1000} s`));
      }, timeoutMs);
      const check = () => {
        if (this.closed) { clearTimeout(timer); reject(new Error(`${what}: the event stream ended`)); return true; }
        if (!done()) return false;
        clearTimeout(timer);
        resolve();
        return true;
      };
      this.waiters.push(check);
    });
  }

  // Posts one input event and waits for the drawing that has seen it, then for the drawings that
  // follow it to settle (none for `quietMs`, at most `settleMs`).
  async send(event, { ackMs = 20000, quietMs = 40, settleMs = 1500 } = {}) {
    const seq = ++this.seq;
    const status = await post(`${this.url}event`, JSON.stringify({ ...event, page: this.pageId, seq }));
    if (status !== 204) throw new Error(`the app answered ${status} to an event`);
    await this.until(() => this.model.input && this.model.input.page === this.pageId && this.model.input.seq >= seq,
      ackMs, 'the app did not answer the event');
    const start = Date.now();
    while (Date.now() - start < settleMs && Date.now() - this.lastDrawingAt < quietMs) {
      await new Promise((r) => setTimeout(r, quietMs));
    }
  }

  // Waits for a drawing made after everything the app has done so far (a received change it
  // shows, say): an event that changes nothing, which the app acknowledges in its next drawing.
  async caughtUp() {
    await this.send({ type: 'none' });
  }

  // Uploads a file to the image picker drawn as `id`, as the page's file input does.
  async upload(id, bytes, type) {
    return post(`${this.url}upload?id=${id}`, bytes, type);
  }

  // Hands the app a document, as the page does with a file dropped on it.
  async document(name, text) {
    const status = await post(`${this.url}document?name=${encodeURIComponent(name)}`, Buffer.from(text), 'application/octet-stream');
    if (status >= 300) throw new Error(`the app answered ${status} to a document`);
  }

  // Whether the app answers its page's state within `timeoutMs`.
  async answers(timeoutMs = 10000) {
    return new Promise((resolve) => {
      const req = http.get(`${this.url}state`, { timeout: timeoutMs }, (res) => {
        res.resume();
        res.on('end', () => resolve(res.statusCode === 200));
      });
      req.on('timeout', () => { req.destroy(); resolve(false); });
      req.on('error', () => resolve(false));
    });
  }
}

function post(url, body, type = 'application/json') {
  return new Promise((resolve, reject) => {
    const req = http.request(url, { method: 'POST', headers: { 'Content-Type': type } }, (res) => {
      res.resume();
      res.on('end', () => resolve(res.statusCode));
    });
    req.on('error', reject);
    req.end(body);
  });
}
