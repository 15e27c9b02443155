// SPDX-License-Identifier: MIT
// The page of vyr-render --class, opened from the disk in a real browser as a teacher opens
// it: every card, text and link, and nothing from a listing run.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, symlinkSync, existsSync, rmSync } from 'node:fs';
import { inflateSync } from 'node:zlib';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch } from './driver.mjs';

const render = process.env.VYR_RENDER;
const sample = process.env.VYR_CLASS_PAGE_SAMPLE;  // makes a page whose cards have their own pictures
const screenshot = process.env.VYR_CLASS_SCREENSHOT;  // where to keep a picture of the page
const modelScreenshot = process.env.VYR_CLASS_MODEL_SCREENSHOT;  // and of a page with a model answer

// A small class: learners in sub-folders, a program with an error, an unreadable one, names in
// Japanese, in code page 932 bytes and with "#" and "%", and listings that hold markup.
function makeClass(root) {
  const put = (path, text) => {
    const file = Buffer.isBuffer(path) ? Buffer.concat([Buffer.from(root + '/'), path]) : join(root, path);
    mkdirSync(join(root, 'class', 'learner10'), { recursive: true });
    mkdirSync(join(root, 'class', 'learner2'), { recursive: true });
    mkdirSync(join(root, 'class', 'learner1'), { recursive: true });
    writeFileSync(file, text, 'latin1');
  };
  put('class/learner1/house.vyr', 'REM HOUSE\r\nBOX 100 50 300 200 0\r\nPAINT 200 100 2 0\r\nCIRCLE 500 380 50 6\r\nPAINT 500 380 6 6\r\nTEXT 20 460 0 MY HOUSE\r\nEND\r\n');
  put('class/learner2/house.vyr', 'line 0 0 640 480 1\r\noops\r\n');
  symlinkSync('nowhere.vyr', join(root, 'class/learner2/gone.vyr'));
  put('class/learner10/house.vyr',
      "REM <script>document.title='ran'</script>\r\nREM </pre><img src=x onerror=alert(1)><h1>X</h1>\r\n" +
      "circle 320 240 100 2\r\nTEXT 10 100 1 <b>&amp;\r\n");
  put('class/learner10/a#1 %41.vyr', 'BOX 10 10 630 470 4\r\nPAINT 320 240 5 4\r\n');
  put(Buffer.from('class/learner10/\x8a\x77\x90\xb6.vyr', 'latin1'), 'ARC 320 240 200 0 314 1\r\n');  // 学生
  writeFileSync(join(root, 'class/learner10/日本語.vyr'), 'CIRCLE 100 100 50 4\r\n');
}

// A card's listing row by row as a reader sees it, each line's number (empty beside a note of
// lines left out) before the line, from its two columns; columns of unequal rows fail.
async function rowsOf(listing) {
  const [numbers, lines] = await listing.evaluate((e) => [...e.querySelectorAll('pre')].map((pre) => pre.textContent));
  const split = (text) => text.replace(/\n$/, '').split('\n');
  assert.equal(split(numbers).length, split(lines).length, 'rows of numbers and of lines');
  return split(numbers).map((number, i) => `${number.padStart(3)} ${split(lines)[i]}`);
}

// The file a file: link names, as the bytes of its path: a name need not be UTF-8.
function fileOfLink(href) {
  const path = new URL(href).pathname;
  const bytes = [];
  for (let i = 0; i < path.length; ++i) {
    if (path[i] === '%') {
      bytes.push(parseInt(path.slice(i + 1, i + 3), 16));
      i += 2;
    } else {
      bytes.push(...Buffer.from(path[i]));
    }
  }
  return Buffer.from(bytes);
}

