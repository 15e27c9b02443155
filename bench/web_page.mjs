// SPDX-License-Identifier: MIT
// The browser page against the native renderer, in Debian's headless chromium:
//   node bench/web_page.mjs BUILD_WEB BUILD_NATIVE
// (scripts/web.sh --bench runs it). Prints
//   - the time from the start of the page's navigation from the disk until it is usable (the
//     module compiled, the listing restored, the commands enabled), the median of 10 loads;
//   - one run of a 1 000-line mixed program with large fills: the page's run command (run,
//     listing written back, picture painted on the canvas), median of 10 runs, against
//     vyr-render's run of the same program, median of 10, its start-up taken off;
//   - the page's files together.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, statSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const [webBuild, nativeBuild] = process.argv.slice(2).map((p) => resolve(p));
const pageDir = join(webBuild, 'web', 'page');
process.env.VYR_BROWSER_MODULES ??= join(webBuild, 'tests', 'web', 'modules');
const { launch } = await import('../tests/browser/driver.mjs');
const render = join(nativeBuild, 'tools', 'vyr-render', 'vyr-render');

// Ten statements of each kind in turn; every block paints the whole picture twice.
function program() {
  const lines = [];
  for (let i = 0; lines.length < 1000; ++i) {
    const c = i % 8;
    lines.push(
      `BOX 0 0 640 480 0`, `PAINT 320 240 ${c} 0`, `CIRCLE 320 240 ${100 + (i % 100)} ${(c + 1) % 8}`,
      `PAINT24 320 240 ${i % 256} ${(i * 3) % 256} ${(i * 7) % 256}`, `LINE 0 ${i % 480} 640 ${480 - (i % 480)} ${(c + 2) % 8}`,
      `ARC 320 240 ${50 + (i % 50)} 0 ${i % 360} ${(c + 3) % 8}`, `TEXT ${i % 600} ${20 + (i % 440)} ${(c + 4) % 8} テキスト TEXT ${i}`,
      `REM block ${i}`, `BOX ${i % 300} ${i % 200} ${340 + (i % 300)} ${280 + (i % 200)} ${(c + 5) % 8}`, `PAINT 1 1 ${(c + 6) % 8} 0`);
  }
  return lines.slice(0, 1000).join('\n') + '\n';
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const scratch = mkdtempSync(join(tmpdir(), 'vyr-web-bench-'));
const text = program();
const file = join(scratch, 'mixed.vyr');
writeFileSync(file, text.replace(/\n/g, '\r\n').replace(/テキスト/g, '\x83\x65\x83\x4c\x83\x58\x83\x67'), 'latin1');
const empty = join(scratch, 'empty.vyr');
writeFileSync(empty, 'REM\r\nEND\r\n');

function timed(args) {
  const start = process.hrtime.bigint();
  const run = spawnSync(render, args, { stdio: 'ignore' });
  if (run.status !== 0) throw new Error(`vyr-render failed: ${args}`);
  return Number(process.hrtime.bigint() - start) / 1e6;
}
const native = [];
for (let i = 0; i < 10; ++i) native.push(timed([file]) - timed([empty]));

const browser = await launch();
try {
  const ready = [];
  const page = await browser.context.newPage();
  for (let i = 0; i < 10; ++i) {
    await page.goto(pathToFileURL(join(pageDir, 'index.html')).href);
    await page.waitForSelector('body[data-ready="true"]');
    ready.push(await page.evaluate(() => window.vyrReadyAt));
  }
  await page.fill('#Memo1', text);
  const runs = [];
  for (let i = 0; i < 10; ++i) {
    runs.push(await page.evaluate(() => {
      const start = performance.now();
      document.getElementById('N4').click();
      return performance.now() - start;
    }));
  }
  const errors = await page.$eval('#errors', (e) => e.textContent);
  if (errors) throw new Error(`the program failed: ${errors}`);
  const size = readdirSync(pageDir).reduce((sum, name) => sum + statSync(join(pageDir, name)).size, 0);
  const page_ms = median(runs);
  const native_ms = median(native);
  console.log(`page usable after        ${median(ready).toFixed(0)} ms from navigation (median of 10 loads from file://)`);
  console.log(`1000-line run, page      ${page_ms.toFixed(1)} ms (median of 10)`);
  console.log(`1000-line run, native    ${native_ms.toFixed(1)} ms (vyr-render, median of 10, start-up taken off)`);
  console.log(`ratio                    ${(page_ms / native_ms).toFixed(2)}`);
  console.log(`page files together      ${size} bytes (${readdirSync(pageDir).join(', ')})`);
} finally {
  await browser.close();
  rmSync(scratch, { recursive: true, force: true });
}
