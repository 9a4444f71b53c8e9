// Debian's Chromium (/usr/bin/chromium), driven by playwright-core over
// the DevTools protocol. What each browser's module gives: driver.js.
'use strict';

const { chromium } = require('playwright-core');

async function launch({ profile, width, height, ratio, touchScreen }) {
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
  const tab = context.pages()[0] || (await context.newPage());
  // A window manager makes the window it shows the active one, which
  // takes the keyboard. None runs on the tests' X server, where Chromium
  // dropped every key until its window was activated, by a click or by
  // this, even with the X server's keyboard focus on the window.
  await tab.bringToFront();
  const cdp = await context.newCDPSession(tab);
  if (touchScreen) {
    await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  }
  const crashed = new Promise((_, fail) => {
    tab.once('crash', () => fail(new Error('the page crashed')));
  });
  crashed.catch(() => {});
  const fingers = new Map(); // the fingers down: ID to {x, y}
  return {
    crashed,
    open: async (address) => {
      await tab.goto(address);
    },
    evaluate: (fn) => tab.evaluate(`(${fn})()`),
    // The fingers as the browser is to have them now; the event's type
    // says what changed.
    finger: async (id, what, x, y) => {
      if (what === 'up') fingers.delete(id);
      else fingers.set(id, { x, y });
      const type = what === 'down' ? 'touchStart' : fingers.size ? 'touchMove' : 'touchEnd';
      await cdp.send('Input.dispatchTouchEvent', {
        type,
        touchPoints: [...fingers].map(([i, p]) => ({ x: p.x, y: p.y, id: i, radiusX: 1, radiusY: 1 })),
      });
    },
    nextLoad: () => tab.waitForEvent('load', { timeout: 0 }),
    close: () => context.close(),
  };
}

module.exports = { launch };