test('the class page shows every program, links every picture and runs nothing', async () => {
  assert.ok(render, 'VYR_RENDER names the vyr-render to test');
  const root = mkdtempSync(join(tmpdir(), 'vyr-class-page-'));
  const browser = await launch();
  try {
    makeClass(root);
    const run = spawnSync(render, ['--class', 'out', 'class/'], { cwd: root, encoding: 'utf8' });
    assert.equal(run.status, 2, run.stderr);  // the unreadable program

    const page = await browser.context.newPage();
    const seen = { errors: [], dialogs: [], console: [], requests: [] };
    page.on('pageerror', (e) => seen.errors.push(String(e)));
    page.on('dialog', async (d) => { seen.dialogs.push(d.message()); await d.dismiss(); });
    page.on('console', (m) => seen.console.push(m.text()));
    page.on('request', (r) => seen.requests.push(r.url()));
    const index = pathToFileURL(join(root, 'out', 'index.html')).href;
    await page.goto(index);

    assert.equal(await page.getAttribute('html', 'lang'), 'ja');
    assert.equal(await page.title(), 'クラスの絵');
    assert.equal((await page.textContent('.summary')).trim(),
                 'プログラム 7 本：実行 6 本（うちエラー 1 本）、読めない・保存できない 1 本');

    const cards = page.locator('article.card');
    const paths = await cards.locator('h2').allTextContents();
    assert.deepEqual(paths, [
      'class/learner1/house.vyr', 'class/learner2/gone.vyr', 'class/learner2/house.vyr',
      'class/learner10/a#1 %41.vyr', 'class/learner10/house.vyr', 'class/learner10/学生.vyr',
      'class/learner10/日本語.vyr',
    ]);
    assert.deepEqual(await cards.locator('.status .word').allTextContents(),
                     ['正常', '読めない', 'エラー', '正常', '正常', '正常', '正常']);
    assert.equal(await cards.nth(2).locator('.error-line').textContent(), '  2行：命令の間違い');
    assert.deepEqual(await cards.nth(2).locator('.listing .bad').allTextContents(), ['2', 'OOPS']);
    assert.equal(await cards.nth(1).locator('.reason').textContent(), 'ファイルがありません');
    assert.equal(await cards.nth(1).locator('img').count(), 0);

    // The listing with markup in it shows as text, line by line.
    assert.deepEqual(await rowsOf(cards.nth(4).locator('.listing')), [
      "  1 REM <SCRIPT>DOCUMENT.TITLE='RAN'</SCRIPT>",
      '  2 REM </PRE><IMG SRC=X ONERROR=ALERT(1)><H1>X</H1>',
      '  3 CIRCLE 320 240 100 2',
      '  4 TEXT 10 100 1 <B>&AMP;',
    ]);
    // A selection of the listing copies its lines without their numbers.
    assert.equal(await cards.nth(4).locator('.listing').evaluate((e) => {
      getSelection().selectAllChildren(e);
      return getSelection().toString();
    }), "REM <SCRIPT>DOCUMENT.TITLE='RAN'</SCRIPT>\nREM </PRE><IMG SRC=X ONERROR=ALERT(1)><H1>X</H1>\n" +
        'CIRCLE 320 240 100 2\nTEXT 10 100 1 <B>&AMP;');
    await page.evaluate(() => getSelection().removeAllRanges());
    // The page's one script is the overview's own: nothing of a listing became markup.
    assert.equal(await page.locator('script:not(section.overview > script), pre img, pre h1, body > h1 ~ h1').count(), 0);
    assert.ok(await page.locator('script').count() <= 1);

    // Every card shows its own reduced picture and links the whole one; each link names the
    // file that was written. Names are UTF-8 on the disk: a code page 932 name is decoded, and
    // a "%" of a name is written "%25".
    const expected = [
      'learner1/house', 'learner2/house', 'learner10/a%231%20%252541', 'learner10/house',
      'learner10/%E5%AD%A6%E7%94%9F', 'learner10/%E6%97%A5%E6%9C%AC%E8%AA%9E',
    ];
    const images = page.locator('article.card img');
    assert.equal(await images.count(), expected.length);
    for (let i = 0; i < expected.length; ++i) {
      const image = images.nth(i);
      await image.scrollIntoViewIfNeeded();
      await page.waitForFunction((img) => img.complete, await image.elementHandle());
      assert.equal(await image.getAttribute('src'), expected[i] + '.card.png');
      assert.equal(await image.evaluate((img) => img.closest('a').getAttribute('href')), expected[i] + '.png');
      assert.deepEqual(await image.evaluate((img) => [img.naturalWidth, img.naturalHeight]), [321, 241]);
      assert.equal(await image.evaluate((img) => getComputedStyle(img).imageRendering), 'pixelated');
      for (const link of [await image.evaluate((img) => img.src), await image.evaluate((img) => img.closest('a').href)]) {
        assert.ok(existsSync(fileOfLink(link)), link);
      }
    }
    assert.ok(existsSync(join(root, 'out/learner10/学生.png')));

    await page.evaluate(() => window.scrollTo(0, 0));
    if (screenshot) await page.screenshot({ path: screenshot, fullPage: true });

    assert.equal(await page.title(), 'クラスの絵');
    assert.deepEqual(seen.errors, []);
    assert.deepEqual(seen.dialogs, []);
    assert.deepEqual(seen.console, []);
    const outside = seen.requests.filter((u) => !u.startsWith(pathToFileURL(join(root, 'out')).href + '/'));
    assert.deepEqual(outside, []);
  } finally {
    await browser.close();
    rmSync(root, { recursive: true, force: true });
  }
});

