// SPDX-License-Identifier: MIT
// The browser page (index.html of the web build), opened from the disk as a learner opens it,
// in the engine VYR_ENGINE names (chromium, firefox or webkit; chromium when unset), each test
// under the same name in every engine: every sample program typed and run draws exactly the
// pixels vyr-render draws, the listing comes back normalised, a failing run shows and marks its
// line, files keep their bytes through open and save, the listing outlives a reload, and axe
// finds nothing wrong with the page or its help.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { pathToFileURL, fileURLToPath } from 'node:url';
import { launch, axeSource, canvasPixels } from './driver.mjs';
import { servePage } from './page_server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const examples = join(here, '..', '..', 'examples');
const render = process.env.VYR_RENDER;
const pageDir = process.env.VYR_WEB_PAGE;
const pageUrl = pageDir && pathToFileURL(join(pageDir, 'index.html')).href;
const engine = process.env.VYR_ENGINE || 'chromium';

let browser;
let scratch;
before(async () => {
  assert.ok(render, 'VYR_RENDER names the native vyr-render to compare with');
  assert.ok(pageDir, 'VYR_WEB_PAGE names the folder of the built page');
  scratch = mkdtempSync(join(tmpdir(), 'vyr-web-page-'));
  browser = await launch({ engine });
});
after(async () => {
  await browser?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

// A page of its own, with every request it makes recorded where the engine tells them.
async function openPage(from = browser, url = pageUrl, options = {}) {
  const page = await from.newPage(options);
  await page.goto(url);
  await ready(page);
  return page;
}

const ready = (page) => page.waitFor(() => document.body.dataset.ready === 'true');
const value = (page, selector) => page.evaluate((selector) => document.querySelector(selector).value, selector);
const attribute = (page, [selector, name]) =>
  page.evaluate(([selector, name]) => document.querySelector(selector).getAttribute(name), [selector, name]);

// Every address the page asked for: the engine's own record, or where it keeps none
// (WebKitWebDriver), the page's record of what it loaded.
async function requestsOf(page) {
  return page.requests ?? [await page.evaluate(() => location.href),
    ...await page.evaluate(() => performance.getEntriesByType('resource').map((entry) => entry.name))];
}

// What vyr-render draws and writes for a program file: the picture's pixels (red, green, blue,
// rows from the top), the bitmap file, the normalised listing's bytes and the error lines.
function rendered(name, bytes) {
  const program = join(scratch, name);
  writeFileSync(program, bytes);
  const bmp = join(scratch, name + '.bmp');
  const listing = join(scratch, name + '.listing');
  const run = spawnSync(render, ['-o', bmp, '--listing', listing, program], { encoding: 'utf8' });
  assert.ok(run.status === 0 || run.status === 1, run.stderr);
  const file = readFileSync(bmp);
  return { pixels: pixelsOfBmp(file), bmp: file, listing: readFileSync(listing), errors: run.stderr };
}

function pixelsOfBmp(file) {
  const offset = file.readUInt32LE(10);
  const width = file.readInt32LE(18);
  const height = file.readInt32LE(22);
  const rowSize = Math.ceil((width * 3) / 4) * 4;
  const out = Buffer.alloc(width * height * 3);
  for (let row = 0; row < height; ++row) {
    const from = offset + (height - 1 - row) * rowSize;
    for (let col = 0; col < width; ++col) {
      const at = from + col * 3;
      out[(row * width + col) * 3] = file[at + 2];
      out[(row * width + col) * 3 + 1] = file[at + 1];
      out[(row * width + col) * 3 + 2] = file[at];
    }
  }
  return out;
}

// The first pixel where two pictures differ, for the failure message.
function firstDifference(a, b) {
  for (let i = 0; i < Math.min(a.length, b.length); ++i) {
    if (a[i] !== b[i]) return `pixel (${Math.floor(i / 3) % 641}, ${Math.floor(i / 3 / 641)})`;
  }
  return a.length === b.length ? 'none' : `lengths ${a.length} and ${b.length}`;
}

// 名前を付け保存 asks for the name first: the name it offers is taken, as with 保存 in its dialog.
async function download(page, button) {
  if (button !== '#Save1') return page.download(button);
  await page.click('#Save1');
  await page.waitFor(() => document.getElementById('SaveDialog1').open);
  return page.download('#saveOk');
}

async function run(page) {
  await page.click('#N4');
  return page.evaluate(() => ({
    listing: document.getElementById('Memo1').value,
    errors: document.getElementById('errors').textContent,
    errorsShown: !document.getElementById('FormE').hidden,
    marked: [...document.querySelectorAll('#backdrop > div')].findIndex((row) => row.className === 'marked'),
  }));
}

const shiftJis = new TextDecoder('shift_jis');

test('each sample program and a failing one draws the pixels vyr-render draws', async () => {
  const page = await openPage();
  const programs = readdirSync(examples).filter((name) => name.endsWith('.vyr')).sort()
    .map((name) => ({ name, bytes: readFileSync(join(examples, name)) }));
  assert.ok(programs.length >= 5);
  // Typed with lower-case letters, blanks and empty lines, as a learner types; TEXT in both
  // kinds of characters, then a line the interpreter refuses.
  programs.push({
    name: 'typed.vyr',
    bytes: Buffer.from(shiftJisBytes('  box 10 10 630 470 0\r\n\r\npaint 320 240 6 0\r\ntext 20 400 2 日本語の文字 and text\r\n' +
      'TEXT 20 380 1 ｶﾀｶﾅ ＡＢＣ ①②\r\ncircle 320 240 50 9\r\nLINE 0 0 640 480 1\r\n')),
  });
  for (const { name, bytes } of programs) {
    const expected = rendered(name, bytes);
    // The sample's text, as the list shows it after an open.
    await page.fill('#Memo1', shiftJis.decode(bytes).replace(/\r\n/g, '\n'));
    const result = await run(page);
    const pixels = await canvasPixels(page);
    assert.ok(pixels.equals(expected.pixels), `${name}: the pictures differ first at ${firstDifference(pixels, expected.pixels)}`);

    const saved = await download(page, '#Save1');
    assert.ok(saved.bytes.equals(expected.listing), `${name}: the normalised listing differs from vyr-render's`);
    assert.equal(result.errors, expected.errors, name);
    assert.equal(result.errorsShown, expected.errors !== '', name);
    const line = /^\s*(\d+)行：/.exec(expected.errors);
    assert.equal(result.marked, line ? Number(line[1]) - 1 : -1, `${name}: the marked line`);
    if (line) {
      const markedText = await page.evaluate(() => document.querySelector('#backdrop .marked').textContent);
      assert.equal(markedText, result.listing.split('\n')[Number(line[1]) - 1]);
    }
  }
  // The module is in the page as a data: address, which some engines report as asked for.
  assert.deepEqual((await requestsOf(page)).filter((url) => !/^(file|data):/.test(url)), [], 'the page uses no network');
  await page.close();
});

// Code page 932 bytes for a text of characters the code page has.
function shiftJisBytes(text) {
  const table = new Map();
  for (let lead = 0x81; lead <= 0xfc; ++lead) {
    for (let trail = 0x40; trail <= 0xfc; ++trail) {
      const c = shiftJis.decode(Uint8Array.of(lead, trail));
      if (c.length === 1 && !table.has(c)) table.set(c, [lead, trail]);
    }
  }
  for (let b = 0xa1; b <= 0xdf; ++b) table.set(shiftJis.decode(Uint8Array.of(b)), [b]);
  const out = [];
  for (const c of text) out.push(...(c.charCodeAt(0) < 0x80 ? [c.charCodeAt(0)] : table.get(c)));
  return out;
}

test('the failing line is marked until the text changes, and the error list can be closed', async () => {
  const page = await openPage();
  await page.fill('#Memo1', 'LINE 0 0 640 480 1\nBOX 1 2\nEND\n');
  const result = await run(page);
  assert.equal(result.errors.split('\n')[0].slice(0, 5), '  2行：');
  assert.equal(result.marked, 1);
  assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('#backdrop .marked')).backgroundColor),
    'rgb(255, 200, 200)');
  await page.type('#Memo1', 'x');
  assert.equal(await page.evaluate(() => document.querySelectorAll('#backdrop > div').length), 0, 'the mark goes at the next change');
  await page.click('#Button1');
  assert.equal(await page.evaluate(() => document.getElementById('FormE').hidden), true);
  assert.equal(await page.evaluate(() => document.getElementById('errors').textContent), '');
  await page.close();
});

