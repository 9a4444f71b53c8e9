// Debian's Firefox ESR (/usr/bin/firefox-esr), driven over WebDriver BiDi,
// the protocol it serves itself on a WebSocket (ws, from the lock). What
// each browser's module gives: driver.js.
'use strict';

const fs = require('fs');
const path = require('path');
const { spawn } = require('child_process');
const WebSocket = require('ws');

const START_MS = 60000;
const CLOSE_MS = 10000;

// The profile's settings, before the browser first reads it.
function preferences(ratio) {
  const prefs = {
    // Device pixels per CSS pixel, as a scaled screen's.
    'layout.css.devPixelsPerPx': String(ratio),
    // Touch events for the touches the tests dispatch, on a screen the
    // browser would otherwise find none on.
    'dom.w3c_touch_events.enabled': 1,
    // Nothing but the page: no first-run, default-browser or
    // crash-restore prompt, and nothing fetched from the network.
    'browser.shell.checkDefaultBrowser': false,
    'browser.startup.homepage_override.mstone': 'ignore',
    'browser.aboutwelcome.enabled': false,
    'browser.sessionstore.resume_from_crash': false,
    'datareporting.policy.dataSubmissionEnabled': false,
    'toolkit.telemetry.reportingpolicy.firstRun': false,
    'app.update.disabledForTesting': true,
    'app.normandy.enabled': false,
    'messaging-system.rsexperimentloader.enabled': false,
    'extensions.update.enabled': false,
    'network.connectivity-service.enabled': false,
    'network.captive-portal-service.enabled': false,
    'services.settings.server': 'data:,',
    // The same picture every run: no smooth scrolling, no animation of a
    // tab's opening.
    'general.smoothScroll': false,
    'toolkit.cosmeticAnimations.enabled': false,
    // A frame as soon as the page draws one, not at the next tick of a
    // display rate that Xvfb does not have, as Chromium is told too.
    'layout.frame_rate': 0,
  };
  return Object.entries(prefs)
    .map(([k, v]) => `user_pref(${JSON.stringify(k)}, ${JSON.stringify(v)});\n`)
    .join('');
}

async function launch({ profile, ratio, touchScreen }) {
  if (touchScreen) throw new Error('no touch screen to say Firefox has');
  fs.writeFileSync(path.join(profile, 'user.js'), preferences(ratio));
  // A window opened on about:blank gives the keyboard to its address bar,
  // which kiosk mode hides: Enter typed there would load its address over
  // the page. One opened on any other page gives it to the page, and keeps
  // it there as the page is replaced.
  const browser = spawn(
    '/usr/bin/firefox-esr',
    ['--remote-debugging-port=0', '--profile', profile, '--no-remote', '--new-instance', '--kiosk', 'data:text/html,'],
    { stdio: ['ignore', 'ignore', 'pipe'] },
  );
  const gone = new Promise((_, fail) => {
    browser.once('exit', (code, signal) => fail(new Error(`Firefox ended (${signal || code})`)));
  });
  gone.catch(() => {});
  // Firefox says on its standard error where it listens.
  const address = await Promise.race([
    new Promise((resolve) => {
      let said = '';
      browser.stderr.on('data', (d) => {
        said = (said + d).slice(-4096);
        const m = said.match(/WebDriver BiDi listening on (ws:\/\/\S+)/);
        if (m) resolve(m[1]);
      });
    }),
    gone,
    new Promise((_, fail) => setTimeout(() => fail(new Error('Firefox never listened')), START_MS).unref()),
  ]);
  const socket = new WebSocket(`${address}/session`);
  await Promise.race([new Promise((resolve, fail) => socket.once('open', resolve).once('error', fail)), gone]);
  const closed = new Promise((_, fail) => socket.once('close', () => fail(new Error('Firefox closed its connection'))));
  closed.catch(() => {});
  const crashed = Promise.race([gone, closed]);

  let last = 0;
  let context = null; // the page's browsing context
  const waiting = new Map(); // a command's id to its promise's {resolve, fail}
  const loads = []; // what waits for the page's next load
  socket.on('message', (data) => {
    const message = JSON.parse(data);
    if (message.type === 'event') {
      // The one event subscribed to: browsingContext.load.
      if (message.params.context === context) loads.splice(0).forEach((resolve) => resolve());
      return;
    }
    const promise = waiting.get(message.id);
    if (!promise) return;
    waiting.delete(message.id);
    if (message.type === 'error') promise.fail(new Error(`${message.error}: ${message.message}`));
    else promise.resolve(message.result);
  });
  const send = (method, params = {}) =>
    Promise.race([
      new Promise((resolve, fail) => {
        const id = ++last;
        waiting.set(id, { resolve, fail });
        socket.send(JSON.stringify({ id, method, params }));
      }),
      crashed,
    ]);

  await send('session.new', { capabilities: {} });
  const { contexts } = await send('browsingContext.getTree', {});
  context = contexts[0].context;
  await send('session.subscribe', { events: ['browsingContext.load'] });
  // A finger is a pointer of the touch type: its source's state (down or
  // up, where) lasts from one command to the next.
  const finger = (id, what, x, y) => {
    const actions = {
      down: [
        { type: 'pointerMove', x, y, origin: 'viewport' },
        { type: 'pointerDown', button: 0 },
      ],
      move: [{ type: 'pointerMove', x, y, origin: 'viewport' }],
      up: [{ type: 'pointerUp', button: 0 }],
    }[what];
    return send('input.performActions', {
      context,
      actions: [{ type: 'pointer', id: `finger${id}`, parameters: { pointerType: 'touch' }, actions }],
    });
  };
  return {
    crashed,
    open: (address) => send('browsingContext.navigate', { context, url: address, wait: 'complete' }),
    evaluate: async (fn) => {
      const r = await send('script.evaluate', {
        // JSON both ways: what comes back is what the function returned.
        expression: `Promise.resolve((${fn})()).then((v) => JSON.stringify(v === undefined ? null : v))`,
        target: { context },
        awaitPromise: true,
      });
      if (r.type === 'exception') throw new Error(r.exceptionDetails.text);
      return JSON.parse(r.result.value);
    },
    finger,
    nextLoad: () => new Promise((resolve) => loads.push(resolve)),
    close: async () => {
      const ended = new Promise((resolve) => {
        if (browser.exitCode !== null || browser.signalCode !== null) resolve();
        else browser.once('exit', resolve);
      });
      await send('browser.close').catch(() => {});
      const late = setTimeout(() => browser.kill('SIGKILL'), CLOSE_MS);
      await ended;
      clearTimeout(late);
      // Its child processes may hold its standard error a moment longer.
      browser.stderr.destroy();
      socket.terminate();
    },
  };
}

module.exports = { launch };
