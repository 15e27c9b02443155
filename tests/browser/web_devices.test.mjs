// SPDX-License-Identifier: MIT
// The browser page on tablets, phones and touch screens, and editing in it as a learner
// expects: after a run the picture, the error line and the caret's line are in view at every
// screen size with the picture crisp, fingers can hit every control, a run is one undo step,
// a character the code page lacks becomes one "?" and is named, the list has line numbers and
// the 行番号 box goes to a line, and Ctrl+Enter runs. In the engine VYR_ENGINE names (chromium,
// firefox or webkit; chromium when unset), under the same test names in each; a step the engine
// cannot take (a screen it cannot make, a finger for a pointer) is named in the test's output.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch } from './driver.mjs';
import { servePage } from './page_server.mjs';

const pageDir = process.env.VYR_WEB_PAGE;
const pageUrl = pageDir && pathToFileURL(join(pageDir, 'index.html')).href;
const engine = process.env.VYR_ENGINE || 'chromium';
// WebKitGTK under Xvfb has a mouse and no way to pretend otherwise, and WebKitWebDriver keeps
// the device pixel ratio the X server gives.
const canTouch = engine !== 'webkit';
const canScale = engine !== 'webkit';

let browser;  // a mouse for a pointer
let fingers;  // a finger, where the engine can make one
before(async () => {
  assert.ok(pageDir, 'VYR_WEB_PAGE names the folder of the built page');
  browser = await launch({ engine });
  if (canTouch) fingers = await launch({ engine, coarse: true });
});
after(async () => {
  await browser?.close();
  await fingers?.close();
});

async function openPage(options = {}, from = browser) {
  const page = await from.newPage(options);
  await page.goto(pageUrl);
  await page.waitFor(() => document.body.dataset.ready === 'true');
  return page;
}
const value = (page, selector) => page.evaluate((selector) => document.querySelector(selector).value, selector);
const text = (page, selector) => page.evaluate((selector) => document.querySelector(selector).textContent, selector);
const focus = (page, selector) => page.evaluate((selector) => document.querySelector(selector).focus(), selector);
const caretAt = (page, at) => page.evaluate((at) => {
  const memo = document.getElementById('Memo1');
  memo.focus();
  memo.setSelectionRange(at ?? memo.value.length, at ?? memo.value.length);
}, at);

// The page on a device's screen: its size in CSS pixels, its pixels to a CSS pixel and whether
// its pointer is a finger, as far as the engine can make them; null, with what it cannot do
// said in the test's output, where it cannot make the screen at all.
async function onScreen(t, { name, width, height, scale, coarse }) {
  const lacking = [];
  if (coarse && !canTouch) lacking.push('a finger for a pointer (a mouse instead)');
  if (scale !== 1 && !canScale) lacking.push(`${scale} device pixels to a CSS pixel (1 instead)`);
  const asked = { width, height, scale: canScale ? scale : 1, coarse: coarse && canTouch };
  let page;
  try {
    page = await openPage({ viewport: { width, height }, deviceScaleFactor: asked.scale }, asked.coarse ? fingers : browser);
  } catch (e) {
    if (e.code !== 'ERR_VIEWPORT_TOO_SMALL') throw e;
    t.diagnostic(`${engine} cannot show ${name} (${width} × ${height}): ${e.message}`);
    return null;
  }
  if (lacking.length > 0) t.diagnostic(`${engine} shows ${name} without ${lacking.join(' and ')}`);
  assert.deepEqual(await page.evaluate(() => [innerWidth, innerHeight, devicePixelRatio, matchMedia('(pointer: coarse)').matches]),
    [asked.width, asked.height, asked.scale, asked.coarse], name);
  return { page, ...asked };
}

const devices = [
  { name: 'a tablet across', width: 1024, height: 768, scale: 2, coarse: true },
  { name: 'a wider tablet across', width: 1080, height: 810, scale: 2, coarse: true },
  { name: 'a tablet upright', width: 768, height: 1024, scale: 2, coarse: true },
  { name: 'a wider tablet upright', width: 810, height: 1080, scale: 1, coarse: true },
  { name: 'a laptop', width: 1366, height: 680, scale: 1, coarse: false },
  { name: 'a laptop with a touch screen', width: 1366, height: 680, scale: 1, coarse: true },
  { name: 'a phone', width: 390, height: 844, scale: 3, coarse: true },
  { name: 'a phone-sized window', width: 390, height: 844, scale: 1, coarse: false },
];

