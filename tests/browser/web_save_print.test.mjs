// SPDX-License-Identifier: MIT
// Handing in and printing, on the browser page opened from the disk, in the engine VYR_ENGINE
// names (chromium, firefox or webkit; chromium when unset): 名前を付け保存 asks for the name,
// adds ".vyr" by the editor's rule, saves the list's bytes and refuses a name no file can
// have; and the page on paper is one picture at its own size, the whole listing numbered and
// the error, with nothing to press. The PDF is read with poppler's pdftotext and pdfimages.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch, axeSource, canvasPixels } from './driver.mjs';

const pageDir = process.env.VYR_WEB_PAGE;
const pageUrl = pageDir && pathToFileURL(join(pageDir, 'index.html')).href;
const engine = process.env.VYR_ENGINE || 'chromium';

let browser;
let scratch;
before(async () => {
  assert.ok(pageDir, 'VYR_WEB_PAGE names the folder of the built page');
  scratch = mkdtempSync(join(tmpdir(), 'vyr-web-save-print-'));
  browser = await launch({ engine });
});
after(async () => {
  await browser?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

async function openPage(options = {}) {
  const page = await browser.newPage(options);
  await page.goto(pageUrl);
  await page.waitFor(() => document.body.dataset.ready === 'true');
  return page;
}

const value = (page, selector) => page.evaluate((selector) => document.querySelector(selector).value, selector);
const dialogOpen = (page) => page.evaluate(() => document.getElementById('SaveDialog1').open);

// A hand-in with second codes (ED 40 纊, 87 90 ≒) and a byte that is no character (80), which
// a save must give back as they were opened.
const handIn = Buffer.from([...Buffer.from('REM '), 0xed, 0x40, 0x87, 0x90, 0x80, 0x0d, 0x0a,
  ...Buffer.from('CIRCLE 320 240 100 2'), 0x0d, 0x0a, ...Buffer.from('END'), 0x0d, 0x0a]);

async function openHandIn(page) {
  const file = join(scratch, 'kadai.VYR');
  writeFileSync(file, handIn);
  await page.setInputFiles('#OpenDialog1', file);
  await page.waitFor(() => document.getElementById('Edit1').value === 'kadai.VYR');
}

// Every file the page hands the browser from here on, taken in the page (name and bytes)
// instead of downloaded, so that a save that should not happen is seen not to happen.
async function catchSaves(page) {
  await page.evaluate(() => {
    window.vyrSaves = [];
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function () {
      if (!this.hasAttribute('download')) return click.call(this);
      const name = this.download;
      window.vyrSaves.push(fetch(this.href).then((r) => r.arrayBuffer())
        .then((bytes) => ({ name, hex: Array.from(new Uint8Array(bytes), (b) => b.toString(16).padStart(2, '0')).join('') })));
    };
  });
}
const savesCaught = (page) => page.evaluate(async () => Promise.all(window.vyrSaves));

test('名前を付け保存 saves under the name typed, with ".vyr" added as the editor adds it, the bytes as opened', async () => {
  const page = await openPage();
  await openHandIn(page);
  // Through the engine's own download once, the name typed as keys type it.
  await page.click('#Save1');
  assert.equal(await dialogOpen(page), true);
  assert.equal(await value(page, '#saveName'), 'kadai', 'the dialog offers the base name of the file opened');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'saveName');
  await page.fill('#saveName', '');
  await page.type('#saveName', 'yamada');
  const saved = await page.download('#saveOk');
  assert.equal(saved.name, 'yamada.vyr');
  assert.ok(saved.bytes.equals(handIn), `saved ${saved.bytes.toString('hex')}`);
  assert.equal(await dialogOpen(page), false);
  assert.equal(await value(page, '#Edit1'), 'yamada.vyr');

  // Each name then given with Enter in the box; the next save offers the name saved under.
  await catchSaves(page);
  let offered = 'yamada.vyr';
  const names = [
    ['山田 花子', '山田 花子.vyr'],
    ['kadai.vyr', 'kadai.vyr'],
    ['kadai.VYR', 'kadai.VYR.vyr'],  // capital and small letters differ, as in the editor
    ['3年2組.山田', '3年2組.山田.vyr'],
    ['vyr', 'vyr.vyr'],
    ['x'.repeat(251), 'x'.repeat(251) + '.vyr'],  // 255 bytes, the longest name kept
  ];
  for (const [i, [typed, name]] of names.entries()) {
    await page.click('#Save1');
    assert.equal(await value(page, '#saveName'), offered, typed);
    await page.evaluate((typed) => (document.getElementById('saveName').value = typed), typed);
    await page.press('Enter');
    await page.waitFor((n) => window.vyrSaves.length === n, i + 1);
    assert.equal(await dialogOpen(page), false, typed);
    assert.equal(await value(page, '#Edit1'), name);
    offered = name;
  }
  const saves = await savesCaught(page);
  assert.deepEqual(saves.map((s) => s.name), names.map(([, name]) => name));
  for (const save of saves) assert.equal(save.hex, handIn.toString('hex'), save.name);
  // The picture's saves take the base name of the name saved under, as after the editor's save.
  await page.click('#BMP');
  await page.waitFor(() => window.vyrSaves.length === 7);
  assert.equal((await savesCaught(page))[6].name, 'x'.repeat(251) + '.bmp');
  await page.close();
});

test('a name no file can have is refused in the dialog, and a cancel saves nothing', async () => {
  const page = await openPage();
  await openHandIn(page);
  await catchSaves(page);
  const refused = [
    ['', /ファイル名を入れてください/],
    ['   ', /ファイル名を入れてください/],
    ['\u3000', /ファイル名を入れてください/],
    ['a/b', /「\/」（スラッシュ）と「\\」（バックスラッシュ）は使えません/],
    ['..\\kadai', /「\/」（スラッシュ）と「\\」（バックスラッシュ）は使えません/],
    ['a\tb', /制御文字/],
    ['a\u007fb', /制御文字/],
    ['x'.repeat(252), /長すぎます/],
    ['あ'.repeat(84), /長すぎます/],  // 252 bytes of UTF-8, and ".vyr"
  ];
  await page.click('#Save1');
  for (const [typed, message] of refused) {
    await page.evaluate((typed) => (document.getElementById('saveName').value = typed), typed);
    await page.click('#saveOk');
    const shown = await page.evaluate(() => ({
      open: document.getElementById('SaveDialog1').open,
      problem: document.getElementById('saveProblem').textContent,
      invalid: document.getElementById('saveName').getAttribute('aria-invalid'),
      focused: document.activeElement.id,
    }));
    assert.deepEqual({ ...shown, problem: message.test(shown.problem) }, { open: true, problem: true, invalid: 'true', focused: 'saveName' },
      `${JSON.stringify(typed)}: ${shown.problem}`);
  }
  // The dialog as a learner meets it after a refusal has nothing axe finds wrong.
  await page.evaluate((source) => (0, eval)(source), axeSource());
  const violations = await page.evaluate(async () => (await window.axe.run(document)).violations
    .map((v) => `${v.id} at ${v.nodes.map((node) => node.target.join(' ')).join(', ')}`));
  assert.deepEqual(violations, []);

  // キャンセル and Escape close it; nothing is saved and the names stay.
  await page.evaluate(() => (document.getElementById('saveName').value = 'other'));
  await page.click('#saveCancel');
  assert.equal(await dialogOpen(page), false);
  await page.click('#Save1');
  assert.equal(await value(page, '#saveName'), 'kadai', 'a cancelled name is not kept');
  assert.equal(await page.evaluate(() => document.getElementById('saveProblem').textContent), '', 'a new dialog starts clear');
  await page.press('Escape');
  assert.equal(await dialogOpen(page), false);
  assert.deepEqual(await savesCaught(page), []);
  assert.equal(await value(page, '#Edit1'), 'kadai.VYR');
  await page.close();
});

test('with a finger for a pointer, the dialog on a phone is in view, its box and buttons 44 px square and apart', async (t) => {
  // WebKitGTK under Xvfb has a mouse and no way to pretend otherwise.
  if (engine === 'webkit') {
    t.diagnostic(`${engine} cannot make a finger the pointer: the dialog's sizes for fingers are not seen here`);
    t.skip(`${engine} has no coarse pointer`);
    return;
  }
  const fingers = await launch({ engine, coarse: true });
  try {
    const page = await fingers.newPage({ viewport: { width: 390, height: 844 } });
    await page.goto(pageUrl);
    await page.waitFor(() => document.body.dataset.ready === 'true');
    assert.equal(await page.evaluate(() => matchMedia('(pointer: coarse)').matches), true);
    await page.click('#Save1');
    await page.evaluate(() => (document.getElementById('saveName').value = ''));
    await page.click('#saveOk');  // a refusal shown, so that the dialog is at its tallest
    const seen = await page.evaluate(() => {
      const box = (e) => (({ left, top, right, bottom }) => ({ id: e.id, left, top, right, bottom }))(e.getBoundingClientRect());
      return {
        dialog: box(document.getElementById('SaveDialog1')),
        controls: [...document.querySelectorAll('#SaveDialog1 button, #SaveDialog1 input')].map(box),
      };
    });
    const { dialog, controls } = seen;
    assert.ok(dialog.left >= 0 && dialog.top >= 0 && dialog.right <= 390 && dialog.bottom <= 844, JSON.stringify(dialog));
    assert.deepEqual(controls.map((c) => c.id), ['saveName', 'saveOk', 'saveCancel']);
    // Firefox lays out in sixtieths of a pixel: lengths are taken to that precision.
    const length = (px) => Math.round(px * 60) / 60;
    for (const c of controls) {
      assert.ok(length(c.right - c.left) >= 44 && length(c.bottom - c.top) >= 44, `${c.id} is ${c.right - c.left} × ${c.bottom - c.top}`);
      for (const d of controls.filter((d) => d !== c)) {
        const apart = Math.max(d.left - c.right, c.left - d.right, d.top - c.bottom, c.top - d.bottom);
        assert.ok(length(apart) >= 8, `${c.id} and ${d.id} are ${apart} px apart`);
      }
    }
    await page.click('#saveCancel');
    assert.equal(await dialogOpen(page), false);
    await page.close();
  } finally {
    await fingers.close();
  }
});

// A program of 121 lines whose 120th fails: every line is to be on paper, with its number, and
// the error under the picture.
const longLines = [];
for (let i = 1; i <= 119; ++i) {
  longLines.push(i % 3 === 0 ? `REM ${i}行目 印刷のためのコメント` : `LINE ${i * 5} 0 ${640 - i * 5} 480 ${i % 8}`);
}
longLines.push('BOX 1 2', 'END');

function poppler(tool, args) {
  const run = spawnSync(tool, args, { encoding: 'utf8' });
  assert.equal(run.status, 0, `${tool}: ${run.error ?? run.stderr}`);
  return run.stdout;
}

// Each image of a PDF: its width and height in pixels and its pixels an inch across and down.
function imagesIn(file) {
  return poppler('pdfimages', ['-list', file]).split('\n').slice(2).filter((row) => row.trim() !== '')
    .map((row) => row.trim().split(/\s+/)).map((c) => [c[3], c[4], c[12], c[13]].map((n) => Math.round(Number(n))));
}

// What the print style makes of the page, measured on screen: the page's print rules are put in
// force and the print's start and end told as a browser tells them.
async function printLayout(page) {
  return page.evaluate(() => {
    const printRules = [];
    for (const sheet of document.styleSheets) {
      for (const rule of sheet.cssRules) if (rule.media?.mediaText === 'print') printRules.push(rule);
    }
    for (const rule of printRules) rule.media.mediaText = 'all';
    window.dispatchEvent(new Event('beforeprint'));
    const shown = (element) => element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden';
    const image = document.getElementById('Image1').getBoundingClientRect();
    const copy = document.getElementById('printListing');
    const layout = {
      controls: [...document.querySelectorAll('button, input, textarea, select, a')].filter(shown).map((e) => e.id || e.tagName),
      canvases: [...document.querySelectorAll('canvas')].filter(shown).map((c) => c.id),
      image: [image.width, image.height],
      rows: [...copy.querySelectorAll('div')].map((row) => [...row.children].map((cell) => cell.textContent)),
      heading: copy.querySelector('h2')?.textContent,
      // Nothing of the copy is cut off by a box it lies in.
      whole: copy.scrollHeight <= copy.clientHeight + 1 && copy.getBoundingClientRect().bottom <= document.documentElement.scrollHeight + 1,
      error: shown(document.getElementById('errors')) ? document.getElementById('errors').textContent : null,
    };
    window.dispatchEvent(new Event('afterprint'));
    for (const rule of printRules) rule.media.mediaText = 'print';
    layout.rowsAfter = copy.children.length;
    return layout;
  });
}

test('on paper: one picture at its own size, the whole listing numbered, the error, and no controls', async (t) => {
  // Narrow, so that the screen shows the picture reduced, which paper must not.
  const page = await openPage({ viewport: { width: 600, height: 900 } });
  await page.fill('#Memo1', longLines.join('\n') + '\n');
  await page.click('#N4');
  const screen = await page.evaluate(() => ({
    listing: document.getElementById('Memo1').value,
    errors: document.getElementById('errors').textContent,
    reduced: document.getElementById('picture').classList.contains('reduced'),
    name: document.getElementById('Edit1').value,
  }));
  assert.equal(screen.reduced, true, 'the screen shows the picture reduced');
  assert.match(screen.errors, /^\s*120行：/);
  const listing = screen.listing.replace(/\n$/, '').split('\n');
  assert.equal(listing.length, 121);

  const layout = await printLayout(page);
  assert.deepEqual(layout.controls, [], 'nothing to press or type into');
  assert.deepEqual(layout.canvases, ['Image1'], 'one picture, not the reduced one over it');
  assert.deepEqual(layout.image, [643, 483], 'the picture at its own size, with its one-pixel border');
  assert.deepEqual(layout.rows, listing.map((line, i) => [String(i + 1), line]));
  assert.equal(layout.heading, screen.name, 'the file name heads the listing');
  assert.equal(layout.whole, true);
  assert.equal(layout.error, screen.errors);
  assert.equal(layout.rowsAfter, 0, 'the copy goes when the print ends');

  const pdf = await page.pdf();
  if (!pdf) {
    t.diagnostic(`${engine}: its driver cannot print a page to PDF, so only the print layout above is checked`);
    await page.close();
    return;
  }
  const file = join(scratch, `${engine}.pdf`);
  writeFileSync(file, pdf);
  // Every line of the listing after its number, in order; the error; none of the page's controls.
  const text = poppler('pdftotext', ['-layout', '-enc', 'UTF-8', file, '-']).replace(/\s+/g, ' ');
  let at = 0;
  listing.forEach((line, i) => {
    const found = text.indexOf(` ${i + 1} ${line} `, at);
    assert.ok(found >= 0, `line ${i + 1} "${line}" is on paper after what came before`);
    at = found;
  });
  assert.ok(text.includes(screen.errors.trim().replace(/\s+/g, ' ')), 'the error is on paper');
  for (const caption of ['描画実行', '名前を付け保存', 'BMP保存', 'PNG保存', '画像消去', 'ヘルプ', '閉じる', 'キャンセル', '行番号']) {
    assert.ok(!text.includes(caption), `no ${caption} on paper`);
  }
  // One image, of the picture's own pixels, laid out at 96 of them an inch: one a CSS pixel.
  assert.deepEqual(imagesIn(file), [[641, 481, 96, 96]]);
  poppler('pdfimages', [file, join(scratch, engine)]);
  const ppm = readFileSync(join(scratch, readdirSync(scratch).find((name) => name.startsWith(`${engine}-`))));
  const header = /^P6\s+641\s+481\s+255\s/.exec(ppm.toString('latin1', 0, 20));
  assert.ok(header, 'the picture comes out as 641 × 481 pixels of 8-bit RGB');
  assert.ok(ppm.subarray(header[0].length).equals(await canvasPixels(page)), 'the printed picture is the picture\'s own pixels');
  // A sheet that holds twice the picture (A3 across) takes it at twice its size.
  const wide = join(scratch, `${engine}-a3.pdf`);
  writeFileSync(wide, await page.pdf({ format: 'A3', landscape: true }));
  assert.deepEqual(imagesIn(wide), [[641, 481, 48, 48]]);
  await page.close();
});
