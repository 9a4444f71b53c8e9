// Runs the web build as a visitor does, for the end-to-end tests
// (platform_web.cpp): shows the page, from disk, in Debian's Chromium on
// the X server that DISPLAY names, in a kiosk window (full screen: where no
// window manager runs, the caller gives it the whole screen), at RATIO
// device pixels per CSS pixel (1 unless given), as a scaled laptop's screen
// or a phone's shows a page; waits until the page says the program has ended;
// prints the page's message, if it shows one, on the standard output;
// closes the browser; and ends with the program's exit status.
// Input comes from the X server, as a user's does, except what the X server
// cannot give: touches, which the tests ask for through the control socket.
//
// Usage: node driver.js PAGE PROFILE WIDTH HEIGHT [RATIO]
//   PAGE: the page's file; PROFILE: an empty folder for the browser's
//   profile, which the caller removes; WIDTH x HEIGHT: the screen's size,
//   in its pixels; RATIO: the device pixel ratio.
// LIFETOY_WEB_FAULT=no-canvas-context makes the page's canvas give no
// drawing context, as a browser that cannot draw on it does.
// LIFETOY_WEB_TOUCH_SCREEN=yes: the browser says its screen takes touch, as
// a phone's does (its pointer is "coarse"), for a picture of the page as a
// phone shows it; the X server's mouse still works.
// LIFETOY_WEB_CONTROL=SOCKET: a Unix socket this script listens on for
// the tests' commands, one a line, each answered with one line once the
// browser has done it ("ok ...", or "error ..."); places are in the
// screen's pixels, as the X server's:
//   touch ID down X Y | touch ID move X Y | touch ID up
//                         a finger (ID 0, 1...) lands, moves or lifts
//   tap X Y               a finger lands and lifts back to back
//   press NAME            a tap on the middle of the page's button NAME
//   where NAME            its box: "ok X Y WIDTH HEIGHT"
//   pressed NAME          its aria-pressed: "ok true" or "ok false"
//   focused               the id of the element with the keyboard
//   hint                  the line that tells the controls, as shown
//   layout                what the page's layout is: "ok NAME=VALUE..."
//   keep-page             the next end leaves the browser open, for the
//                         page to start the program again (Play again)
//   await-end             once the program has ended: "ok STATUS TEXT",
//                         with the page's status line
// Exit status: the program's; 125 (with a word on the standard error) when
// none was learnt: the browser or the page crashed, the program stopped on
// an error, or the page never loaded.
'use strict';

const net = require('net');
const path = require('path');
const readline = require('readline');
const url = require('url');
const { chromium } = require('playwright-core');

const NO_STATUS = 125;