test('a file of bytes that are not all code page 932 opens and downloads again byte for byte', async () => {
  const page = await openPage();
  const bytes = Buffer.from([
    ...Buffer.from('REM '), 0x80, 0xa0, 0xfd, 0xfe, 0xff, 0x81, 0x20, 0x87, 0x90, 0xed, 0x40, 0xfa, 0x5c, 0x0d, 0x0a,
    ...Buffer.from('TEXT 10 10 0 '), 0x82, 0xa0, 0x85, 0x40, 0xf0, 0x40, 0x0d, 0x0a, ...Buffer.from('END'), 0x0d, 0x0a,
  ]);
  const file = join(scratch, 'raw.VYR');
  writeFileSync(file, bytes);
  await page.setInputFiles('#OpenDialog1', file);
  await page.waitFor(() => document.getElementById('Edit1').value === 'raw.VYR');
  const saved = await download(page, '#Save1');
  assert.equal(saved.name, 'raw.vyr', 'the save offers the base name with the extension');
  assert.ok(saved.bytes.equals(bytes), `saved ${saved.bytes.toString('hex')}`);
  assert.equal(await value(page, '#Edit1'), 'raw.vyr');

  // What vyr-render draws of the same bytes, raw-byte boxes included.
  const expected = rendered('raw.vyr', bytes);
  await run(page);
  assert.ok((await canvasPixels(page)).equals(expected.pixels), 'the raw bytes draw as in vyr-render');
  const bmp = await download(page, '#BMP');
  assert.equal(bmp.name, 'raw.bmp');
  assert.ok(bmp.bytes.equals(expected.bmp), 'the bitmap file is byte for byte the native one');
  const png = await download(page, '#PNG');
  assert.equal(png.name, 'raw.png');
  assert.equal(png.bytes.subarray(1, 4).toString(), 'PNG');
  await page.close();
});

