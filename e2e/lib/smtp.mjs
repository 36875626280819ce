// A mail relay on loopback for the browser tests: it takes what the app submits (plain SMTP, no
// TLS, as the app allows only for a relay on loopback) and keeps each message with its parts.
import net from 'node:net';

// Starts the sink; resolves with { port, env, messages, nextMessage(), refuse(on), stop() }. `env`
// points the app's mail settings at it; `nextMessage()` resolves with the next message that arrives;
// while `refuse(true)` holds, every message is refused at its sender, as a relay that turns it away.
export function startSmtpSink() {
  const messages = [];
  const waiting = [];
  let refusing = false;
  const server = net.createServer((socket) => {
    socket.setEncoding('latin1');
    let buffer = '';
    let data = null;
    const reply = (line) => socket.write(`${line}\r\n`);
    reply('220 localhost sink ready');
    socket.on('data', (chunk) => {
      buffer += chunk;
      for (;;) {
        if (data !== null) {
          const end = buffer.indexOf('\r\n.\r\n');
          if (end < 0) return;
          data += buffer.slice(0, end);
          buffer = buffer.slice(end + 5);
          const message = parseMessage(data.replace(/\r\n\.\./g, '\r\n.'));
          data = null;
          reply('250 queued');
          if (waiting.length) waiting.shift()(message);
          else messages.push(message);
          continue;
        }
        const end = buffer.indexOf('\r\n');
        if (end < 0) return;
        const line = buffer.slice(0, end);
        buffer = buffer.slice(end + 2);
        const verb = line.slice(0, 4).toUpperCase();
        if (verb === 'EHLO') reply('250-localhost\r\n250-8BITMIME\r\n250 SIZE 52428800');
        else if (verb === 'HELO') reply('250 localhost');
        else if (verb === 'MAIL' && refusing) reply('554 5.7.1 not taken here');
        else if (verb === 'DATA') { data = ''; reply('354 go on'); }
        else if (verb === 'QUIT') { reply('221 bye'); socket.end(); return; }
        else reply('250 ok');
      }
    });
    socket.on('error', () => {});
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({
        port,
        env: { BRIVANE_MAIL_RELAY_HOST: '127.0.0.1', BRIVANE_MAIL_RELAY_PORT: String(port), BRIVANE_MAIL_RELAY_TLS: 'none',
          BRIVANE_MAIL_SENDER: 'brivane@example.org' },
        nextMessage: () => (messages.length ? Promise.resolve(messages.shift()) : new Promise((r) => waiting.push(r))),
        refuse: (on) => { refusing = on; },
        stop: () => new Promise((done) => server.close(() => done())),
      });
    });
  });
}

// A message's headers (lower-case names) and its parts, each { headers, body: Buffer, filename }.
function parseMessage(text) {
  const { headers, body } = splitHeaders(text);
  const boundary = (headers['content-type'] || '').match(/boundary="?([^";]+)"?/i);
  const parts = boundary ? splitParts(body, boundary[1]) : [{ headers, body: decode(headers, body) }];
  return { headers, parts, text };
}

function splitParts(body, boundary) {
  const parts = [];
  for (const piece of body.split(`--${boundary}`).slice(1)) {
    if (piece.startsWith('--')) break;
    const { headers, body: partBody } = splitHeaders(piece.replace(/^\r\n/, ''));
    const inner = (headers['content-type'] || '').match(/boundary="?([^";]+)"?/i);
    if (inner) {
      parts.push(...splitParts(partBody, inner[1]));
      continue;
    }
    const name = `${headers['content-disposition'] || ''} ${headers['content-type'] || ''}`.match(/(?:file)?name="?([^";]+)"?/i);
    parts.push({ headers, body: decode(headers, partBody.replace(/\r\n$/, '')), filename: name ? name[1] : '' });
  }
  return parts;
}

function splitHeaders(text) {
  const end = text.indexOf('\r\n\r\n');
  const head = end < 0 ? text : text.slice(0, end);
  const headers = {};
  for (const line of head.replace(/\r\n[ \t]+/g, ' ').split('\r\n')) {
    const colon = line.indexOf(':');
    if (colon > 0) headers[line.slice(0, colon).trim().toLowerCase()] = line.slice(colon + 1).trim();
  }
  return { headers, body: end < 0 ? '' : text.slice(end + 4) };
}

function decode(headers, body) {
  const encoding = (headers['content-transfer-encoding'] || '').toLowerCase();
  if (encoding === 'base64') return Buffer.from(body.replace(/\s+/g, ''), 'base64');
  if (encoding === 'quoted-printable') {
    return Buffer.from(body.replace(/=\r\n/g, '').replace(/=([0-9A-F]{2})/gi, (_, h) => String.fromCharCode(parseInt(h, 16))), 'latin1');
  }
  return Buffer.from(body, 'latin1');
}
