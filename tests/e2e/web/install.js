// Installs the packages that package-lock.json pins, as `npm ci
// --ignore-scripts` does for a lock of plain packages: each one's tarball
// from the npm registry, checked against the lock's integrity hash, then
// unpacked where the lock places it. No install scripts run. It stands in
// for npm, whose Debian package brings some 350 more packages onto a
// machine (40 s of a fresh Debian 13's installs) for this one download.
// To move the pin, run `npm install playwright-core@VERSION` in this folder
// on a machine that has npm.
//
// Usage: node install.js LOCK DIR
//   LOCK: a package-lock.json (lockfileVersion 2 or 3); DIR: where its
//   node_modules folder goes (made afresh).
// The registry is npm's own, or npm_config_registry's; a lock entry's
// "resolved" address is taken as it stands. Trusts what node trusts
// (NODE_EXTRA_CA_CERTS included). Exit status 1, with a word on the
// standard error, when a package cannot be fetched or does not match.
'use strict';

const crypto = require('crypto');
const fs = require('fs');
const https = require('https');
const path = require('path');
const { execFileSync } = require('child_process');

const TIMEOUT_MS = 60000;
const REDIRECTS = 5;

function download(address, redirects = REDIRECTS) {
  return new Promise((resolve, reject) => {
    const request = https.get(address, { timeout: TIMEOUT_MS }, (response) => {
      const { statusCode, headers } = response;
      if (statusCode >= 300 && statusCode < 400 && headers.location && redirects > 0) {
        response.resume();
        resolve(download(new URL(headers.location, address).href, redirects - 1));
        return;
      }
      if (statusCode !== 200) {
        response.resume();
        reject(new Error(`${address}: HTTP ${statusCode}`));
        return;
      }
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve(Buffer.concat(chunks)));
      response.on('error', reject);
    });
    request.on('timeout', () => request.destroy(new Error(`${address}: no answer in ${TIMEOUT_MS / 1000} s`)));
    request.on('error', reject);
  });
}

// npm's default address for a package's tarball: scoped names keep their
// scope in the path, not in the file's name.
function tarball(registry, name, version) {
  const base = name.startsWith('@') ? name.split('/')[1] : name;
  return `${registry.replace(/\/$/, '')}/${name}/-/${base}-${version}.tgz`;
}

// An integrity value holds one or more "algorithm-base64" hashes: the
// strongest one this node knows must match.
function check(data, integrity, name) {
  const order = ['sha512', 'sha384', 'sha256'];
  const hashes = integrity.split(/\s+/).map((h) => h.split('-')).filter(([a]) => order.includes(a));
  hashes.sort(([a], [b]) => order.indexOf(a) - order.indexOf(b));
  if (hashes.length === 0) throw new Error(`${name}: no usable integrity hash in the lock`);
  const [algorithm, expected] = hashes[0];
  const actual = crypto.createHash(algorithm).update(data).digest('base64');
  if (actual !== expected.split('?')[0]) {
    throw new Error(`${name}: the tarball's ${algorithm} is ${actual}, the lock's ${expected}`);
  }
}

async function main() {
  const [lockFile, dir] = process.argv.slice(2);
  if (!dir) throw new Error('usage: node install.js LOCK DIR');
  const lock = JSON.parse(fs.readFileSync(lockFile, 'utf8'));
  if (!lock.packages) throw new Error(`${lockFile}: no "packages" (lockfileVersion 2 or 3 needed)`);
  const registry = process.env.npm_config_registry || 'https://registry.npmjs.org/';
  fs.rmSync(path.join(dir, 'node_modules'), { recursive: true, force: true });
  for (const [where, entry] of Object.entries(lock.packages)) {
    if (!where.startsWith('node_modules/') || entry.link) continue;
    const name = where.slice(where.lastIndexOf('node_modules/') + 'node_modules/'.length);
    if (!entry.version || !entry.integrity) throw new Error(`${where}: no version or integrity in the lock`);
    const address = entry.resolved || tarball(registry, name, entry.version);
    const data = await download(address);
    check(data, entry.integrity, `${name}@${entry.version}`);
    const target = path.join(dir, where);
    fs.mkdirSync(target, { recursive: true });
    // npm's tarballs hold one top folder, named "package" by convention only.
    execFileSync('tar', ['-xzf', '-', '-C', target, '--strip-components=1', '--no-same-owner'], {
      input: data,
    });
  }
}

main().catch((error) => {
  process.stderr.write(`install.js: ${error.message}\n`);
  process.exit(1);
});