// The tests' commands (LIFETOY_WEB_CONTROL above), on `tab`, shown at
// `ratio` device pixels per CSS pixel. Returns once the socket listens.
async function listen(socket, tab, ratio) {
  const cdp = await tab.context().newCDPSession(tab);
  const fingers = new Map(); // the fingers down: ID to {x, y} in CSS pixels
  const css = (v) => {
    const n = Number(v);
    if (!Number.isFinite(n)) throw new Error(`${v} is no place`);
    return n / ratio;
  };
  // The fingers as the browser is to have them now; the event's type says
  // what changed.
  const touch = (type) =>
    cdp.send('Input.dispatchTouchEvent', {
      type,
      touchPoints:
        type === 'touchEnd'
          ? []
          : [...fingers].map(([id, p]) => ({ x: p.x, y: p.y, id, radiusX: 1, radiusY: 1 })),
    });
  const button = async (name) => {
    const found = tab.getByRole('button', { name, exact: true });
    if (!(await found.isVisible())) throw new Error(`no button ${name} shown`);
    return found;
  };
  const control = { keep: false, server: null };
  const commands = {
    touch: async (id, what, x, y) => {
      const finger = Number(id);
      if (what === 'down' || what === 'move') {
        if ((what === 'down') === fingers.has(finger)) throw new Error(`finger ${id} ${what}`);
        fingers.set(finger, { x: css(x), y: css(y) });
        await touch(what === 'down' ? 'touchStart' : 'touchMove');
      } else if (what === 'up') {
        if (!fingers.delete(finger)) throw new Error(`finger ${id} is not down`);
        await touch(fingers.size ? 'touchMove' : 'touchEnd');
      } else {
        throw new Error(`no touch ${what}`);
      }
      return '';
    },
    tap: async (x, y) => {
      if (fingers.size) throw new Error('a finger is down');
      fingers.set(0, { x: css(x), y: css(y) });
      await touch('touchStart');
      fingers.clear();
      await touch('touchEnd');
      return '';
    },
    press: async (...name) => {
      const box = await (await button(name.join(' '))).boundingBox();
      const x = box.x + box.width / 2, y = box.y + box.height / 2;
      await commands.tap(x * ratio, y * ratio);
      return '';
    },
    where: async (...name) => {
      const box = await (await button(name.join(' '))).boundingBox();
      return [box.x, box.y, box.width, box.height].map((v) => v * ratio).join(' ');
    },
    pressed: async (...name) =>
      String(await (await button(name.join(' '))).getAttribute('aria-pressed')),
    focused: async () => tab.evaluate(() => (document.activeElement || {}).id || ''),
    hint: async () => tab.evaluate(() => document.getElementById('controls').innerText.trim()),
    layout: async () =>
      tab.evaluate(() => {
        const root = document.documentElement;
        const canvas = document.getElementById('canvas');
        const c = canvas.getBoundingClientRect();
        const inside = (r) =>
          r.left >= 0 && r.top >= 0 && r.right <= innerWidth + 0.01 && r.bottom <= innerHeight + 0.01;
        const apart = (r) =>
          r.right <= c.left || r.left >= c.right || r.bottom <= c.top || r.top >= c.bottom;
        let smallest = Infinity, outside = [], over = [], inStage = [];
        for (const b of document.querySelectorAll('button')) {
          if (!b.checkVisibility()) continue;
          const r = b.getBoundingClientRect();
          smallest = Math.min(smallest, r.width, r.height);
          if (!inside(r)) outside.push(b.textContent);
          if (!apart(r)) over.push(b.textContent);
          if (canvas.parentElement.contains(b)) inStage.push(b.textContent);
        }
        const facts = {
          viewport: `${innerWidth}x${innerHeight}`,
          content: `${root.scrollWidth}x${root.scrollHeight}`,
          scrolls: String(
            root.scrollWidth > innerWidth ||
              root.scrollHeight > innerHeight ||
              document.body.scrollHeight > innerHeight,
          ),
          smallest: String(smallest),
          outside: outside.join(',') || 'none',
          'over-board': over.join(',') || 'none',
          'in-stage': inStage.join(',') || 'none',
          'board-shown': String(inside(c)),
        };
        return Object.entries(facts)
          .map(([k, v]) => `${k}=${v.replace(/ /g, '_')}`)
          .join(' ');
      }),
    'keep-page': async () => {
      control.keep = true;
      return '';
    },
    'await-end': async () =>
      tab.evaluate(async () => {
        const code = await lifetoyEnded;
        return `${code} ${document.getElementById('status').textContent}`;
      }),
  };
  control.server = net.createServer((connection) => {
    let queue = Promise.resolve();
    readline.createInterface({ input: connection }).on('line', (line) => {
      queue = queue.then(async () => {
        const [name, ...args] = line.trim().split(/\s+/);
        let reply;
        try {
          if (!Object.hasOwn(commands, name)) throw new Error(`no command ${name}`);
          reply = `ok ${await commands[name](...args)}`.trimEnd();
        } catch (e) {
          reply = `error ${String(e.message).split('\n')[0]}`;
        }
        if (!connection.destroyed) connection.write(`${reply}\n`);
      });
    });
    connection.on('error', () => {});
  });
  await new Promise((resolve, reject) => {
    control.server.once('error', reject);
    control.server.listen(socket, resolve);
  });
  return control;
}