test('a failing line far down a long listing is in view on its card, and the listing says what it leaves out', async () => {
  const root = mkdtempSync(join(tmpdir(), 'vyr-class-page-'));
  const browser = await launch();
  try {
    const numbered = (count, bad) =>
      Array.from({ length: count }, (_, i) => (i + 1 === bad ? 'oops' : `REM line ${i + 1}`)).join('\r\n') + '\r\n';
    mkdirSync(join(root, 'class', 'a'), { recursive: true });
    writeFileSync(join(root, 'class/a/long.vyr'), numbered(1000, 500));
    writeFileSync(join(root, 'class/a/middle.vyr'), numbered(60, 45));
    writeFileSync(join(root, 'class/a/short.vyr'), numbered(30, 3));
    // Japanese in code page 932, a line as long as a line may be and a tab, before the failing line:
    // each row of numbers still lies beside its line.
    const mixed = Array.from({ length: 40 }, (_, i) => `REM line ${i + 1}`);
    mixed[4] = 'REM \x93\xfa\x96\x7b\x8c\xea';  // 日本語
    mixed[7] = 'REM ' + 'W'.repeat(300);
    mixed[9] = 'REM a\tb';
    mixed[29] = 'oops';
    writeFileSync(join(root, 'class/a/mixed.vyr'), mixed.join('\r\n') + '\r\n', 'latin1');
    const run = spawnSync(render, ['--class', 'out', 'class/'], { cwd: root, encoding: 'utf8' });
    assert.equal(run.status, 1, run.stderr);
    const page = await browser.context.newPage();
    await page.goto(pathToFileURL(join(root, 'out', 'index.html')).href);

    const cases = [
      { path: 'class/a/long.vyr', bad: 500, shown: 300, gaps: ['… 281〜489 行目（209 行）は省略、全 1000 行 …',
                                                            '… 510〜1000 行目（491 行）は省略、全 1000 行 …'] },
      { path: 'class/a/middle.vyr', bad: 45, shown: 54, gaps: ['… 55〜60 行目（6 行）は省略、全 60 行 …'] },
      { path: 'class/a/short.vyr', bad: 3, shown: 30, gaps: [] },
      { path: 'class/a/mixed.vyr', bad: 30, shown: 39, gaps: ['… 40〜40 行目（1 行）は省略、全 40 行 …'] },
    ];
    for (const c of cases) {
      const card = page.locator('article.card', { has: page.locator('h2', { hasText: c.path }) });
      await card.scrollIntoViewIfNeeded();
      const rows = await rowsOf(card.locator('.listing'));
      assert.equal(rows.filter((row) => /^ *\d+ /.test(row)).length, c.shown, c.path);
      assert.deepEqual(rows.filter((row) => row.startsWith('    …')).map((row) => row.slice(4)), c.gaps, c.path);
      assert.ok(rows.includes(`${String(c.bad).padStart(3)} OOPS`), c.path);
      assert.deepEqual(await card.locator('.listing .gap').allTextContents(), c.gaps, c.path);
      assert.deepEqual(await card.locator('.listing .bad').allTextContents(), [String(c.bad), 'OOPS'], c.path);
      // Nothing scrolled the listing: the failing line is in its box as the page opened, and
      // its number beside it.
      const [box, number, line] = await Promise.all([card.locator('.listing').boundingBox(),
        card.locator('.listing pre.ln .bad').boundingBox(), card.locator('.listing pre:not(.ln) .bad').boundingBox()]);
      assert.ok(line.y >= box.y && line.y + line.height <= box.y + box.height, `${c.path}: ${JSON.stringify({ box, line })}`);
      assert.ok(Math.abs(number.y - line.y) < 0.5 && number.x + number.width <= line.x, `${c.path}: ${JSON.stringify({ number, line })}`);
      // Every row is one line high in both columns, so that each number lies beside its line.
      const heights = await card.locator('.listing pre').evaluateAll((pres) => pres.map((pre) => pre.getBoundingClientRect().height));
      assert.deepEqual(heights, [rows.length * 15, rows.length * 15], c.path);
    }
  } finally {
    await browser.close();
    rmSync(root, { recursive: true, force: true });
  }
});