// Second codes of duplicated characters: NEC's selection of the IBM extensions (ED 40 纊,
// EE E0 髙), NEC row 13 (87 90 ≒, 87 9C ∪) and the IBM extensions (FA 54 ￢), and the
// preferred codes of the same characters.
const secondCodes = [0xed, 0x40, 0xee, 0xe0, 0x87, 0x90, 0x87, 0x9c, 0xfa, 0x54];
const preferredCodes = [0xfa, 0x5c, 0xfb, 0xfc, 0x81, 0xe0, 0x81, 0xbe, 0x81, 0xca];
const marked = '纊\uFE05髙\uFE05≒\uFE04∪\uFE04\uFFE2\uFE06';
const programOf = (codes) => Buffer.from([
  ...Buffer.from('REM '), ...codes, 0x0d, 0x0a, ...Buffer.from('text 10 10 0 '), ...codes, 0x0d, 0x0a,
  ...Buffer.from('TEXT 10 40 2 '), ...codes, ...Buffer.from('ABC'), 0x0d, 0x0a, ...Buffer.from('END'), 0x0d, 0x0a,
]);

test('second codes of a character open, run, reload and download byte for byte and draw their character', async () => {
  const page = await openPage();
  const bytes = programOf(secondCodes);
  const file = join(scratch, 'forms.vyr');
  writeFileSync(file, bytes);
  await page.setInputFiles('#OpenDialog1', file);
  await page.waitFor(() => document.getElementById('Edit1').value === 'forms.vyr');
  assert.equal((await value(page, '#Memo1')).split('\n')[0], 'REM ' + marked, 'each second code is its character and its mark');
  assert.ok((await download(page, '#Save1')).bytes.equals(bytes), 'open then save');

  // The run draws each character as vyr-render does, which is the drawing of its preferred code.
  const expected = rendered('forms.vyr', bytes);
  assert.ok(expected.pixels.equals(rendered('preferred.vyr', programOf(preferredCodes)).pixels));
  const result = await run(page);
  assert.equal(result.listing.split('\n')[1], 'TEXT 10 10 0 ' + marked, 'the normalised listing keeps the marks');
  const pixels = await canvasPixels(page);
  assert.ok(pixels.equals(expected.pixels), `the pictures differ first at ${firstDifference(pixels, expected.pixels)}`);
  assert.ok((await download(page, '#Save1')).bytes.equals(expected.listing), 'the run\'s listing saves as vyr-render writes it');

  await page.reload();
  await ready(page);
  assert.ok((await download(page, '#Save1')).bytes.equals(expected.listing), 'the kept listing keeps its codes');
  await page.close();
});

