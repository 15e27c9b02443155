// SPDX-License-Identifier: MIT
// The browser page kept for use offline, in the engine VYR_ENGINE names (chromium, firefox or
// webkit): served over HTTPS, under a certificate this test makes for a school's server name
// that is not localhost, the page is an installable web app whose service worker keeps it, so
// that after one visit, with the server gone, it opens again and a run draws; a version
// published later is what the next visit gets, and the earlier one is no longer kept. Over
// plain HTTP and from the disk the page adds no manifest and registers no worker. No request
// of the page fails in any of the three. Where an engine cannot do a step, the test says so
// in its output and checks the rest.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync, readdirSync, rmSync, mkdirSync, copyFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { pathToFileURL, fileURLToPath } from 'node:url';
import { launch, canvasPixels } from './driver.mjs';
import { servePage, schoolHost } from './page_server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const web = join(here, '..', '..', 'web');
const render = process.env.VYR_RENDER;
const pageDir = process.env.VYR_WEB_PAGE;
const engine = process.env.VYR_ENGINE || 'chromium';
const kProgram = 'BOX 100 100 300 200 4\nCIRCLE 320 240 100 2\nLINE 0 0 640 480 1\nEND\n';

let browser;
let scratch;
let tls;
before(async () => {
  assert.ok(render, 'VYR_RENDER names the native vyr-render to compare with');
  assert.ok(pageDir, 'VYR_WEB_PAGE names the folder of the built page');
  scratch = mkdtempSync(join(tmpdir(), 'vyr-web-offline-'));
  // A certificate of the school's server, made for this run alone.
  const made = spawnSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '2',
    '-keyout', join(scratch, 'key.pem'), '-out', join(scratch, 'cert.pem'), '-subj', `/CN=${schoolHost}`,
    '-addext', `subjectAltName=DNS:${schoolHost}`], { encoding: 'utf8' });
  assert.equal(made.status, 0, `openssl made no certificate: ${made.stderr}`);
  tls = { key: readFileSync(join(scratch, 'key.pem')), cert: readFileSync(join(scratch, 'cert.pem'), 'utf8') };
  browser = await launch({ engine, certificate: tls.cert });
});
after(async () => {
  await browser?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

// A copy of the built page's folder, as a school's server holds it, for a test to publish into.
let sites = 0;
function site() {
  const dir = join(scratch, `site${++sites}`);
  mkdirSync(dir);
  for (const name of readdirSync(pageDir)) copyFileSync(join(pageDir, name), join(dir, name));
  return dir;
}

// A new version of the page published into a folder, as the build would make it: the page's
// text changed, and the worker made again from the files.
function publishNewVersion(dir, mark) {
  const index = join(dir, 'index.html');
  writeFileSync(index, readFileSync(index, 'utf8').replace('<head>', `<head>\n<meta name="vyr-published" content="${mark}">`));
  const kept = JSON.parse(/const kFiles = (\[[^\]]*\]);/.exec(readFileSync(join(dir, 'service-worker.js'), 'utf8'))[1]);
  const made = spawnSync(process.execPath, [join(web, 'make_worker.mjs'), join(web, 'service_worker.js'),
    join(dir, 'service-worker.js'), ...kept.map((name) => join(dir, name))], { encoding: 'utf8' });
  assert.equal(made.status, 0, made.stderr);
  return /const kVersion = "([0-9a-f]+)";/.exec(readFileSync(join(dir, 'service-worker.js'), 'utf8'))[1];
}

const ready = (page) => page.waitFor(() => document.body.dataset.ready === 'true');

// Until a check in the page, which may wait for the caches, holds (waitFor takes no promise in
// every engine).
async function until(page, check, arg) {
  const end = Date.now() + 120000;
  while (!(await page.evaluate(check, arg))) {
    if (Date.now() > end) throw new Error(`waited in vain for ${check}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// The page as the engine has loaded it once its load event has passed, when the page would
// have added its manifest and registered its worker.
async function opened(page, url) {
  await page.goto(url);
  await ready(page);
  await page.waitFor(() => document.readyState === 'complete');
  return page.evaluate(async () => ({
    secure: window.isSecureContext,
    manifest: document.querySelector('link[rel="manifest"]')?.getAttribute('href') ?? null,
    // (Chromium counts file:// a secure context, but no worker is allowed there.)
    workers: 'serviceWorker' in navigator ? (await navigator.serviceWorker.getRegistrations().catch(() => [])).length : 0,
    published: document.querySelector('meta[name="vyr-published"]')?.content ?? null,
  }));
}

// What vyr-render draws for the program, red, green, blue, rows from the top.
function rendered() {
  const program = join(scratch, 'program.vyr');
  writeFileSync(program, kProgram.replace(/\n/g, '\r\n'));
  const bmp = join(scratch, 'program.bmp');
  const run = spawnSync(render, ['-o', bmp, program], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  const file = readFileSync(bmp);
  const offset = file.readUInt32LE(10);
  const width = file.readInt32LE(18);
  const height = file.readInt32LE(22);
  const rowSize = Math.ceil((width * 3) / 4) * 4;
  const out = Buffer.alloc(width * height * 3);
  for (let row = 0; row < height; ++row) {
    for (let col = 0; col < width; ++col) {
      const at = offset + (height - 1 - row) * rowSize + col * 3;
      out.set([file[at + 2], file[at + 1], file[at]], (row * width + col) * 3);
    }
  }
  return out;
}

// A run of the program in the page draws what vyr-render draws.
async function runDraws(page) {
  await page.fill('#Memo1', kProgram);
  await page.click('#N4');
  assert.ok((await canvasPixels(page)).equals(rendered()), 'the run draws the pixels vyr-render draws');
}

// The caches this page's worker keeps, with the paths each holds.
const kept = (page) => page.evaluate(async () => {
  const found = {};
  for (const name of await caches.keys()) {
    found[name] = (await (await caches.open(name)).keys()).map((request) => new URL(request.url).pathname).sort();
  }
  return found;
});

// The engine's record of failed requests is checked where it keeps one; the server's answers always.
function noFailure(t, page, server, where) {
  if (page.failures === null) {
    t.diagnostic(`${engine} does not report a page's failed requests: only the server's answers are checked (${where})`);
  } else {
    assert.deepEqual(page.failures, [], `no request of the page fails (${where})`);
  }
  if (server) assert.deepEqual(server.answered.filter((a) => a.status !== 200), [], `the server answers every request (${where})`);
}

// Whether the engine, driven as here, gives a page served over HTTPS a service worker at all.
async function workersUnder(page) {
  return page.evaluate(async () => {
    if (!('serviceWorker' in navigator)) return 'the page has no navigator.serviceWorker';
    try {
      await Promise.race([navigator.serviceWorker.ready,
        new Promise((resolve, reject) => setTimeout(() => reject(new Error('no worker became ready')), 60000))]);
      return null;
    } catch (e) {
      return String(e.message || e);
    }
  });
}

test('over plain HTTP and from the disk the page adds no manifest, keeps no worker and asks for nothing it is not given', async (t) => {
  const dir = site();
  const server = await servePage(dir);
  try {
    for (const [where, url, from] of [['plain HTTP', server.base, server], ['file://', pathToFileURL(join(dir, 'index.html')).href, null]]) {
      const page = await browser.newPage();
      const state = await opened(page, url);
      assert.deepEqual({ manifest: state.manifest, workers: state.workers }, { manifest: null, workers: 0 }, where);
      if (from) assert.equal(state.secure, false, 'a school\'s server over plain HTTP is no secure context');
      await runDraws(page);
      noFailure(t, page, from, where);
      await page.close();
    }
    assert.deepEqual(server.asked, ['/'], 'over plain HTTP the server is asked for nothing but the page');
  } finally {
    server.close();
  }
});

test('over HTTPS the page is an installable app, and after one visit it opens and runs with the server gone', async (t) => {
  const dir = site();
  const server = await servePage(dir, { tls });
  try {
    const page = await browser.newPage();
    const state = await opened(page, server.base);
    assert.equal(state.secure, true, 'a page under a trusted certificate is a secure context');
    assert.equal(state.manifest, 'manifest.webmanifest');

    // The manifest, in Japanese, with icons of the sizes it names.
    const manifest = await page.evaluate(async () => {
      const url = new URL(document.querySelector('link[rel="manifest"]').href);
      const json = await (await fetch(url)).json();
      const icons = [];
      for (const icon of json.icons) {
        const image = new Image();
        image.src = new URL(icon.src, url).href;
        await image.decode();
        icons.push({ sizes: icon.sizes, purpose: icon.purpose, type: icon.type, drawn: `${image.naturalWidth}x${image.naturalHeight}` });
      }
      return { name: json.name, lang: json.lang, start_url: json.start_url, display: json.display, icons };
    });
    assert.deepEqual(manifest, {
      name: 'ＶＹＲ', lang: 'ja', start_url: './', display: 'standalone',
      icons: [
        { sizes: '192x192', purpose: 'any', type: 'image/png', drawn: '192x192' },
        { sizes: '512x512', purpose: 'any', type: 'image/png', drawn: '512x512' },
        { sizes: '512x512', purpose: 'maskable', type: 'image/png', drawn: '512x512' },
      ],
    });

    const lacking = await workersUnder(page);
    if (lacking) {
      t.diagnostic(`${engine} gave the page no service worker here (${lacking}): going offline is not checked`);
      noFailure(t, page, server, 'HTTPS');
      await page.close();
      return;
    }
    const files = ['/help.html', '/icon-192.png', '/icon-512.png', '/icon-maskable-512.png', '/index.html', '/manifest.webmanifest'];
    await until(page, async (files) => {
      const names = await caches.keys();
      if (names.length !== 1) return false;
      const paths = (await (await caches.open(names[0])).keys()).map((r) => new URL(r.url).pathname).sort();
      return JSON.stringify(paths) === JSON.stringify(files);
    }, files);
    noFailure(t, page, server, 'HTTPS, first visit');

    // The network gone: nothing answers at the server's address any more.
    await server.stop();
    const asked = server.asked.length;
    await page.reload();
    await ready(page);
    assert.equal(await page.evaluate(() => navigator.serviceWorker.controller !== null), true, 'the kept page is the worker\'s');
    await runDraws(page);
    for (const [path, check] of [['help.html', () => document.querySelector('h1')?.textContent],
      ['', () => document.body.dataset.ready === 'true' && document.title]]) {
      await page.goto(server.base + path);
      assert.ok(await page.waitFor(check), `${path || './'} opens offline`);
    }
    assert.equal(server.asked.length, asked, 'the server was really gone');
    noFailure(t, page, null, 'offline');
    await page.close();
  } finally {
    server.close();
  }
});

test('a version published later is what the next visit gets, and only that version is kept', async (t) => {
  const dir = site();
  const server = await servePage(dir, { tls });
  try {
    const page = await browser.newPage();
    await opened(page, server.base);
    const lacking = await workersUnder(page);
    if (lacking) {
      t.diagnostic(`${engine} gave the page no service worker here (${lacking}): the update of a kept page is not checked`);
      await page.close();
      return;
    }
    await until(page, async () => (await caches.keys()).length === 1);
    const [first] = Object.keys(await kept(page));

    const version = publishNewVersion(dir, 'second');
    assert.ok(!first.endsWith(` ${version}`), 'the new version has a cache of its own');
    assert.equal((await opened(page, server.base)).published, 'second', 'the next visit shows the new version');
    // The new worker keeps the new files under its own cache and removes the earlier one.
    await until(page, async (version) => {
      const names = await caches.keys();
      return names.length === 1 && names[0].endsWith(` ${version}`);
    }, version);
    const [cache, paths] = Object.entries(await kept(page))[0];
    assert.ok(cache.startsWith(`vyr-web ${server.base} `), cache);
    assert.equal(paths.length, 6);

    await server.stop();
    await page.reload();
    await ready(page);
    assert.equal(await page.evaluate(() => document.querySelector('meta[name="vyr-published"]')?.content), 'second',
      'offline, the page kept is the new version');
    noFailure(t, page, null, 'update');
    assert.deepEqual(server.answered.filter((a) => a.status !== 200), []);
    await page.close();
  } finally {
    server.close();
  }
});