// The pixels of a PNG that chromium makes (8 bits, RGB or RGBA, not interlaced).
function decodePng(png) {
  let at = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at), type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.equal(body[8], 8);
      channels = { 2: 3, 6: 4 }[body[9]];
      assert.ok(channels && body[12] === 0, 'an 8-bit RGB or RGBA PNG without interlacing');
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels, pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; ++x) {
      const value = raw[y * (stride + 1) + 1 + x];
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predicted = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      pixels[y * stride + x] = (value + predicted) & 0xff;
    }
  }
  const luminance = (x, y) => {
    const i = y * stride + x * channels;
    return (0.2126 * pixels[i] + 0.7152 * pixels[i + 1] + 0.0722 * pixels[i + 2]) / 255;
  };
  return { width, height, luminance };
}

test('every one-pixel line of a picture shows on its card at every layout width and pixel ratio', async () => {
  assert.ok(sample, 'VYR_CLASS_PAGE_SAMPLE names the page maker to test');
  const root = mkdtempSync(join(tmpdir(), 'vyr-class-lines-'));
  const browser = await launch();
  try {
    // 63 black lines on white, seven pixels apart, so that they meet every phase of a
    // reduction by two and of the browser's rows at a ratio of 1.5: across, and down. Places
    // are the picture's rows and columns; the program's y counts from the bottom.
    const places = Array.from({ length: 63 }, (_, i) => 3 + 7 * i);
    writeFileSync(join(root, 'rows.vyr'), places.map((row) => `LINE 40 ${480 - row} 600 ${480 - row} 0`).join('\r\n') + '\r\n');
    writeFileSync(join(root, 'columns.vyr'), places.map((x) => `LINE ${x + 100} 20 ${x + 100} 460 0`).join('\r\n') + '\r\n');
    // Against a model that draws nothing, each diff picture shows the same lines, in the
    // colour of what only the learner drew, and follows the same rule.
    writeFileSync(join(root, 'blank.vyr'), 'END\r\n');
    const made = spawnSync(sample, ['--model', join(root, 'blank.vyr'), root, join(root, 'rows.vyr'), join(root, 'columns.vyr')],
      { encoding: 'utf8' });
    assert.equal(made.status, 0, made.stderr);

    const page = await browser.context.newPage();
    const cdp = await browser.context.newCDPSession(page);
    await page.goto(pathToFileURL(join(root, 'index.html')).href);
    const missed = [];
    for (const ratio of [1, 1.5, 2]) {
      for (const width of [340, 341, 500, 733, 1000, 1400]) {
        await cdp.send('Emulation.setDeviceMetricsOverride', { width, height: 800, deviceScaleFactor: ratio, mobile: false });
        for (const [picture, across, card] of [['rows', true, '-card'], ['columns', false, '-card'],
          ['rows.diff', true, '.diff-card'], ['columns.diff', false, '.diff-card']]) {
          const name = picture.split('.')[0];
          const img = page.locator(`img[src="${name}${card}.png"]`);
          await img.scrollIntoViewIfNeeded();
          await page.waitForFunction((e) => e.complete && e.naturalWidth > 0, await img.elementHandle());
          assert.equal(await img.evaluate((e) => e.closest('a').getAttribute('href')), `${picture}.png`);
          // The picture's content box, in CSS pixels of the viewport.
          const box = await img.evaluate((e) => {
            const r = e.getBoundingClientRect();
            return { x: r.left + e.clientLeft, y: r.top + e.clientTop, w: e.clientWidth, h: e.clientHeight };
          });
          const shot = decodePng(Buffer.from((await cdp.send('Page.captureScreenshot', { format: 'png' })).data, 'base64'));
          const scale = ratio;
          assert.ok(Math.abs(shot.width - width * ratio) <= 1, `${shot.width} pixels for ${width} at ${ratio}`);
          const darkest = (x0, x1, y0, y1) => {
            let least = 1;
            for (let y = Math.max(0, Math.floor(y0 * scale)); y < Math.min(shot.height, Math.ceil(y1 * scale)); ++y) {
              for (let x = Math.max(0, Math.floor(x0 * scale)); x < Math.min(shot.width, Math.ceil(x1 * scale)); ++x) {
                least = Math.min(least, shot.luminance(x, y));
              }
            }
            return least;
          };
          // Each line, at ten places along it: dark pixels within 2 CSS px of where it lies.
          const toX = (col) => box.x + ((col + 0.5) * box.w) / 641, toY = (row) => box.y + ((row + 0.5) * box.h) / 481;
          for (const place of places) {
            for (let k = 0; k < 10; ++k) {
              const along = across ? 60 + 52 * k : 40 + 42 * k;
              const [x, y] = across ? [toX(along), toY(place)] : [toX(place + 100), toY(along)];
              const dark = across ? darkest(x - 0.5, x + 0.5, y - 2, y + 2) : darkest(x - 2, x + 2, y - 0.5, y + 0.5);
              if (dark >= 0.5) missed.push(`${picture} ${place} at ${along}, width ${width}, ratio ${ratio}`);
            }
            // And the picture is not dark all over: the middle between two lines is light.
            const [x, y] = across ? [toX(300), toY(place + 3.5)] : [toX(place + 103.5), toY(240)];
            if (darkest(x, x + 0.1, y, y + 0.1) < 0.5) missed.push(`${picture} dark between ${place} and the next, width ${width}, ratio ${ratio}`);
          }
        }
      }
    }
    assert.deepEqual(missed, []);
  } finally {
    await browser.close();
    rmSync(root, { recursive: true, force: true });
  }
});