// The page's clipboard handlers, called as the browser calls them on copy, cut and paste.
async function clipboard(page, kind, data = {}) {
  return page.evaluate(([kind, data]) => {
    const transfer = new DataTransfer();
    for (const [type, value] of Object.entries(data)) transfer.setData(type, value);
    const event = new ClipboardEvent(kind, { bubbles: true, cancelable: true });
    // Set on the event itself: Firefox would give an event made with the data an empty copy.
    Object.defineProperty(event, 'clipboardData', { value: transfer });
    document.getElementById('Memo1').dispatchEvent(event);
    return Object.fromEntries(transfer.types.map((type) => [type, transfer.getData(type)]));
  }, [kind, data]);
}

test('nothing invisible is copied out; a paste inside the list keeps the codes, one from elsewhere takes the preferred', async () => {
  const page = await openPage();
  const file = join(scratch, 'forms.vyr');
  writeFileSync(file, programOf(secondCodes));
  await page.setInputFiles('#OpenDialog1', file);
  await page.waitFor(() => document.getElementById('Edit1').value === 'forms.vyr');
  const first = 'REM ' + marked;
  await page.evaluate((n) => { const memo = document.getElementById('Memo1'); memo.focus(); memo.setSelectionRange(0, n); }, first.length);
  const copied = await clipboard(page, 'copy');
  assert.equal(copied['text/plain'], 'REM 纊髙≒∪\uFFE2', 'the copied text has no marks');
  for (const [type, value] of Object.entries(copied)) {
    if (type !== 'application/x-vyr-cp932') assert.doesNotMatch(value, /[\uFE00-\uFE0F]/, type);
  }
  const cut = await clipboard(page, 'cut');
  assert.deepEqual(cut, copied);
  assert.ok((await value(page, '#Memo1')).startsWith('\ntext 10 10 0'), 'the cut takes the selection');

  // Pasted back from the list's own copy, each character keeps its code.
  await clipboard(page, 'paste', cut);
  assert.ok((await download(page, '#Save1')).bytes.equals(programOf(secondCodes)), 'cut and paste inside the list');
  // Undo brings a deleted line back with its codes.
  await page.evaluate((n) => { const memo = document.getElementById('Memo1'); memo.focus(); memo.setSelectionRange(0, n); }, first.length);
  await page.press('Backspace');
  assert.ok((await value(page, '#Memo1')).startsWith('\ntext 10 10 0'));
  await page.press('Control+z');
  assert.ok((await download(page, '#Save1')).bytes.equals(programOf(secondCodes)), 'undo of a deletion');

  // Text from another program takes the preferred codes, marks or not; so does typed text.
  await page.fill('#Memo1', '');
  await clipboard(page, 'paste', { 'text/plain': 'REM ' + marked + ' 😀\r\n' });
  await page.type('#Memo1', 'REM ≒\uFFE2纊');
  assert.equal(await value(page, '#Memo1'), 'REM 纊髙≒∪\uFFE2 ?\nREM ≒\uFFE2纊');
  const saved = await download(page, '#Save1');
  assert.ok(saved.bytes.equals(Buffer.from([...Buffer.from('REM '), ...preferredCodes, 0x20, 0x3f, 0x0d, 0x0a,
    ...Buffer.from('REM '), 0x81, 0xe0, 0x81, 0xca, 0xfa, 0x5c])), `saved ${saved.bytes.toString('hex')}`);
  await page.close();
});

