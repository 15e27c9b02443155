// SPDX-License-Identifier: MIT
// The run told and watched on the browser page: 絵の説明, a line in words for each statement
// that drew, as the canvas's description and folded under the picture, and ゆっくり実行, the
// same run drawn a line at a time, which ends exactly as 描画実行 does and can be stopped half
// way. In the engine VYR_ENGINE names (chromium, firefox or webkit; chromium when unset), under
// the same test names in each.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { pathToFileURL, fileURLToPath } from 'node:url';
import { launch } from './driver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const examples = join(here, '..', '..', 'examples');
const pageDir = process.env.VYR_WEB_PAGE;
const pageUrl = pageDir && pathToFileURL(join(pageDir, 'index.html')).href;
const engine = process.env.VYR_ENGINE || 'chromium';
const shiftJis = new TextDecoder('shift_jis');

let browser;
before(async () => {
  assert.ok(pageDir, 'VYR_WEB_PAGE names the folder of the built page');
  browser = await launch({ engine });
});
after(async () => {
  await browser?.close();
});

async function openPage() {
  const page = await browser.newPage();
  await page.goto(pageUrl);
  await page.waitFor(() => document.body.dataset.ready === 'true');
  return page;
}
const value = (page, selector) => page.evaluate((selector) => document.querySelector(selector).value, selector);
const focus = (page, selector) => page.evaluate((selector) => document.querySelector(selector).focus(), selector);
const described = (page) => page.evaluate(() => document.getElementById('description').textContent);

// The samples' texts, as the list shows them after an open.
const samples = readdirSync(examples).filter((name) => name.endsWith('.vyr')).sort()
  .map((name) => ({ name, text: shiftJis.decode(readFileSync(join(examples, name))).replace(/\r\n/g, '\n') }));

// What a run left on the page: the picture's pixels, the list, the error and its mark.
async function outcome(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('Image1');
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let binary = '';
    for (let i = 0; i < rgba.length; i += 4) binary += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
    return {
      pixels: btoa(binary),
      listing: document.getElementById('Memo1').value,
      errors: document.getElementById('errors').textContent,
      errorsShown: !document.getElementById('FormE').hidden,
      marked: [...document.querySelectorAll('#backdrop > div')].findIndex((row) => row.className === 'marked'),
      description: document.getElementById('description').textContent,
    };
  });
}

// ゆっくり実行 at the speed of that name, waited for to its end.
async function slowRun(page, speed) {
  await choose(page, speed);
  await page.click('#Slow1');
  await page.waitFor(() => document.getElementById('Stop1').hidden && !document.getElementById('Memo1').readOnly);
}
const choose = (page, speed) => page.evaluate((speed) => {
  const select = document.getElementById('Speed');
  select.value = [...select.options].find((option) => option.text === speed).value;
}, speed);

// The words for each statement, first after the line number, and the colours by number as the
// help's table names them (PAINT24 gives its three levels, blue first, as the statement does).
const words = {
  LINE: '線 (x1, y1) から (x2, y2) まで 色',
  BOX: '四角 角 (x1, y1) と (x2, y2) 色',
  CIRCLE: '円 中心 (x, y) 半径 r 色',
  ARC: '円弧 中心 (x, y) 半径 r 始め 度から 終わり 度 色',
  PAINT: '塗りつぶし (x, y) 塗る色 境界 境界の色',
  PAINT24: '塗りつぶし (x, y) 青 b 緑 g 赤 r 境界 黒',
  TEXT: '文字 (x, y) 色 「文字」',
};
const colours = ['黒', '青', '赤', '紫', '緑', '空色', '黄', '白'];
const kindWords = new Set(Object.values(words).map((w) => w.split(' ')[0]));

test('each sample\'s picture is told a line for each statement that drew, folded under it', async () => {
  const page = await openPage();
  assert.deepEqual(await page.evaluate(() => {
    const details = document.getElementById('description').closest('details');
    return [document.getElementById('Image1').getAttribute('aria-describedby'), details.open, details.querySelector('summary').textContent];
  }), ['description', false, '絵の説明']);
  for (const { name, text } of samples) {
    await page.fill('#Memo1', text);
    await page.click('#N4');
    const told = (await described(page)).split('\n');
    // The statements that drew: up to END or the failing line.
    const listing = (await value(page, '#Memo1')).split('\n');
    const failing = /^\s*(\d+)行：/.exec(await page.evaluate(() => document.getElementById('errors').textContent));
    const end = failing ? Number(failing[1]) - 1 : listing.findIndex((line) => line.startsWith('END'));
    const drew = listing.slice(0, end < 0 ? listing.length : end).filter((line) => /^[A-Z0-9]+ /.test(line) && !line.startsWith('REM'));
    if (drew.length === 0) {
      assert.deepEqual(told, ['何も描かれていません'], name);
      continue;
    }
    assert.equal(told.length, drew.length, `${name}: ${told.join(' / ')}`);
    for (const line of told) {
      const [number, kind] = line.split(' ');
      assert.match(number, /^\d+行$/, `${name}: ${line}`);
      assert.ok(kindWords.has(kind), `${name}: ${line}`);
      // The line told is that statement's line of the listing.
      const statement = listing[parseInt(number, 10) - 1].split(' ')[0];
      assert.equal(words[statement]?.split(' ')[0], kind, `${name}: ${line}`);
    }
  }
  await page.close();
});

