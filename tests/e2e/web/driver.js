// Runs the web build as a visitor does, for the end-to-end tests
// (platform_web.cpp): shows the page, from disk, in Debian's Chromium on
// the X server that DISPLAY names, in a kiosk window (full screen: where no
// window manager runs, the caller gives it the whole screen), at RATIO
// device pixels per CSS pixel (1 unless given), as a scaled laptop's screen
// or a phone's shows a page; waits until the page says the program has ended;
// prints the page's message, if it shows one, on the standard output;
// closes the browser; and ends with the program's exit status.
// Input comes from the X server, as a user's does: this script sends none.
//
// Usage: node driver.js PAGE PROFILE WIDTH HEIGHT [RATIO]
//   PAGE: the page's file; PROFILE: an empty folder for the browser's
//   profile, which the caller removes; WIDTH x HEIGHT: the screen's size,
//   in its pixels; RATIO: the device pixel ratio.
// LIFETOY_WEB_FAULT=no-canvas-context makes the page's canvas give no
// drawing context, as a browser that cannot draw on it does.
// Exit status: the program's; 125 (with a word on the standard error) when
// none was learnt: the browser or the page crashed, the program stopped on
// an error, or the page never loaded.
'use strict';

const path = require('path');
const url = require('url');
const { chromium } = require('playwright-core');

const NO_STATUS = 125;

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
    await tab.goto(url.pathToFileURL(path.resolve(page)).href);
    // The page's own promise (data/web/shell.html): the exit status, or
    // the error the program stopped on.
    const ended = await Promise.race([tab.evaluate(() => lifetoyEnded), crashed]);
    if (!Number.isInteger(ended) || ended < 0 || ended > 255) {
      throw new Error(`the page gave ${ended} as the exit status`);
    }
    status = ended;
    const message = await tab.evaluate(() => {
      const shown = document.getElementById('message');
      return shown && shown.checkVisibility() ? shown.textContent : '';
    });
    if (message) process.stdout.write(`${message}\n`);
  } catch (e) {
    status = NO_STATUS;
    process.stderr.write(`driver.js: no exit status from the page: ${e.message}\n`);
  } finally {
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