// Forty lines to scroll the list, one-pixel black lines across and down at odd and even
// places, and a failing last line with the caret after it.
const horizontal = [101, 300];
const vertical = [301, 500];
const program = [
  ...Array.from({ length: 40 }, (_, i) => `REM ${i + 1}`),
  ...horizontal.map((y) => `LINE 0 ${y} 640 ${y} 0`),
  ...vertical.map((x) => `LINE ${x} 0 ${x} 480 0`),
  'BOX 1 2',
].join('\n');

test('after a run the picture, the error line and the caret\'s line are in view, and the picture is crisp', async (t) => {
  for (const device of devices) {
    const screen = await onScreen(t, device);
    if (!screen) continue;
    const { page } = screen;
    await page.fill('#Memo1', program);
    await caretAt(page);
    await page.click('#N4');
    const seen = await page.evaluate(() => {
      const box = (e) => e.getBoundingClientRect();
      const inView = (r) => r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight;
      const memo = document.getElementById('Memo1');
      const line = memo.value.slice(0, memo.selectionStart).split('\n').length;
      const row = box(document.getElementById('lines').children[line - 1]);
      const list = box(memo);
      return {
        scrolled: [scrollX, scrollY],
        picture: inView(box(document.getElementById('Image1'))),
        error: inView(box(document.getElementById('errors'))) && document.getElementById('errors').textContent.startsWith(' 45行：'),
        caretLine: row.top >= list.top && row.bottom <= list.bottom && row.bottom <= innerHeight,
        canvas: (({ left, top, width }) => ({ left, top, width }))(box(document.getElementById('Image1'))),
      };
    });
    assert.deepEqual([seen.scrolled, seen.picture, seen.error, seen.caretLine], [[0, 0], true, true, true],
      `${device.name}: ${JSON.stringify(seen)}`);

    // Each one-pixel line shows dark within 2 CSS px of its place; away from the lines is white.
    const shown = (seen.canvas.width - 2) / 641;
    // The program's y counts up from the picture's bottom row.
    const at = (x, y) => [seen.canvas.left + 1 + (x + 0.5) * shown, seen.canvas.top + 1 + (480 - y + 0.5) * shown];
    const probes = [
      ...horizontal.flatMap((y) => [17, 160, 333, 480, 622].map((x) => at(x, y))),
      ...vertical.flatMap((x) => [13, 150, 257, 402, 466].map((y) => at(x, y))),
    ];
    const blank = [at(200, 200), at(420, 50), at(600, 400)];
    // The canvas reaches the screen at the engine's next rendering, which a screenshot need not
    // wait for: two frames are let pass (or a second, where the engine gives a hidden window none).
    await page.evaluate(() => Promise.race([new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))),
      new Promise((resolve) => setTimeout(resolve, 1000))]));
    const png = await page.screenshot();
    // The screenshot is of the device's pixels: its width says how many to a CSS pixel.
    const scale = png.readUInt32BE(16) / device.width;
    assert.equal(scale, screen.scale, `${device.name}: the screenshot's pixels`);
    const dark = await page.evaluate(async ([png, probes, blank, scale]) => {
      const image = new Image();
      image.src = 'data:image/png;base64,' + png;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      const darkNear = ([x, y]) => {
        const reach = 2 * scale;
        const data = context.getImageData(Math.round(x * scale - reach), Math.round(y * scale - reach), 2 * reach + 1, 2 * reach + 1).data;
        for (let i = 0; i < data.length; i += 4) {
          if ((0.2126 * data[i] + 0.7152 * data[i + 1] + 0.0722 * data[i + 2]) / 255 < 0.5) return true;
        }
        return false;
      };
      return [probes.map(darkNear), blank.map(darkNear)];
    }, [png.toString('base64'), probes, blank, scale]);
    assert.deepEqual(dark, [probes.map(() => true), blank.map(() => false)], `${device.name}: where the lines show dark`);

    // A reduced picture is seen at its own size with a tap, and goes back with another.
    if (shown < 1) {
      const width = () => page.evaluate(() => document.getElementById('Image1').getBoundingClientRect().width);
      await page.click('#picture');
      assert.equal(await width(), 643, device.name);
      await page.click('#picture');
      assert.equal(await width(), seen.canvas.width, device.name);
    }
    await page.close();
  }
});