test('characters the code page lacks become "?" as they are typed', async (t) => {
  const page = await openPage();
  await page.fill('#Memo1', '');
  await page.type('#Memo1', 'REM é😀ü 日本');
  const typed = await value(page, '#Memo1');
  assert.equal(typed, 'REM ??? 日本');
  await page.type('#Memo1', 'x');
  assert.equal(await value(page, '#Memo1'), 'REM ??? 日本x', 'the caret stays where the typing goes on');
  await page.close();
});

test('the picture stays across runs that draw nothing and goes with 画像消去', async () => {
  const page = await openPage();
  await page.fill('#Memo1', 'CIRCLE 320 240 100 2\nPAINT 320 240 2 2\n');
  await run(page);
  const drawn = await canvasPixels(page);
  for (const listing of ['END\n', '\n', 'end of it\n']) {
    await page.fill('#Memo1', listing);
    await run(page);
    assert.ok((await canvasPixels(page)).equals(drawn), JSON.stringify(listing));
  }
  await page.click('#N6');
  const white = await canvasPixels(page);
  assert.ok(white.every((v) => v === 255));
  await page.close();
});

test('the listing outlives a reload of its tab and is the start of a new tab', async () => {
  // A browser of its own, whose storage holds nothing yet.
  const own = await launch({ engine });
  const page = await openPage(own);
  assert.equal(await value(page, '#Memo1'), 'REM\nEND\n', 'a first visit starts with the default listing');
  await page.fill('#Memo1', 'REM kept\nLINE 0 0 10 10 1\n');
  await page.reload();
  await ready(page);
  assert.equal(await value(page, '#Memo1'), 'REM kept\nLINE 0 0 10 10 1\n');
  const other = await openPage(own);
  assert.equal(await value(other, '#Memo1'), 'REM kept\nLINE 0 0 10 10 1\n');
  await other.fill('#Memo1', 'REM other tab\n');
  await page.reload();
  await ready(page);
  assert.equal(await value(page, '#Memo1'), 'REM kept\nLINE 0 0 10 10 1\n', 'each tab keeps its own');
  await own.close();
});

test('the page has the commands, a line number, a pixelated picture and a narrow layout', async () => {
  const page = await openPage();
  const captions = await page.evaluate(() => [...document.querySelectorAll('#menu button, #menu a')].map((item) => item.textContent));
  assert.deepEqual(captions, ['開　　く', '名前を付け保存', 'リンクをコピー', '描画実行', 'BMP保存', 'PNG保存', '画像消去', 'ゆっくり実行', '停止', 'ヘルプ']);
  assert.equal(await attribute(page, ['html', 'lang']), 'ja');
  const canvas = await page.evaluate(() => {
    const c = document.getElementById('Image1');
    return [c.width, c.height, c.getBoundingClientRect().width, c.getBoundingClientRect().height, getComputedStyle(c).imageRendering];
  });
  assert.deepEqual(canvas, [641, 481, 643, 483, 'pixelated']);  // with its one-pixel border
  await page.fill('#Memo1', 'REM\nLINE 0 0 1 1 1\nEND\n');
  await page.click('#Memo1');
  await page.press('Control+Home');
  await page.press('ArrowDown');
  assert.equal(await value(page, '#Mmln'), '2');
  const help = readFileSync(join(pageDir, 'help.html'), 'utf8');
  assert.match(help, /JPEG 保存はありません/);
  assert.match(help, /目に見えない印/, 'the help says how second codes are kept');
  assert.equal(await attribute(page, ['#Help2', 'href']), 'help.html');
  await page.close();

  const narrowPage = await openPage(browser, pageUrl, { viewport: { width: 600, height: 900 } });
  const narrow = await narrowPage.evaluate(() => {
    const c = document.getElementById('Image1');
    return [c.getBoundingClientRect().width, getComputedStyle(c).imageRendering];
  });
  assert.deepEqual(narrow, [322.5, 'pixelated']);
  await narrowPage.close();
});