// A class graded against a model answer, made by the sample maker from the page's own parts:
// an exact copy, a copy with other REM lines, one pixel off, a shifted house, an error half
// way, an empty one, and two learners with the same picture and different listings.
function makeGradedClass(root, extra = []) {
  const house = ['BOX 200 100 440 260 0', 'LINE 200 260 320 360 0', 'LINE 320 360 440 260 0', 'BOX 290 100 350 180 1'];
  const programs = {
    'model.vyr': ['REM HOUSE', ...house, 'END'],
    'exact.vyr': ['REM HOUSE', ...house, 'END'],
    'rem.vyr': ['REM MY HOUSE', ...house, 'REM DONE', 'END'],
    'pixel.vyr': [...house, 'LINE 10 10 11 10 0'],
    'shifted.vyr': ['BOX 220 100 460 260 0', 'LINE 220 260 340 360 0', 'LINE 340 360 460 260 0', 'BOX 310 100 370 180 1'],
    'error.vyr': [house[0], house[1], 'oops', house[2]],
    'empty.vyr': ['REM NOTHING YET', 'END'],
    'twin1.vyr': ['CIRCLE 320 240 100 4'],
    'twin2.vyr': ['CIRCLE 320 240 100 4', 'CIRCLE 320 240 100 4'],
  };
  mkdirSync(root, { recursive: true });
  for (const [name, lines] of Object.entries(programs)) writeFileSync(join(root, name), lines.join('\r\n') + '\r\n');
  const learners = Object.keys(programs).slice(1);
  mkdirSync(join(root, 'out'));
  const made = spawnSync(sample, ['--model', 'model.vyr', ...extra, 'out', ...learners], { cwd: root, encoding: 'utf8' });
  assert.equal(made.status, 0, made.stderr);
  return { index: pathToFileURL(join(root, 'out', 'index.html')).href, learners };
}