test('with a finger for a pointer every control is at least 44 px square with room between', async (t) => {
  if (!canTouch) {
    t.diagnostic(`${engine} cannot make a finger the pointer: the sizes for fingers are not seen here`);
    t.skip(`${engine} has no coarse pointer`);
    return;
  }
  for (const device of devices.filter((d) => d.coarse)) {
    const screen = await onScreen(t, device);
    if (!screen) continue;
    const { page } = screen;
    await page.fill('#Memo1', 'BOX 1 2\n');
    await page.click('#N4');
    const controls = await page.evaluate(() => [...document.querySelectorAll('button, a, input, textarea, [role="button"]')]
      .filter((e) => e.getClientRects().length > 0)
      .map((e) => ({ id: e.id, ...(({ left, top, right, bottom }) => ({ left, top, right, bottom }))(e.getBoundingClientRect()) })));
    assert.ok(controls.length >= 11, `${device.name}: ${controls.map((c) => c.id)}`);
    // Firefox lays out in sixtieths of a pixel, whose sums come back a little off as CSS pixels:
    // lengths are taken to that precision.
    const length = (px) => Math.round(px * 60) / 60;
    for (const c of controls) {
      assert.ok(length(c.right - c.left) >= 44 && length(c.bottom - c.top) >= 44,
        `${device.name}: ${c.id} is ${c.right - c.left} × ${c.bottom - c.top}`);
    }
    for (const a of controls) {
      for (const b of controls) {
        if (a === b) continue;
        const apart = Math.max(b.left - a.right, a.left - b.right, b.top - a.bottom, a.top - b.bottom);
        assert.ok(length(apart) >= 8, `${device.name}: ${a.id} and ${b.id} are ${apart} px apart`);
      }
    }
    await page.close();
  }
});

test('a run is one undo step after the edits before it, and redo brings it back', async () => {
  const page = await openPage();
  await page.click('#Memo1');
  await page.press('Control+a');
  await page.press('Delete');
  await page.type('#Memo1', 'line 0 0 10 10 1');
  await page.press('Home');
  await page.type('#Memo1', '  ');
  const typed = await value(page, '#Memo1');
  assert.equal(typed, '  line 0 0 10 10 1');
  await page.press('Control+Enter');
  const normalised = await value(page, '#Memo1');
  assert.equal(normalised, 'LINE 0 0 10 10 1');
  await page.press('Control+z');
  assert.equal(await value(page, '#Memo1'), typed, 'the first undo gives the text before the run');
  await page.press('Control+z');
  const earlier = await value(page, '#Memo1');
  assert.ok(earlier !== typed && typed.endsWith(earlier), `further undo takes back the typing: ${JSON.stringify(earlier)}`);
  await page.press('Control+Shift+z');
  assert.equal(await value(page, '#Memo1'), typed);
  await page.press('Control+Shift+z');
  assert.equal(await value(page, '#Memo1'), normalised, 'redo gives the run\'s listing again');

  // The same from the button, with the focus left on it for the next Enter.
  await page.fill('#Memo1', 'circle 320 240 10 2');
  await focus(page, '#N4');
  await page.press('Enter');
  assert.equal(await value(page, '#Memo1'), 'CIRCLE 320 240 10 2');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'N4');
  await page.click('#Memo1');
  await page.press('Control+z');
  assert.equal(await value(page, '#Memo1'), 'circle 320 240 10 2');
  await page.close();
});

test('a run that changes lines inside the listing is one undo step too', async () => {
  const page = await openPage();
  const cases = [
    ['REM A\nline 0 0 1 1 1\nREM B\n', 'REM A\nLINE 0 0 1 1 1\nREM B\n'],
    ['REM A\n  line 0 0 1 1 1\nREM B\n  box 1 1 2 2 1\nREM C\n', 'REM A\nLINE 0 0 1 1 1\nREM B\nBOX 1 1 2 2 1\nREM C\n'],
    ['circle 320 240 10 2\n', 'CIRCLE 320 240 10 2\n'],
  ];
  for (const [typed, normalised] of cases) {
    await page.fill('#Memo1', typed);
    await page.click('#N4');
    assert.equal(await value(page, '#Memo1'), normalised);
    await focus(page, '#Memo1');
    await page.press('Control+z');
    assert.equal(await value(page, '#Memo1'), typed, JSON.stringify(typed));
    await page.press('Control+Shift+z');
    assert.equal(await value(page, '#Memo1'), normalised, JSON.stringify(typed));
  }
  await page.close();
});