async function main() {
  const [page, profile, width, height, ratio = '1'] = process.argv.slice(2);
  if (!height) throw new Error('usage: node driver.js PAGE PROFILE WIDTH HEIGHT [RATIO]');
  if (!(Number(ratio) > 0)) throw new Error(`the ratio ${ratio} is no number above 0`);
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: false,
    chromiumSandbox: false, // the tests run as root, where the sandbox cannot
    // The window's own size: no viewport of Playwright's over it.
    viewport: null,
    // No infobar naming the automation: the window shows the page alone.
    ignoreDefaultArgs: ['--enable-automation'],
    args: [
      // The X server's window, never a Wayland one.
      '--ozone-platform=x11',
      '--kiosk',
      '--window-position=0,0',
      // In CSS pixels.
      `--window-size=${Math.round(width / ratio)},${Math.round(height / ratio)}`,
      `--force-device-scale-factor=${ratio}`,
      // Nothing but the page: no first-run, extension, default-browser or
      // crash-restore prompt, and nothing fetched from the network.
      '--no-first-run',
      '--no-default-browser-check',
      '--disable-extensions',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--disable-session-crashed-bubble',
      '--hide-crash-restore-bubble',
      '--noerrdialogs',
      // No graphics card on the tests' X server: everything drawn in
      // software, the same way every run.
      '--disable-gpu',
      // A frame as soon as the page draws one, not at the next tick of a
      // display rate that Xvfb does not have: the tests see each picture
      // sooner (the random session took 26 s, against 35 s).
      '--disable-gpu-vsync',
      '--disable-frame-rate-limit',
    ],
    timeout: 60000,
  });
  let status = NO_STATUS;
  let control = null;
  try {
    const tab = context.pages()[0] || (await context.newPage());
    // A window manager makes the window it shows the active one, which
    // takes the keyboard. None runs on the tests' X server, where Chromium
    // dropped every key until its window was activated, by a click or by
    // this, even with the X server's keyboard focus on the window.
    await tab.bringToFront();
    if (process.env.LIFETOY_WEB_FAULT === 'no-canvas-context') {
      await context.addInitScript(() => {
        HTMLCanvasElement.prototype.getContext = () => null;
      });
    } else if (process.env.LIFETOY_WEB_FAULT) {
      throw new Error(`unknown LIFETOY_WEB_FAULT ${process.env.LIFETOY_WEB_FAULT}`);
    }
    const crashed = new Promise((_, fail) => {
      tab.once('crash', () => fail(new Error('the page crashed')));
    });
    if (process.env.LIFETOY_WEB_CONTROL) {
      control = await listen(process.env.LIFETOY_WEB_CONTROL, tab, Number(ratio));
    }
    if (process.env.LIFETOY_WEB_TOUCH_SCREEN === 'yes') {
      const devtools = await context.newCDPSession(tab);
      await devtools.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    }
    await tab.goto(url.pathToFileURL(path.resolve(page)).href);
    for (;;) {
      // The page's own promise (data/web/shell.html): the exit status, or
      // the error the program stopped on.
      const ended = await Promise.race([tab.evaluate(() => lifetoyEnded), crashed]);
      if (!Number.isInteger(ended) || ended < 0 || ended > 255) {
        throw new Error(`the page gave ${ended} as the exit status`);
      }
      status = ended;
      if (!control || !control.keep) break;
      // The page stays, until it loads again.
      control.keep = false;
      await Promise.race([tab.waitForEvent('load', { timeout: 0 }), crashed]);
    }
    const message = await tab.evaluate(() => {
      const shown = document.getElementById('message');
      return shown && shown.checkVisibility() ? shown.textContent : '';
    });
    if (message) process.stdout.write(`${message}\n`);
  } catch (e) {
    status = NO_STATUS;
    process.stderr.write(`driver.js: no exit status from the page: ${e.message}\n`);
  } finally {
    if (control) control.server.close();
    await context.close();
  }
  return status;
}

main().then(
  (status) => {
    process.exitCode = status;
  },
  (e) => {
    process.stderr.write(`driver.js: ${e.message}\n`);
    process.exitCode = NO_STATUS;
  },
);