test('the page works from a plain static server as from the disk', async (t) => {
  const { base, asked: served, close } = await servePage(pageDir);
  try {
    const page = await openPage(browser, base);
    await page.fill('#Memo1', 'CIRCLE 320 240 100 2\n');
    await run(page);
    const expected = rendered('served.vyr', Buffer.from('CIRCLE 320 240 100 2\r\n'));
    assert.ok((await canvasPixels(page)).equals(expected.pixels));
    // A data: address is the page's own bytes (its WebAssembly, its icon), fetched from nowhere.
    const requests = (await requestsOf(page)).filter((url) => !url.startsWith('data:'));
    assert.deepEqual(requests, [base], 'the page asks for nothing but itself');
    assert.deepEqual(served, ['/'], 'the server is asked for nothing but the page');
    await page.close();
  } finally {
    close();
  }
});

// What axe's default rules find in a page, each rule with the elements it names.
async function axeViolations(page) {
  await page.evaluate((source) => (0, eval)(source), axeSource());
  return page.evaluate(async () => {
    const result = await window.axe.run(document);
    return result.violations.map((v) => ({ id: v.id, nodes: v.nodes.map((node) => node.target.join(' ')) }));
  });
}

test('axe finds no violation on the page and its help, with and without an error shown', async (t) => {
  const found = [];
  const page = await openPage();
  found.push(...(await axeViolations(page)).map((v) => ({ ...v, where: 'index.html' })));
  await page.fill('#Memo1', 'LINE 0 0 640 480 1\nBOX 1 2\nEND\n');
  assert.equal((await run(page)).errorsShown, true);
  found.push(...(await axeViolations(page)).map((v) => ({ ...v, where: 'index.html with an error shown' })));
  await page.close();
  const help = await browser.newPage();
  await help.goto(pathToFileURL(join(pageDir, 'help.html')).href);
  found.push(...(await axeViolations(help)).map((v) => ({ ...v, where: 'help.html' })));
  await help.close();

  for (const v of found) t.diagnostic(`${v.where}: ${v.id} at ${v.nodes.join(', ')}`);
  assert.deepEqual(found, []);
});

// What the tests of the page's layout stand on: each viewport they use is the page's, in every
// engine, and a coarse pointer is one where the engine can make it.
test('the engine gives the page the viewport and the pointer asked for', async (t) => {
  const sizes = [[1024, 768], [1080, 810], [768, 1024], [810, 1080], [1366, 680], [390, 844]];
  for (const [width, height] of sizes) {
    const page = await openPage(browser, pageUrl, { viewport: { width, height } }).catch((e) => {
      // WebKitGTK's one window with a toolbar is never as narrow as a phone.
      if (engine !== 'webkit' || e.code !== 'ERR_VIEWPORT_TOO_SMALL') throw e;
      t.diagnostic(`${width} × ${height}: ${e.message}`);
      return null;
    });
    if (!page) continue;
    assert.deepEqual(await page.evaluate(() => [innerWidth, innerHeight, matchMedia('(pointer: coarse)').matches]),
      [width, height, false], `${width} × ${height}`);
    await page.close();
  }
  if (engine === 'webkit') return;  // WebKitGTK under Xvfb has a mouse and no way to pretend otherwise
  const fingers = await launch({ engine, coarse: true });
  try {
    const page = await openPage(fingers, pageUrl, { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3 });
    assert.deepEqual(await page.evaluate(() => [innerWidth, innerHeight, devicePixelRatio, matchMedia('(pointer: coarse)').matches]),
      [390, 844, 3, true]);
    const picture = await page.screenshot();
    assert.equal(picture.readUInt32BE(16), 390 * 3, 'the screenshot has the device\'s pixels');
  } finally {
    await fingers.close();
  }
});