test('Ctrl+Enter and ⌘+Enter run as 描画実行 does, from the list or anywhere', async () => {
  const page = await openPage();
  for (const [keys, from] of [['Control+Enter', '#Memo1'], ['Meta+Enter', '#Memo1'], ['Control+Enter', '#Mmln'], ['Meta+Enter', '#PNG']]) {
    await page.fill('#Memo1', 'box 10 10 20 20 1\nBOX 1\n');
    await focus(page, from);
    await page.press(keys);
    assert.deepEqual(await page.evaluate(() => [document.getElementById('Memo1').value, document.getElementById('FormE').hidden]),
      ['BOX 10 10 20 20 1\nBOX 1\n', false], `${keys} in ${from}`);
    await page.click('#Button1');
  }
  await page.close();
});

test('a character the code page lacks becomes one "?" and the page names it', async () => {
  const page = await openPage();
  // Typed whole, and in two halves as some engines' keys put such a character in.
  const cases = [
    { put: ['😀'], text: 'REM ?_', notice: '「😀」はこのプログラムでは使えないので「?」にしました' },
    { put: ['\uD842', '\uDFB7'], text: 'REM ?_', notice: '「𠮷」はこのプログラムでは使えないので「?」にしました' },
    { put: ['\uD83D', '\uDE00', 'x'], text: 'REM ?x_', notice: '「😀」はこのプログラムでは使えないので「?」にしました' },
    { put: ['é𠮷日'], text: 'REM ??日_', notice: '「é」「𠮷」はこのプログラムでは使えないので「?」にしました' },
  ];
  for (const { put, text: listed, notice } of cases) {
    await page.fill('#Memo1', 'REM _');
    await page.click('#N4');
    assert.equal(await text(page, '#notice'), '', 'a run clears the notice');
    await caretAt(page, 4);
    // Each part as an engine's typing puts it in; given as its codes, since a half alone
    // would not survive the way to the page as text.
    for (const part of put) {
      await page.evaluate((codes) => document.execCommand('insertText', false, String.fromCharCode(...codes)),
        Array.from({ length: part.length }, (_, i) => part.charCodeAt(i)));
    }
    assert.deepEqual([await value(page, '#Memo1'), await text(page, '#notice')], [listed, notice], JSON.stringify(put));
    assert.equal(await page.evaluate(() => document.getElementById('Memo1').selectionStart), listed.length - 1,
      'the caret after what was put in');
  }
  await page.fill('#Memo1', '');
  await page.type('#Memo1', 'REM 😀𠮷');
  assert.equal(await value(page, '#Memo1'), 'REM ??');
  const line = await page.evaluate(() => [getComputedStyle(document.getElementById('notice')).display,
    document.getElementById('notice').getBoundingClientRect().height > 0]);
  assert.deepEqual(line, ['block', true], 'the notice is a line of its own');
  await page.close();
});

test('the line numbers follow wrapped lines and scrolling, and the 行番号 box goes to a line', async () => {
  const page = await openPage();
  const long = 'REM ' + 'あ'.repeat(60);
  await page.fill('#Memo1', [long, ...Array.from({ length: 99 }, (_, i) => `REM ${i + 2}`), 'BOX 1'].join('\n'));
  await page.click('#N4');
  const layout = await page.evaluate(() => {
    const rows = [...document.getElementById('lines').children];
    const marked = document.querySelector('#backdrop .marked');
    return {
      // An engine that does not give attr()'s value in the computed style gives attr() itself.
      numbers: rows.slice(0, 3).map((row) => getComputedStyle(row, '::before').content.replace('attr(data-n)', `"${row.dataset.n}"`)),
      count: rows.length,
      wrapped: rows[0].offsetHeight / rows[1].offsetHeight,
      secondTop: rows[1].offsetTop - rows[0].offsetTop,
      markedAt: marked.getBoundingClientRect().top - rows[100].getBoundingClientRect().top,
    };
  });
  assert.deepEqual(layout.numbers, ['"1"', '"2"', '"3"']);
  assert.equal(layout.count, 101);
  assert.ok(layout.wrapped >= 2, 'the long line wraps, and its number takes its rows');
  assert.equal(layout.markedAt, 0, 'the numbers stand beside the lines they number');

  for (const [typed, line] of [['999', 101], ['0', 1], ['３', 3], ['50', 50]]) {
    await page.fill('#Mmln', typed);
    await focus(page, '#Mmln');
    await page.press('Enter');
    const at = await page.evaluate(() => {
      const memo = document.getElementById('Memo1');
      const row = document.getElementById('lines').children[Number(document.getElementById('Mmln').value) - 1];
      const list = memo.getBoundingClientRect();
      const r = row.getBoundingClientRect();
      return {
        focus: document.activeElement.id,
        line: memo.value.slice(0, memo.selectionStart).split('\n').length,
        lineStart: memo.selectionStart === 0 || memo.value[memo.selectionStart - 1] === '\n',
        shown: document.getElementById('Mmln').value,
        inView: r.top >= list.top && r.bottom <= list.bottom,
        scrolledAlike: document.getElementById('lines').scrollTop === memo.scrollTop,
      };
    });
    assert.deepEqual(at, { focus: 'Memo1', line, lineStart: true, shown: String(line), inView: true, scrolledAlike: true }, typed);
  }
  await page.press('ArrowDown');
  assert.equal(await value(page, '#Mmln'), '51', 'the box shows the caret\'s line as it moves');
  // Tab out of the box without Enter: the focus goes on to the next control and the caret stays.
  await page.fill('#Mmln', '7');
  await page.press('Tab');
  // The box shows the caret's line again once it has lost the focus, in a task after the blur.
  await page.waitFor(() => document.getElementById('Mmln').value !== '7');
  assert.deepEqual(await page.evaluate(() => [document.activeElement.id, document.getElementById('Mmln').value]), ['Edit1', '51']);
  await page.close();
});

