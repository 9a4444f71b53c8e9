// Debian's WebKitGTK, in its MiniBrowser, driven by WebKitWebDriver (both
// from webkit2gtk-driver) over W3C WebDriver, plain HTTP on a port of the
// loopback. What each browser's module gives: driver.js.
'use strict';

const fs = require('fs');
const http = require('http');
const net = require('net');
const path = require('path');
const { spawn } = require('child_process');

const START_MS = 60000;

// The MiniBrowser, in the library's folder of the machine's architecture
// (GTK 3's library, or GTK 4's).
function miniBrowser() {
  for (const arch of fs.readdirSync('/usr/lib')) {
    for (const library of ['webkit2gtk-4.1', 'webkitgtk-6.0']) {
      const found = path.join('/usr/lib', arch, library, 'MiniBrowser');
      if (fs.existsSync(found)) return found;
    }
  }
  throw new Error("no WebKitGTK MiniBrowser in /usr/lib (Debian's libwebkit2gtk-4.1-0)");
}

// A port of the loopback that nothing listens on now.
function freePort() {
  return new Promise((resolve, fail) => {
    const server = net.createServer().once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// One command: its reply's value, or its error thrown.
function command(port, method, where, body) {
  return new Promise((resolve, fail) => {
    const data = body === undefined ? '' : JSON.stringify(body);
    const request = http.request(
      {
        host: '127.0.0.1',
        port,
        method,
        path: where,
        headers: { 'content-type': 'application/json', 'content-length': Buffer.byteLength(data) },
      },
      (response) => {
        let text = '';
        response.setEncoding('utf8');
        response.on('data', (c) => (text += c));
        response.on('end', () => {
          let reply;
          try {
            reply = JSON.parse(text);
          } catch {
            fail(new Error(`WebKitWebDriver, to ${method} ${where}: ${text.slice(0, 200)}`));
            return;
          }
          const { value } = reply;
          if (response.statusCode !== 200) {
            fail(new Error(`${(value && value.error) || response.statusCode}: ${(value && value.message) || text}`));
          } else {
            resolve(value);
          }
        });
      },
    );
    request.on('error', fail);
    request.end(data);
  });
}

async function launch({ ratio, touchScreen }) {
  if (touchScreen) throw new Error('no touch screen to say WebKitGTK has');
  // GTK scales a window by whole numbers only.
  if (!Number.isInteger(ratio)) throw new Error(`WebKitGTK shows no page at ${ratio} pixels a point`);
  const port = await freePort();
  const driver = spawn('/usr/bin/WebKitWebDriver', [`--port=${port}`], {
    stdio: ['ignore', 'ignore', 'inherit'],
    env: { ...process.env, GDK_SCALE: String(ratio), GDK_BACKEND: 'x11' },
  });
  const gone = new Promise((_, fail) => {
    driver.once('exit', (code, signal) => fail(new Error(`WebKitWebDriver ended (${signal || code})`)));
  });
  gone.catch(() => {});
  const send = (method, where, body) => Promise.race([command(port, method, where, body), gone]);
  // The driver listens a moment after it starts.
  let session;
  for (const end = Date.now() + START_MS; !session; ) {
    try {
      session = await send('POST', '/session', {
        capabilities: {
          alwaysMatch: {
            'webkitgtk:browserOptions': { binary: miniBrowser(), args: ['--automation', '--full-screen'] },
          },
        },
      });
    } catch (e) {
      if (e.code !== 'ECONNREFUSED' || Date.now() > end) throw e;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }
  const base = `/session/${session.sessionId}`;
  // A script waits for as long as the program runs.
  await send('POST', `${base}/timeouts`, { script: null });
  return {
    crashed: gone,
    open: (address) => send('POST', `${base}/url`, { url: address }),
    evaluate: async (fn) => {
      const r = await send('POST', `${base}/execute/async`, {
        script: `const done = arguments[arguments.length - 1];
          Promise.resolve((${fn})()).then((v) => done({ v: JSON.stringify(v === undefined ? null : v) }),
                                          (e) => done({ e: String(e) }));`,
        args: [],
      });
      if ('e' in r) throw new Error(r.e);
      return JSON.parse(r.v);
    },
    // Its pointer actions of the touch type come as the mouse's: a
    // pointerType "mouse", and no touch event.
    finger: async () => {
      throw new Error('WebKitGTK gives no touch to the page');
    },
    nextLoad: async () => {
      throw new Error('no load to wait for in WebKitGTK');
    },
    close: async () => {
      await send('DELETE', base).catch(() => {});
      driver.kill();
      await gone.catch(() => {});
    },
  };
}

module.exports = { launch };
