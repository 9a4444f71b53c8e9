// Runs the web build as a visitor does, for the end-to-end tests
// (platform_web.cpp): shows the page, from disk, in BROWSER on the X
// server that DISPLAY names, in a kiosk window (full screen: where no
// window manager runs, the caller gives it the whole screen), at RATIO
// device pixels per CSS pixel (1 unless given), as a scaled laptop's screen
// or a phone's shows a page; waits until the page says the program has ended;
// prints the page's message, if it shows one, on the standard output;
// closes the browser; and ends with the program's exit status.
// Input comes from the X server, as a user's does, except what the X server
// cannot give: touches, which the tests ask for through the control socket.
//
// Usage: node driver.js BROWSER PAGE PROFILE WIDTH HEIGHT [RATIO]
//   BROWSER: chromium, firefox or webkit, Debian's Chromium, Firefox ESR
//   or WebKitGTK, each driven by its module in browsers/ (below);
//   PAGE: the page's file; PROFILE: an empty folder for the browser's
//   profile, which the caller removes; WIDTH x HEIGHT: the screen's size,
//   in its pixels; RATIO: the device pixel ratio.
// LIFETOY_WEB_FAULT=no-canvas-context makes the page's canvas give no
// drawing context, as a browser that cannot draw on it does: the browser
// is shown a copy of the page with that said first.
// LIFETOY_WEB_TOUCH_SCREEN=yes: the browser says its screen takes touch, as
// a phone's does (its pointer is "coarse"), for a picture of the page as a
// phone shows it; the X server's mouse still works. Chromium only.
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
//
// A browser's module exports launch({profile, width, height, ratio,
// touchScreen}), which starts the browser with its window open and gives:
//   open(address)     shows the page there, once it has loaded
//   evaluate(fn)      runs the function fn (its source: it takes nothing
//                     from here) in the page; what its promise gives, as
//                     JSON carries it
//   finger(id, what, x, y)
//                     finger `id` lands ("down"), moves or lifts ("up", no
//                     place), at (x, y) in CSS pixels of the page's viewport,
//                     by the browser's own touch input
//   nextLoad()        a promise of the page's next load
//   crashed           a promise that fails if the page or the browser goes
//   close()           ends the browser, once it has gone
// A browser that cannot do one of these throws from it, saying why.
'use strict';

const fs = require('fs');
const net = require('net');
const path = require('path');
const readline = require('readline');
const url = require('url');

const NO_STATUS = 125;
const BROWSERS = ['chromium', 'firefox', 'webkit'];

// The page's visible button named `name`, in the page: its box in CSS
// pixels, and whether it is pressed. Runs in the page, so takes its name
// from the source it is given.
const buttonFacts = (name) =>
  `() => {
    const b = [...document.querySelectorAll('button')].find(
      (b) => b.checkVisibility() && (b.getAttribute('aria-label') || b.textContent).trim() === ${JSON.stringify(name)});
    if (!b) return null;
    const r = b.getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height, pressed: b.getAttribute('aria-pressed') };
  }`;