test('the page has a heading, named regions, a picture with a text alternative and readable errors', async () => {
  // A ring shows only in a window that has the focus: WebKitGTK's window under Xvfb, with no
  // window manager, takes it when it is sized, so the page is opened at a size of its own.
  const page = await openPage({ viewport: { width: 1280, height: 900 } });
  await page.fill('#Memo1', 'BOX 1\n');
  await page.click('#N4');
  const found = await page.evaluate(() => {
    const luminance = (css) => {
      const [r, g, b] = css.match(/\d+(\.\d+)?/g).slice(0, 3).map((v) => Number(v) / 255)
        .map((v) => (v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4));
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const errors = getComputedStyle(document.getElementById('errors'));
    const [light, dark] = [luminance(errors.backgroundColor), luminance(errors.color)].sort((a, b) => b - a);
    const canvas = document.getElementById('Image1');
    return {
      h1: document.querySelectorAll('h1').length,
      errorRegion: [document.getElementById('FormE').getAttribute('role'), document.getElementById('FormE').getAttribute('aria-label')],
      picture: [canvas.getAttribute('role'), canvas.getAttribute('aria-label') !== ''],
      contrast: (light + 0.05) / (dark + 0.05) >= 4.5,
      icon: document.querySelector('link[rel="icon"]').getAttribute('href').startsWith('data:'),
      accept: document.getElementById('OpenDialog1').accept.split(','),
    };
  });
  assert.deepEqual(found, {
    h1: 1, errorRegion: ['region', 'ＶＹＲエラー'], picture: ['img', true], contrast: true, icon: true,
    accept: ['.vyr', 'text/plain', 'application/octet-stream', 'text/x-vyr'],
  });
  // Tab reaches every command, each with a ring to show it has the focus.
  const rings = [];
  await page.click('#menu .group');
  await page.press('Tab');
  for (let i = 0; i < 7; ++i) {
    rings.push(await page.evaluate(() => [document.activeElement.id, getComputedStyle(document.activeElement).outlineStyle]));
    await page.press('Tab');
  }
  assert.deepEqual(rings, ['N1', 'Save1', 'Share1', 'N4', 'BMP', 'PNG', 'N6'].map((id) => [id, 'solid']));
  const help = readFileSync(join(pageDir, 'help.html'), 'utf8');
  assert.match(help, /<main>[\s\S]*<h2 id="start">[\s\S]*<\/main>/, 'the help\'s text is its main landmark');
  assert.match(help, /リストの下に絵が出ます/, 'the help says where the picture goes on a narrow screen');
  await page.close();
});

test('served from a static server the page asks for nothing but its own files, no icon either', async () => {
  const { base, asked, close } = await servePage(pageDir);
  try {
    const page = await browser.newPage();
    await page.goto(base);
    await page.waitFor(() => document.body.dataset.ready === 'true');
    await page.goto(base + 'help.html');
    await page.goto(base);
    await page.waitFor(() => document.body.dataset.ready === 'true');
    await page.close();
    assert.deepEqual(asked, ['/', '/help.html', '/']);
  } finally {
    close();
  }
});
