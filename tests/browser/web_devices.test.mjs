// SPDX-License-Identifier: MIT
// The browser page on tablets, phones and touch screens, and editing in it as a learner
// expects: after a run the picture, the error line and the caret's line are in view at every
// screen size with the picture crisp, fingers can hit every control, a run is one undo step,
// a character the code page lacks becomes one "?" and is named, the list has line numbers and
// the 行番号 box goes to a line, and Ctrl+Enter runs.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch } from './driver.mjs';
import { servePage } from './page_server.mjs';

const pageDir = process.env.VYR_WEB_PAGE;
const pageUrl = pageDir && pathToFileURL(join(pageDir, 'index.html')).href;

let browser;
before(async () => {
  assert.ok(pageDir, 'VYR_WEB_PAGE names the folder of the built page');
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

async function openPage() {
  const page = await browser.context.newPage();
  page.on('dialog', (dialog) => dialog.accept());
  await page.goto(pageUrl);
  await page.waitForSelector('body[data-ready="true"]');
  return page;
}

// The screen of a device: its size in CSS pixels, its pixels to a CSS pixel and whether its
// pointer is a finger. (Chromium's own emulation, through its DevTools protocol.)
async function emulate(page, { width, height, scale, coarse }) {
  page.cdp ??= await browser.context.newCDPSession(page);
  await page.cdp.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: scale, mobile: false });
  await page.cdp.send('Emulation.setTouchEmulationEnabled', { enabled: coarse, maxTouchPoints: coarse ? 5 : 1 });
  assert.deepEqual(await page.evaluate(() => [innerWidth, innerHeight, devicePixelRatio, matchMedia('(pointer: coarse)').matches]),
    [width, height, scale, coarse]);
}

// The screen as shown, in device pixels, as a PNG in base64.
async function screenshot(page) {
  return (await page.cdp.send('Page.captureScreenshot', { format: 'png' })).data;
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

test('after a run the picture, the error line and the caret\'s line are in view, and the picture is crisp', async () => {
  const page = await openPage();
  for (const device of devices) {
    await emulate(page, device);
    await page.fill('#Memo1', program);
    await page.$eval('#Memo1', (memo) => memo.setSelectionRange(memo.value.length, memo.value.length));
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
    }, [await screenshot(page), probes, blank, device.scale]);
    assert.deepEqual(dark, [probes.map(() => true), blank.map(() => false)], `${device.name}: where the lines show dark`);

    // A reduced picture is seen at its own size with a tap, and goes back with another.
    if (shown < 1) {
      await page.click('#picture');
      assert.equal(await page.$eval('#Image1', (c) => c.getBoundingClientRect().width), 643, device.name);
      await page.click('#picture');
      assert.equal(await page.$eval('#Image1', (c) => c.getBoundingClientRect().width), seen.canvas.width, device.name);
    }
  }
  await page.close();
});

test('with a finger for a pointer every control is at least 44 px square with room between', async () => {
  const page = await openPage();
  for (const device of devices.filter((d) => d.coarse)) {
    await emulate(page, device);
    await page.fill('#Memo1', 'BOX 1 2\n');
    await page.click('#N4');
    const controls = await page.evaluate(() => [...document.querySelectorAll('button, a, input, textarea, [role="button"]')]
      .filter((e) => e.getClientRects().length > 0)
      .map((e) => ({ id: e.id, ...(({ left, top, right, bottom }) => ({ left, top, right, bottom }))(e.getBoundingClientRect()) })));
    assert.ok(controls.length >= 11, `${device.name}: ${controls.map((c) => c.id)}`);
    for (const c of controls) {
      assert.ok(c.right - c.left >= 44 && c.bottom - c.top >= 44, `${device.name}: ${c.id} is ${c.right - c.left} × ${c.bottom - c.top}`);
    }
    for (const a of controls) {
      for (const b of controls) {
        if (a === b) continue;
        const apart = Math.max(b.left - a.right, a.left - b.right, b.top - a.bottom, a.top - b.bottom);
        assert.ok(apart >= 8, `${device.name}: ${a.id} and ${b.id} are ${apart} px apart`);
      }
    }
  }
  await page.close();
});

