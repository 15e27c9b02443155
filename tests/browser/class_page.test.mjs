// SPDX-License-Identifier: MIT
// The page of vyr-render --class, opened from the disk in a real browser as a teacher opens
// it: every card, text and link, and nothing from a listing run.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, symlinkSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch } from './driver.mjs';

const render = process.env.VYR_RENDER;
const screenshot = process.env.VYR_CLASS_SCREENSHOT;  // where to keep a picture of the page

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
                     ['ok', 'unreadable', 'error', 'ok', 'ok', 'ok', 'ok']);
    assert.equal(await cards.nth(2).locator('.error-line').textContent(), '  2行：命令の間違い');
    assert.equal(await cards.nth(2).locator('.listing .bad').textContent(), '  2 OOPS');
    assert.equal(await cards.nth(1).locator('.reason').textContent(), 'No such file or directory');
    assert.equal(await cards.nth(1).locator('img').count(), 0);

    // The listing with markup in it shows as text, line by line.
    assert.equal(await cards.nth(4).locator('.listing').textContent(),
                 "  1 REM <SCRIPT>DOCUMENT.TITLE='RAN'</SCRIPT>\n" +
                 '  2 REM </PRE><IMG SRC=X ONERROR=ALERT(1)><H1>X</H1>\n' +
                 '  3 CIRCLE 320 240 100 2\n' +
                 '  4 TEXT 10 100 1 <B>&AMP;\n');
    assert.equal(await page.locator('script, pre img, pre h1, body > h1 ~ h1').count(), 0);

    // Every picture loads from its link, and the link names the file that was written.
    const expected = [
      'learner1/house.png', 'learner2/house.png', 'learner10/a%231%20%2541.png', 'learner10/house.png',
      'learner10/%8Aw%90%B6.png', 'learner10/%E6%97%A5%E6%9C%AC%E8%AA%9E.png',
    ];
    const images = page.locator('article.card img');
    assert.equal(await images.count(), expected.length);
    for (let i = 0; i < expected.length; ++i) {
      const image = images.nth(i);
      await image.scrollIntoViewIfNeeded();
      await page.waitForFunction((img) => img.complete, await image.elementHandle());
      assert.equal(await image.getAttribute('src'), expected[i]);
      assert.equal(await image.evaluate((img) => img.closest('a').getAttribute('href')), expected[i]);
      assert.deepEqual(await image.evaluate((img) => [img.naturalWidth, img.naturalHeight]), [641, 481]);
      assert.equal(await image.evaluate((img) => getComputedStyle(img).imageRendering), 'pixelated');
      const href = await image.evaluate((img) => img.closest('a').href);
      assert.ok(existsSync(fileOfLink(href)), href);
    }
    // The code page 932 name reaches its file as the bytes it has.
    assert.ok(existsSync(Buffer.from(join(root, 'out/learner10/\x8a\x77\x90\xb6.png'), 'latin1')));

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