// What a PDF that chromium prints holds: its sheets in order, each with its size and its links
// (a picture's file, or a place in the page), the sheet each anchor of the page is on, and
// the number of pictures drawn.
function readPdf(pdf) {
  const text = pdf.toString('latin1');
  const objects = new Map();
  for (const m of text.matchAll(/(\d+) 0 obj\s*([\s\S]*?)endobj/g)) objects.set(Number(m[1]), m[2]);
  const refs = (list) => Array.from(list.matchAll(/(\d+) 0 R/g), (m) => Number(m[1]));
  const [root] = [...objects].find(([, o]) => /\/Type \/Pages\b/.test(o) && !/\/Parent/.test(o));
  const sheets = [];
  const walk = (n) => {
    const o = objects.get(n);
    if (/\/Type \/Pages\b/.test(o)) {
      for (const kid of refs(o.match(/\/Kids \[([^\]]*)\]/)[1])) walk(kid);
      return;
    }
    const [, , , width, height] = o.match(/\/MediaBox \[([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+)\]/).map(Number);
    const annots = o.match(/\/Annots \[([^\]]*)\]/);
    const links = (annots ? refs(annots[1]) : []).map((a) => {
      const annot = objects.get(a);
      const [x0, y0, x1, y1] = annot.match(/\/Rect \[([^\]]*)\]/)[1].trim().split(/\s+/).map(Number);
      const uri = annot.match(/\/URI \(([^)]*)\)/)?.[1];
      const dest = annot.match(/\/Dest \/([^\s>\/]+)/)?.[1];
      return { uri, dest, x0, y0, x1, y1 };
    });
    sheets.push({ id: n, width, height, links });
  };
  walk(root);
  const sheetOf = new Map(sheets.map((s, i) => [s.id, i]));
  const anchors = new Map();
  for (const m of text.matchAll(/\/([\w-]+) \[(\d+) 0 R \/XYZ/g)) anchors.set(m[1], sheetOf.get(Number(m[2])));
  const pictures = (text.match(/\/Subtype \/Image\b/g) ?? []).length;
  return { sheets, anchors, pictures };
}

// The sheet of each picture's link, once it is known that no picture is split: each link on
// one sheet only, inside it, and as tall as the picture it holds (with its border), in points.
function picturesOnSheets(pdf) {
  const placed = new Map();
  pdf.sheets.forEach((sheet, i) => {
    for (const link of sheet.links) {
      if (!link.uri?.endsWith('.png')) continue;
      const name = link.uri.slice(link.uri.lastIndexOf('/') + 1);
      assert.ok(!placed.has(name) || placed.get(name) === i, `${name} on sheets ${placed.get(name)} and ${i}`);
      placed.set(name, i);
      assert.ok(link.y0 >= 0 && link.y1 <= sheet.height && link.x0 >= 0 && link.x1 <= sheet.width, `${name} inside its sheet`);
      const tall = name === 'model.png' ? 483 : 243;
      assert.ok(Math.abs((link.y1 - link.y0) - tall * 0.75) < 0.5, `${name} whole: ${link.y1 - link.y0} points`);
    }
  });
  return placed;
}