// The tests' commands (LIFETOY_WEB_CONTROL above), to `browser`, whose
// page is shown at `ratio` device pixels per CSS pixel. Returns once the
// socket listens.
async function listen(socket, browser, ratio) {
  const fingers = new Set(); // the IDs of the fingers down
  const css = (v) => {
    const n = Number(v);
    if (!Number.isFinite(n)) throw new Error(`${v} is no place`);
    return n / ratio;
  };
  const button = async (name) => {
    const found = await browser.evaluate(buttonFacts(name.join(' ')));
    if (!found) throw new Error(`no button ${name.join(' ')} shown`);
    return found;
  };
  const control = { keep: false, server: null };
  const commands = {
    touch: async (id, what, x, y) => {
      const finger = Number(id);
      if (what === 'down' || what === 'move') {
        if ((what === 'down') === fingers.has(finger)) throw new Error(`finger ${id} ${what}`);
        fingers.add(finger);
        await browser.finger(finger, what, css(x), css(y));
      } else if (what === 'up') {
        if (!fingers.delete(finger)) throw new Error(`finger ${id} is not down`);
        await browser.finger(finger, 'up');
      } else {
        throw new Error(`no touch ${what}`);
      }
      return '';
    },
    tap: async (x, y) => {
      if (fingers.size) throw new Error('a finger is down');
      await browser.finger(0, 'down', css(x), css(y));
      await browser.finger(0, 'up');
      return '';
    },
    press: async (...name) => {
      const box = await button(name);
      await commands.tap((box.x + box.width / 2) * ratio, (box.y + box.height / 2) * ratio);
      return '';
    },
    where: async (...name) => {
      const box = await button(name);
      return [box.x, box.y, box.width, box.height].map((v) => v * ratio).join(' ');
    },
    pressed: async (...name) => String((await button(name)).pressed),
    focused: async () => browser.evaluate(() => (document.activeElement || {}).id || ''),
    hint: async () => browser.evaluate(() => document.getElementById('controls').innerText.trim()),
    layout: async () =>
      browser.evaluate(() => {
        const root = document.documentElement;
        const canvas = document.getElementById('canvas');
        const c = canvas.getBoundingClientRect();
        const inside = (r) =>
          r.left >= 0 && r.top >= 0 && r.right <= innerWidth + 0.01 && r.bottom <= innerHeight + 0.01;
        const apart = (r) =>
          r.right <= c.left || r.left >= c.right || r.bottom <= c.top || r.top >= c.bottom;
        let smallest = Infinity;
        const outside = [],
          over = [],
          inStage = [];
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
      browser.evaluate(async () => {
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

// The page to show: the page itself, or with LIFETOY_WEB_FAULT a copy of
// it, in `folder`, whose first script breaks what the fault names.
function pageToShow(page, folder) {
  const fault = process.env.LIFETOY_WEB_FAULT;
  if (!fault) return page;
  if (fault !== 'no-canvas-context') throw new Error(`unknown LIFETOY_WEB_FAULT ${fault}`);
  const text = fs.readFileSync(page, 'utf8');
  const head = text.match(/<head[^>]*>/i);
  if (!head) throw new Error(`${page} has no <head>`);
  const at = head.index + head[0].length;
  const copy = path.join(folder, `fault-${path.basename(page)}`);
  fs.writeFileSync(
    copy,
    `${text.slice(0, at)}<script>HTMLCanvasElement.prototype.getContext = () => null;</script>${text.slice(at)}`,
  );
  return copy;
}

async function main() {
  const [name, page, profile, width, height, ratio = '1'] = process.argv.slice(2);
  if (!height) throw new Error('usage: node driver.js BROWSER PAGE PROFILE WIDTH HEIGHT [RATIO]');
  if (!BROWSERS.includes(name)) throw new Error(`${name} is none of ${BROWSERS.join(', ')}`);
  if (!(Number(ratio) > 0)) throw new Error(`the ratio ${ratio} is no number above 0`);
  const shown = pageToShow(page, path.dirname(path.resolve(profile)));
  const browser = await require(`./browsers/${name}.js`).launch({
    profile,
    width: Number(width),
    height: Number(height),
    ratio: Number(ratio),
    touchScreen: process.env.LIFETOY_WEB_TOUCH_SCREEN === 'yes',
  });
  let status = NO_STATUS;
  let control = null;
  try {
    if (process.env.LIFETOY_WEB_CONTROL) {
      control = await listen(process.env.LIFETOY_WEB_CONTROL, browser, Number(ratio));
    }
    await Promise.race([browser.open(url.pathToFileURL(path.resolve(shown)).href), browser.crashed]);
    for (;;) {
      // The page's own promise (data/web/shell.html): the exit status, or
      // the error the program stopped on.
      const ended = await Promise.race([browser.evaluate(() => lifetoyEnded), browser.crashed]);
      if (!Number.isInteger(ended) || ended < 0 || ended > 255) {
        throw new Error(`the page gave ${ended} as the exit status`);
      }
      status = ended;
      if (!control || !control.keep) break;
      // The page stays, until it loads again.
      control.keep = false;
      await Promise.race([browser.nextLoad(), browser.crashed]);
    }
    const message = await browser.evaluate(() => {
      const shown = document.getElementById('message');
      return shown && shown.checkVisibility() ? shown.textContent : '';
    });
    if (message) process.stdout.write(`${message}\n`);
  } catch (e) {
    status = NO_STATUS;
    process.stderr.write(`driver.js: no exit status from the page: ${e.message}\n`);
  } finally {
    if (control) control.server.close();
    await browser.close();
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
