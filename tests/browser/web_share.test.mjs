// SPDX-License-Identifier: MIT
// リンクをコピー on the browser page, opened from the disk (and once from a server over plain
// HTTP, where the link is only shown to copy), in the engine VYR_ENGINE names: a
// link keeps every byte of a file with second codes; opening one is one undo step in its tab
// and leaves the listing of new tabs until the next edit; a broken, oversized or overlong
// fragment loads nothing; and the QR code shown reads back as the link.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { pathToFileURL, fileURLToPath } from 'node:url';
import { deflateRawSync, inflateRawSync } from 'node:zlib';
import { launch, axeSource } from './driver.mjs';
import { servePage } from './page_server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const pageDir = process.env.VYR_WEB_PAGE;
const pageUrl = pageDir && pathToFileURL(join(pageDir, 'index.html')).href;
const engine = process.env.VYR_ENGINE || 'chromium';
const jsQR = createRequire(join(process.env.VYR_BROWSER_MODULES || here, 'package.json'))('jsqr');

let browser;
let scratch;
before(async () => {
  assert.ok(pageDir, 'VYR_WEB_PAGE names the folder of the built page');
  scratch = mkdtempSync(join(tmpdir(), 'vyr-web-share-'));
  browser = await launch({ engine });
});
after(async () => {
  await browser?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

async function openPage(url = pageUrl, from = browser) {
  const page = await from.newPage();
  await page.goto(url);
  await page.waitFor(() => document.body.dataset.ready === 'true');
  return page;
}
// A page opened at a link, once it has opened or refused the link.
async function openLink(url, from = browser) {
  const page = await openPage(url, from);
  await page.waitFor(() => document.body.dataset.link !== undefined);
  return page;
}
// A listing put in through the file input: a long one typed or pasted takes WebKitGTK minutes.
async function putListing(page, text) {
  const file = join(scratch, 'listing.vyr');
  writeFileSync(file, text.replace(/\n/g, '\r\n'));
  await page.evaluate(() => (document.getElementById('Edit1').value = ''));
  await page.setInputFiles('#OpenDialog1', file);
  await page.waitFor(() => document.getElementById('Edit1').value === 'listing.vyr');
}
const listOf = (page) => page.evaluate(() => document.getElementById('Memo1').value);
const textOf = (page, id) => page.evaluate((id) => document.getElementById(id).textContent, id);

// The link the page makes of its listing, from the dialog's field.
async function shareLink(page) {
  await page.evaluate(() => (document.getElementById('shareLink').value = ''));
  await page.click('#Share1');
  await page.waitFor(() => document.getElementById('ShareDialog').open && document.getElementById('shareStatus').textContent !== '');
  return page.evaluate(() => document.getElementById('shareLink').value);
}
const fragmentOf = (bytes) => '#listing=' + deflateRawSync(bytes).toString('base64url');

// Second codes of duplicated characters (NEC's selection of the IBM extensions, NEC row 13,
// the IBM extensions) and a byte that is no character.
const secondCodes = [0xed, 0x40, 0xee, 0xe0, 0x87, 0x90, 0x87, 0x9c, 0xfa, 0x54];
const marked = '纊\uFE05髙\uFE05≒\uFE04∪\uFE04\uFFE2\uFE06';
const withSecondCodes = Buffer.from([
  ...Buffer.from('REM '), ...secondCodes, 0x0d, 0x0a, ...Buffer.from('TEXT 10 40 2 '), ...secondCodes, 0xa0, 0x0d, 0x0a,
  ...Buffer.from('CIRCLE 320 240 100 2'), 0x0d, 0x0a, ...Buffer.from('END'), 0x0d, 0x0a,
]);

test('a link keeps every byte of an opened file, second codes included', async () => {
  const maker = await openPage();
  const file = join(scratch, 'forms.vyr');
  writeFileSync(file, withSecondCodes);
  await maker.setInputFiles('#OpenDialog1', file);
  await maker.waitFor(() => document.getElementById('Edit1').value === 'forms.vyr');
  const link = await shareLink(maker);
  assert.ok(link.startsWith(pageUrl + '#listing='), link);
  assert.match(await textOf(maker, 'shareNote'), /同じ場所/, 'from file:// the link is said to open only where the page lies');
  assert.ok(inflateRawSync(Buffer.from(link.split('#listing=')[1], 'base64url')).equals(withSecondCodes),
    'the fragment is the file\'s bytes, raw deflate in base64url');

  const opened = await openLink(link);
  assert.equal(await opened.evaluate(() => document.body.dataset.link), 'opened');
  assert.equal((await listOf(opened)).split('\n')[0], 'REM ' + marked, 'each second code comes back with its mark');
  // 名前を付け保存 asks for the name first; the name it offers is taken.
  await opened.click('#Save1');
  await opened.waitFor(() => document.getElementById('SaveDialog1').open);
  assert.ok((await opened.download('#saveOk')).bytes.equals(withSecondCodes), 'saved, the link gives back the file');
  assert.equal(await opened.evaluate(() => location.hash), '', 'the fragment leaves the address bar');
  // A reload keeps the tab's edits rather than opening the link again.
  await opened.fill('#Memo1', 'REM edited after the link\n');
  await opened.reload();
  await opened.waitFor(() => document.body.dataset.ready === 'true');
  assert.equal(await listOf(opened), 'REM edited after the link\n');
  await opened.close();
  await maker.close();
});

test('over plain HTTP, where no clipboard is offered, the link is shown selected to copy and opens from the server', async () => {
  const server = await servePage(pageDir);
  try {
    const maker = await openPage(server.base);
    assert.equal(await maker.evaluate(() => window.isSecureContext), false, 'a school\'s server over plain HTTP is no secure context');
    await maker.fill('#Memo1', 'REM 見本\nCIRCLE 320 240 100 2\nEND\n');
    const link = await shareLink(maker);
    assert.ok(link.startsWith(server.base + '#listing='), link);
    const shown = await maker.evaluate(() => {
      const field = document.getElementById('shareLink');
      return {
        focused: document.activeElement === field,
        selected: field.selectionStart === 0 && field.selectionEnd === field.value.length,
        status: document.getElementById('shareStatus').textContent,
        note: document.getElementById('shareNote').textContent,
      };
    });
    assert.deepEqual(shown, {
      focused: true,
      selected: true,
      status: 'リンクを選んであります。コピー（Ctrl+C、⌘+C）して貼り付けてください。',
      note: '',
    });
    const opened = await openLink(link);
    assert.equal(await opened.evaluate(() => document.body.dataset.link), 'opened');
    assert.equal(await listOf(opened), 'REM 見本\nCIRCLE 320 240 100 2\nEND\n');
    await opened.close();
    await maker.close();
  } finally {
    server.close();
  }
});

test('a link opens in its tab one undo step from the earlier listing; new tabs keep theirs until an edit', async () => {
  const own = await launch({ engine });
  const first = await openPage(pageUrl, own);
  await first.fill('#Memo1', 'REM mine\nLINE 0 0 10 10 1\n');
  const shared = await openLink(pageUrl + fragmentOf(Buffer.from('REM shared\r\nCIRCLE 320 240 100 2\r\n')), own);
  assert.equal(await listOf(shared), 'REM shared\nCIRCLE 320 240 100 2\n');
  assert.match(await textOf(shared, 'notice'), /元に戻す/, 'the page says how to get the earlier listing back');
  const lastListing = () => shared.evaluate(() => localStorage.getItem('vyr.lastListing'));
  assert.equal(await lastListing(), 'REM mine\nLINE 0 0 10 10 1\n', 'opening a link is no edit');

  const other = await openPage(pageUrl, own);
  assert.equal(await listOf(other), 'REM mine\nLINE 0 0 10 10 1\n', 'a new tab starts with the last listing written');
  await other.close();

  await shared.click('#Memo1');
  await shared.press('Control+z');
  assert.equal(await listOf(shared), 'REM mine\nLINE 0 0 10 10 1\n', 'one undo gives back the earlier listing');
  await shared.press('Control+Shift+z');
  assert.equal(await listOf(shared), 'REM shared\nCIRCLE 320 240 100 2\n', 'redo brings the link\'s listing again');
  await shared.fill('#Memo1', 'REM shared, then edited\n');
  assert.equal(await lastListing(), 'REM shared, then edited\n', 'the next edit is the last listing');
  // A link pasted into the address bar of a tab that shows the page changes only its fragment.
  await shared.evaluate((fragment) => {
    delete document.body.dataset.link;
    location.hash = fragment;
  }, fragmentOf(Buffer.from('REM pasted\r\n')));
  await shared.waitFor(() => document.body.dataset.link === 'opened');
  assert.equal(await listOf(shared), 'REM pasted\n');
  await shared.click('#Memo1');
  await shared.press('Control+z');
  assert.equal(await listOf(shared), 'REM shared, then edited\n', 'one undo step again');
  await own.close();
});

// Bytes that no compression makes smaller, from a fixed seed.
function noise(length) {
  const out = Buffer.alloc(length);
  for (let i = 0, x = 12345; i < length; ++i) out[i] = (x = (Math.imul(x, 1103515245) + 12345) >>> 0) >>> 24;
  return out;
}

test('a fragment that is broken, too large or more than the list holds loads nothing', async () => {
  const whole = fragmentOf(Buffer.from('REM whole\r\nLINE 0 0 640 480 1\r\n'));
  const cases = [
    { what: 'not base64url', fragment: '#listing=@@not*base64@@', says: /読めません/ },
    { what: 'not raw deflate', fragment: '#listing=' + Buffer.alloc(16, 0xff).toString('base64url'), says: /読めません/ },
    { what: 'cut short in a chat', fragment: whole.slice(0, Math.floor(whole.length / 2)), says: /読めません/ },
    { what: 'over 64 KB compressed', fragment: fragmentOf(noise(70 * 1024)), says: /大きすぎるので開けません/ },
    // Some 40 KB of fragment that would inflate to 40 MB: inflating stops at what the list holds.
    { what: 'more than the list holds', fragment: fragmentOf(Buffer.alloc(40 * 1024 * 1024, 0x41)), says: /リストに入りません/ },
  ];
  const own = await launch({ engine });
  const start = await openPage(pageUrl, own);
  await start.fill('#Memo1', 'REM before the link\n');
  await start.close();
  for (const { what, fragment, says } of cases) {
    const page = await openLink(pageUrl + fragment, own);
    assert.equal(await page.evaluate(() => document.body.dataset.link), 'refused', what);
    assert.match(await textOf(page, 'notice'), says, what);
    assert.equal(await listOf(page), 'REM before the link\n', `${what}: the listing stays`);
    assert.deepEqual(await page.evaluate(() => [sessionStorage.getItem('vyr.listing'), localStorage.getItem('vyr.lastListing')]),
      ['REM before the link\n', 'REM before the link\n'], `${what}: nothing is kept of it`);
    await page.close();
  }
  await own.close();
});

// The QR code on the page's canvas, read by a decoder of its own.
async function readCode(page) {
  const { width, height, base64 } = await page.evaluate(() => {
    const canvas = document.getElementById('shareCode');
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let binary = '';
    for (let i = 0; i < rgba.length; i += 0x8000) binary += String.fromCharCode(...rgba.subarray(i, i + 0x8000));
    return { width: canvas.width, height: canvas.height, base64: btoa(binary) };
  });
  const code = jsQR(new Uint8ClampedArray(Buffer.from(base64, 'base64')), width, height);
  return code && { link: code.data, modules: code.version * 4 + 17 + 8, width };
}

async function axeViolations(page) {
  await page.evaluate((source) => (0, eval)(source), axeSource());
  return page.evaluate(async () => (await window.axe.run(document)).violations.map((v) => `${v.id} at ${v.nodes.map((n) => n.target.join(' '))}`));
}

// A listing of words from a fixed seed, which compression cannot make much shorter.
function wordsListing(lines) {
  const letters = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789';
  const out = [];
  for (let i = 0, x = 7; i < lines; ++i) {
    let line = 'REM ';
    for (let j = 0; j < 60; ++j) line += letters[(x = (Math.imul(x, 1103515245) + 12345) >>> 0) % letters.length];
    out.push(line);
  }
  return out.join('\n') + '\n';
}

test('the QR code reads back as the link, up to 2 900 bytes; a longer link is said to be too long for one, a listing too large for a link so', async () => {
  const page = await openPage();
  for (const listing of ['CIRCLE 320 240 100 2\nEND\n', wordsListing(28)]) {
    await putListing(page, listing);
    const link = await shareLink(page);
    assert.ok(Buffer.byteLength(link) <= 2900, `${Buffer.byteLength(link)} bytes`);
    assert.equal(await page.evaluate(() => document.getElementById('shareCode').hidden), false);
    const code = await readCode(page);
    assert.equal(code?.link, link, `a link of ${Buffer.byteLength(link)} bytes`);
    // Crisp: each module whole device pixels, with its quiet zone, the canvas shown at its own pixels.
    assert.equal(code.width % code.modules, 0, `${code.width} px for ${code.modules} modules`);
    const shown = await page.evaluate(() => document.getElementById('shareCode').getBoundingClientRect().width * devicePixelRatio);
    assert.ok(Math.abs(shown - code.width) < 0.5 && shown >= 300, `shown ${shown} px wide, large enough for a projector`);
    assert.deepEqual(await axeViolations(page), [], 'axe, with the dialog open');
    await page.click('#shareClose');
    assert.equal(await page.evaluate(() => document.getElementById('ShareDialog').open), false);
  }
  await putListing(page, wordsListing(60));
  const long = await shareLink(page);
  assert.ok(Buffer.byteLength(long) > 2900);
  assert.equal(await page.evaluate(() => document.getElementById('shareCode').hidden), true);
  assert.match(await textOf(page, 'shareCodeNote'), /長すぎるので、QRコードにできません/);
  await page.click('#shareClose');
  // More than a link may hold compressed: no link is made that the page would refuse to open.
  await putListing(page, wordsListing(2000));
  assert.equal(await shareLink(page), '');
  assert.match(await textOf(page, 'shareStatus'), /大きすぎてリンクにできません/);
  assert.equal(await page.evaluate(() => document.getElementById('shareLink').hidden), true);
  await page.close();
});