test('a run is one undo step after the edits before it, and redo brings it back', async () => {
  const page = await openPage();
  await page.click('#Memo1');
  await page.keyboard.press('Control+a');
  await page.keyboard.press('Delete');
  await page.keyboard.type('line 0 0 10 10 1');
  await page.keyboard.press('Home');
  await page.keyboard.type('  ');
  const typed = await page.inputValue('#Memo1');
  assert.equal(typed, '  line 0 0 10 10 1');
  await page.keyboard.press('Control+Enter');
  const normalised = await page.inputValue('#Memo1');
  assert.equal(normalised, 'LINE 0 0 10 10 1');
  await page.keyboard.press('Control+z');
  assert.equal(await page.inputValue('#Memo1'), typed, 'the first undo gives the text before the run');
  await page.keyboard.press('Control+z');
  const earlier = await page.inputValue('#Memo1');
  assert.ok(earlier !== typed && typed.endsWith(earlier), `further undo takes back the typing: ${JSON.stringify(earlier)}`);
  await page.keyboard.press('Control+Shift+z');
  assert.equal(await page.inputValue('#Memo1'), typed);
  await page.keyboard.press('Control+Shift+z');
  assert.equal(await page.inputValue('#Memo1'), normalised, 'redo gives the run\'s listing again');

  // The same from the button, with the focus left on it for the next Enter.
  await page.fill('#Memo1', 'circle 320 240 10 2');
  await page.focus('#N4');
  await page.keyboard.press('Enter');
  assert.equal(await page.inputValue('#Memo1'), 'CIRCLE 320 240 10 2');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'N4');
  await page.click('#Memo1');
  await page.keyboard.press('Control+z');
  assert.equal(await page.inputValue('#Memo1'), 'circle 320 240 10 2');
  await page.close();
});

test('Ctrl+Enter and ⌘+Enter run as 描画実行 does, from the list or anywhere', async () => {
  const page = await openPage();
  for (const [keys, from] of [['Control+Enter', '#Memo1'], ['Meta+Enter', '#Memo1'], ['Control+Enter', '#Mmln'], ['Meta+Enter', '#PNG']]) {
    await page.fill('#Memo1', 'box 10 10 20 20 1\nBOX 1\n');
    await page.focus(from);
    await page.keyboard.press(keys);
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
  for (const { put, text, notice } of cases) {
    await page.fill('#Memo1', 'REM _');
    await page.click('#N4');
    assert.equal(await page.textContent('#notice'), '', 'a run clears the notice');
    await page.$eval('#Memo1', (memo) => { memo.focus(); memo.setSelectionRange(4, 4); });
    // Each part as an engine's typing puts it in; given as its codes, since a half alone
    // would not survive the way to the page as text.
    for (const part of put) {
      await page.evaluate((codes) => document.execCommand('insertText', false, String.fromCharCode(...codes)),
        Array.from({ length: part.length }, (_, i) => part.charCodeAt(i)));
    }
    assert.deepEqual([await page.inputValue('#Memo1'), await page.textContent('#notice')], [text, notice], JSON.stringify(put));
    assert.equal(await page.$eval('#Memo1', (memo) => memo.selectionStart), text.length - 1, 'the caret after what was put in');
  }
  await page.fill('#Memo1', '');
  await page.keyboard.type('REM 😀𠮷');
  assert.equal(await page.inputValue('#Memo1'), 'REM ??');
  const line = await page.$eval('#notice', (p) => [getComputedStyle(p).display, p.getBoundingClientRect().height > 0]);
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
      numbers: rows.slice(0, 3).map((row) => getComputedStyle(row, '::before').content),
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
    await page.press('#Mmln', 'Enter');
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
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.inputValue('#Mmln'), '51', 'the box shows the caret\'s line as it moves');
  // Tab out of the box without Enter: the focus goes on to the next control and the caret stays.
  await page.fill('#Mmln', '7');
  await page.keyboard.press('Tab');
  // The box shows the caret's line again once it has lost the focus, in a task after the blur.
  await page.waitForFunction(() => document.getElementById('Mmln').value !== '7', null, { timeout: 5000 }).catch(() => {});
  assert.deepEqual(await page.evaluate(() => [document.activeElement.id, document.getElementById('Mmln').value]), ['Edit1', '51']);
  await page.close();
});

test('the page has a heading, named regions, a picture with a text alternative and readable errors', async () => {
  const page = await openPage();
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
  await page.keyboard.press('Tab');
  for (let i = 0; i < 6; ++i) {
    rings.push(await page.evaluate(() => [document.activeElement.id, getComputedStyle(document.activeElement).outlineStyle]));
    await page.keyboard.press('Tab');
  }
  assert.deepEqual(rings, ['N1', 'Save1', 'N4', 'BMP', 'PNG', 'N6'].map((id) => [id, 'solid']));
  const help = readFileSync(join(pageDir, 'help.html'), 'utf8');
  assert.match(help, /<main>[\s\S]*<h2 id="start">[\s\S]*<\/main>/, 'the help\'s text is its main landmark');
  assert.match(help, /リストの下に絵が出ます/, 'the help says where the picture goes on a narrow screen');
  await page.close();
});

test('served from a static server the page asks for nothing but its own files, no icon either', async () => {
  const { base, asked, close } = await servePage(pageDir);
  try {
    const page = await browser.context.newPage();
    await page.goto(base);
    await page.waitForSelector('body[data-ready="true"]');
    await page.goto(base + 'help.html');
    await page.goto(base);
    await page.waitForSelector('body[data-ready="true"]');
    await page.close();
    assert.deepEqual(asked, ['/', '/help.html', '/']);
  } finally {
    close();
  }
});