test('the overview lists every card, links to it, sorts by each column and filters by status, and reads without its script', async () => {
  assert.ok(sample, 'VYR_CLASS_PAGE_SAMPLE names the page maker to test');
  const root = mkdtempSync(join(tmpdir(), 'vyr-class-overview-'));
  const browser = await launch();
  try {
    const { index, learners } = makeGradedClass(root);
    const page = await browser.context.newPage();
    const seen = [];
    page.on('console', (m) => seen.push(m.text()));
    page.on('pageerror', (e) => seen.push(String(e)));
    await page.goto(index);

    const rows = page.locator('#overview tbody tr');
    const visibleNames = async () => (await rows.evaluateAll((trs) => trs.filter((tr) => !tr.hidden).map((tr) => tr.cells[0].textContent)));
    assert.deepEqual(await visibleNames(), learners);
    // The script ran: the policy allowed it by its digest, and it complained of nothing.
    assert.equal(await page.locator('#overview th button').count(), 5);
    assert.equal(await page.isVisible('#overview-filter'), true);

    const cells = await rows.evaluateAll((trs) => trs.map((tr) => Array.from(tr.cells, (td) => td.textContent)));
    const pixels = (cell) => (cell === '' ? null : Number(cell.split(' ')[0]));
    assert.deepEqual(cells.map((c) => c[3]), ['0 一致', '0 一致', '1 不一致', cells[3][3], cells[4][3], cells[5][3], cells[6][3], cells[6][3]]);
    assert.deepEqual(cells.map((c) => c[4]), ['', '', '', '', '', '', '同じ絵 1', '同じ絵 1']);
    assert.deepEqual(cells.map((c) => c[1]), ['正常', '正常', '正常', '正常', 'エラー', '白紙', '正常', '正常']);
    assert.deepEqual(cells.map((c) => c[2]), ['', '', '', '', '3', '', '', '']);

    // Each way of sorting, against the same order made here from the cells; equal rows keep
    // the run's order. A second press of the same heading turns the order round.
    const byNumber = (column, sign) => cells.map((c, i) => [c, i]).sort(([a, i], [b, j]) => {
      const x = column === 3 ? pixels(a[3]) : Number(a[column] || NaN), y = column === 3 ? pixels(b[3]) : Number(b[column] || NaN);
      if (Number.isNaN(x) || Number.isNaN(y)) return Number.isNaN(x) - Number.isNaN(y) || i - j;
      return sign * Math.sign(x - y) || i - j;
    }).map(([c]) => c[0]);
    const cases = [
      { column: '手本と違う画素', clicks: 1, order: byNumber(3, 1), sort: 'ascending' },
      { column: '手本と違う画素', clicks: 1, order: byNumber(3, -1), sort: 'descending' },
      { column: 'エラーの行', clicks: 1, order: byNumber(2, 1), sort: 'ascending' },
      { column: '名前', clicks: 2, order: [...learners].sort((a, b) => b.localeCompare(a, 'ja', { numeric: true })), sort: 'descending' },
      { column: '同じもの', clicks: 1, order: [learners[6], learners[7], ...learners.slice(0, 6)], sort: 'ascending' },
    ];
    for (const c of cases) {
      for (let k = 0; k < c.clicks; ++k) await page.click(`#overview th button:text-is("${c.column}")`);
      assert.deepEqual(await visibleNames(), c.order, `${c.column}, ${c.sort}`);
      assert.equal(await page.locator(`#overview th[aria-sort="${c.sort}"]`).textContent(), c.column);
      assert.equal(await page.locator('#overview th[aria-sort]').count(), 1);
    }
    assert.deepEqual(byNumber(3, 1).slice(0, 3), learners.slice(0, 3));

    for (const [status, names] of [['error', [learners[4]]], ['empty', [learners[5]]], ['', null]]) {
      await page.selectOption('#overview-filter select', status);
      if (names) assert.deepEqual(await visibleNames(), names, status);
      else assert.equal((await visibleNames()).length, learners.length);
    }

    // A row's name leads to its card.
    await page.click(`#overview a:text-is("${learners[4]}")`);
    assert.equal(await page.evaluate(() => location.hash), '#c4');
    assert.equal(await page.locator('#c4 h2').textContent(), learners[4]);
    assert.equal(await page.locator('#c4 .compare').textContent(), `不一致 手本と違う画素 ${pixels(cells[4][3])}`);
    assert.equal(await page.locator('#c4 .compare').evaluate((e) => getComputedStyle(e, '::after').content), '"（0 画素まで一致）"');
    assert.equal(await page.locator('#c6 .group').textContent(), '同じ絵 1');
    assert.match(await page.locator('.groups').textContent(), /同じ絵 1: twin1\.vyr, twin2\.vyr/);
    assert.deepEqual(seen, []);
    if (modelScreenshot) {
      // As it opens, down to the second row of cards, where the diff pictures differ most.
      await page.goto(index);
      await page.locator('#c5 .diff img').scrollIntoViewIfNeeded();
      await page.waitForFunction(() => Array.from(document.images).every((img) => img.complete));
      await page.evaluate(() => window.scrollTo(0, 0));
      const bottom = await page.locator('#c5 .diff').evaluate((e) => e.getBoundingClientRect().bottom + 12);
      await page.screenshot({ path: modelScreenshot, fullPage: true, clip: { x: 0, y: 0, width: 1280, height: Math.ceil(bottom) } });
    }

    // Without scripts the table is all there, in the run's order, and nothing is offered that
    // would not work.
    const still = await browser.context.newPage();
    const cdp = await browser.context.newCDPSession(still);
    await cdp.send('Emulation.setScriptExecutionDisabled', { value: true });
    await still.goto(index);
    assert.deepEqual(await still.locator('#overview tbody tr td:first-child').allTextContents(), learners);
    assert.equal(await still.locator('#overview tbody tr:visible').count(), learners.length);
    assert.equal(await still.locator('#overview th button').count(), 0);
    assert.equal(await still.isVisible('#overview-filter'), false);
    assert.equal(await still.isVisible('#one-per-page'), true);
  } finally {
    await browser.close();
    rmSync(root, { recursive: true, force: true });
  }
});