test('a sample told line by line, the colours by their names, and the words cleared with the picture', async () => {
  const page = await openPage();
  await page.fill('#Memo1', samples.find((s) => s.name === 'house.vyr').text);
  await page.click('#N4');
  assert.deepEqual((await described(page)).split('\n'), [
    '3行 四角 角 (20, 20) と (620, 460) 黒',
    '4行 塗りつぶし (30, 30) 青 255 緑 200 赤 150 境界 黒',
    '5行 四角 角 (200, 60) と (440, 260) 黒',
    '6行 塗りつぶし (320, 160) 黄 境界 黒',
    '7行 線 (200, 260) から (320, 360) まで 赤',
    '8行 線 (320, 360) から (440, 260) まで 赤',
    '9行 線 (440, 260) から (200, 260) まで 赤',
    '10行 塗りつぶし (320, 300) 赤 境界 赤',
    '11行 四角 角 (240, 140) と (300, 200) 青',
    '12行 四角 角 (340, 140) と (400, 200) 青',
    '13行 円弧 中心 (320, 60) 半径 40 0 度から 180 度 緑',
    '14行 円 中心 (540, 390) 半径 40 赤',
    '15行 塗りつぶし (540, 390) 黄 境界 赤',
    '16行 文字 (40, 440) 黒 「わたしの家」',
  ]);
  // The colours sample paints its boxes in the colours 0 to 6, in order.
  await page.fill('#Memo1', samples.find((s) => s.name === 'colors.vyr').text);
  await page.click('#N4');
  const painted = (await described(page)).split('\n').filter((line) => line.includes('塗りつぶし')).map((line) => line.split(' ')[4]);
  assert.deepEqual(painted, colours.slice(0, 7));

  // A run that ends before its first line leaves the picture, and so its words, as they were.
  const before = await described(page);
  await page.fill('#Memo1', 'END\nLINE 0 0 1 1 0\n');
  await page.click('#N4');
  assert.equal(await described(page), before);
  await page.click('#N6');
  assert.equal(await described(page), '何も描かれていません');
  await page.close();
});

test('ゆっくり実行 at its fastest ends as 描画実行 does: picture, listing, error, mark, words and undo step', async () => {
  const page = await openPage();
  const programs = [...samples, { name: 'typed', text: '  box 10 10 630 470 0\n\npaint 320 240 6 0\ntext 20 400 2 typed\ncircle 1 1 9 9\n' }];
  for (const { name, text } of programs) {
    await page.fill('#Memo1', text);
    await page.click('#N4');
    const expected = await outcome(page);
    await focus(page, '#Memo1');
    await page.press('Control+z');
    const undone = await value(page, '#Memo1');

    await page.click('#N6');
    await page.fill('#Memo1', text);
    await slowRun(page, 'はやい');
    const got = await outcome(page);
    assert.ok(got.pixels === expected.pixels, `${name}: the pictures differ`);
    assert.deepEqual({ ...got, pixels: null }, { ...expected, pixels: null }, name);
    await focus(page, '#Memo1');
    await page.press('Control+z');
    assert.equal(await value(page, '#Memo1'), undone, `${name}: one undo gives the text before the run`);
  }
  await page.close();
});

test('ゆっくり実行 stopped half way: the picture as far as drawn, the listing normalised, no error for lines not run', async () => {
  const page = await openPage();
  const program = ['rem rings', ...Array.from({ length: 80 }, (_, i) => `circle 320 240 ${4 + i * 3} ${i % 8}`), 'circle 1 1 999 0'];
  await page.fill('#Memo1', program.join('\n'));
  await choose(page, 'ゆっくり');
  await page.click('#Slow1');
  await page.waitFor(() => {
    const running = document.querySelector('#backdrop .running');
    return running && [...running.parentNode.children].indexOf(running) >= 2;
  });
  const during = await page.evaluate(() => {
    const rows = [...document.querySelectorAll('#backdrop > div')];
    const running = rows.findIndex((row) => row.classList.contains('running'));
    return {
      readOnly: document.getElementById('Memo1').readOnly,
      stop: !document.getElementById('Stop1').hidden,
      running: rows[running].textContent === document.getElementById('Memo1').value.split('\n')[running],
      colour: getComputedStyle(rows[running]).backgroundColor,
    };
  });
  assert.deepEqual(during, { readOnly: true, stop: true, running: true, colour: 'rgb(200, 220, 255)' });
  // An edit is not taken while the run goes on.
  const listing = await value(page, '#Memo1');
  await page.type('#Memo1', 'x');
  assert.equal(await value(page, '#Memo1'), listing);
  await page.click('#Stop1');

  const stopped = await outcome(page);
  assert.equal(stopped.listing, program.map((line) => line.toUpperCase()).join('\n'));
  assert.deepEqual([stopped.errors, stopped.errorsShown, stopped.marked], ['', false, -1]);
  assert.equal(await page.evaluate(() => [document.getElementById('Stop1').hidden, document.getElementById('Memo1').readOnly].join()), 'true,false');
  const told = stopped.description.split('\n');
  const last = parseInt(told[told.length - 1], 10);
  assert.ok(last >= 3 && last < program.length, `stopped after line ${last}`);
  assert.equal(told.length, last - 1);

  // The same lines run whole by 描画実行 draw the same picture.
  await page.fill('#Memo1', stopped.listing.split('\n').slice(0, last).join('\n'));
  await page.click('#N4');
  assert.ok((await outcome(page)).pixels === stopped.pixels, 'the picture is the one of the lines run');
  await page.close();
});