test('printed, the overview comes first and no card is split from its picture; one per page gives each learner a sheet', async () => {
  assert.ok(sample, 'VYR_CLASS_PAGE_SAMPLE names the page maker to test');
  const root = mkdtempSync(join(tmpdir(), 'vyr-class-print-'));
  const browser = await launch();
  try {
    const { index, learners } = makeGradedClass(root);
    const page = await browser.context.newPage();
    await page.goto(index);
    const print = async () => readPdf(await page.pdf({ preferCSSPageSize: true, printBackground: true }));

    const all = await print();
    const cardSheets = learners.map((_, k) => all.anchors.get(`c${k}`));
    const placed = picturesOnSheets(all);
    assert.equal(placed.size, 1 + 2 * learners.length);
    assert.equal(all.pictures, 1 + 2 * learners.length, 'every picture was drawn');
    learners.forEach((path, k) => {
      const name = path.slice(path.lastIndexOf('/') + 1, -4);
      // The card's heading is on the sheet of its pictures.
      assert.equal(placed.get(`${name}.png`), cardSheets[k], name);
      assert.equal(placed.get(`${name}.diff.png`), cardSheets[k], name);
    });
    const overviewSheets = all.sheets.flatMap((s, i) => (s.links.some((l) => /^c\d+$/.test(l.dest ?? '')) ? [i] : []));
    assert.ok(overviewSheets.length > 0 && Math.max(...overviewSheets) <= cardSheets[0], JSON.stringify({ overviewSheets, cardSheets }));
    assert.ok(all.sheets.length > 1 && all.sheets.length < cardSheets[0] + learners.length, `${all.sheets.length} sheets`);
    assert.ok(all.sheets.every((s) => Math.abs(s.width - 595) < 1 && Math.abs(s.height - 842) < 1), 'A4');

    // The switch, or the page made with it on: a sheet of its own for each learner, right
    // after the overview, and no group marks on them.
    for (const how of ['switch', 'option']) {
      if (how === 'switch') {
        await page.check('#one-per-page');
      } else {
        const made = makeGradedClass(join(root, 'sheets'), ['--one-per-page']);
        await page.goto(made.index);
        assert.equal(await page.isChecked('#one-per-page'), true);
      }
      const one = await print();
      picturesOnSheets(one);
      const first = one.anchors.get('c0');
      learners.forEach((_, k) => assert.equal(one.anchors.get(`c${k}`), first + k, `${how}: learner ${k}`));
      assert.equal(one.sheets.length, first + learners.length, how);
      assert.ok(one.sheets.slice(first).every((s) => !s.links.some((l) => l.dest === 'groups-title')), how);
      assert.ok(one.sheets.slice(first).every((s) => s.links.filter((l) => l.uri?.endsWith('.png')).length === 2), how);
    }
  } finally {
    await browser.close();
    rmSync(root, { recursive: true, force: true });
  }
});
