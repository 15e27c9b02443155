// SPDX-License-Identifier: MIT
// The browser page against the native renderer, in each engine the page's tests use:
//   node bench/web_page.mjs BUILD_WEB BUILD_NATIVE [chromium] [firefox] [webkit]
// (scripts/web.sh --bench runs it for all three). Prints, for each engine,
//   - cold start: a new browser with a new profile, its first navigation to the page, until the
//     page is usable (the module compiled, the listing restored, the commands enabled: the
//     list then takes a key and 描画実行 runs, which is checked after each load), measured by
//     the page from the start of its navigation; median, least and most of 5 browsers, from
//     file:// and from a static server on the loopback address, with what the server was asked;
//   - one run of a 1 000-line mixed program with large fills: the page's run command (run,
//     listing written back, picture painted on the canvas), median of 10 runs, against
//     vyr-render's run of the same program, median of 10, its start-up taken off, taken beside
//     each engine's runs, in wall time and in processor time; and the load;
// and the page's files together.
import { spawnSync } from 'node:child_process';
import { createServer } from 'node:http';
import { existsSync, mkdtempSync, readdirSync, readFileSync, statSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const [webBuild, nativeBuild] = process.argv.slice(2, 4).map((p) => resolve(p));
const engines = process.argv.length > 4 ? process.argv.slice(4) : ['chromium', 'firefox', 'webkit'];
const pageDir = join(webBuild, 'web', 'page');
process.env.VYR_BROWSER_MODULES ??= join(webBuild, 'tests', 'web', 'modules');
// The drivers come from the lockfile as the web tests install them; a build whose tests have
// not run yet has the lockfile there but not every module, so they are installed here the same way.
const modules = process.env.VYR_BROWSER_MODULES;
const wanted = Object.keys(JSON.parse(readFileSync(join(modules, 'package.json'), 'utf8')).dependencies ?? {});
if (wanted.some((name) => !existsSync(join(modules, 'node_modules', name, 'package.json')))) {
  const install = spawnSync('npm', ['ci', '--no-audit', '--no-fund', '--ignore-scripts', '--prefix', modules], { stdio: 'inherit' });
  if (install.status !== 0) throw new Error(`npm ci in ${modules} failed: configure the web build first (scripts/web.sh)`);
}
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
// The processor time of this process's ended children, from the kernel's own count (in its
// clock ticks, a hundredth of a second here: so it is taken over all ten runs at once).
function childrenTicks() {
  const fields = readFileSync('/proc/self/stat', 'utf8').replace(/^.*\) /, '').split(' ');
  return Number(fields[13]) + Number(fields[14]);  // cutime and cstime
}
// vyr-render's run of the program, its start-up taken off: the median of 10 in wall time, and
// the processor time of the 10 together, less that of 10 runs of an empty program, a run. Taken
// again beside each engine's runs, since on a shared machine it moves with the load.
function nativeRun() {
  const wall = [];
  let ticks = 0;
  for (let i = 0; i < 10; ++i) {
    let before = childrenTicks();
    const full = timed([file]);
    ticks += childrenTicks() - before;
    before = childrenTicks();
    wall.push(full - timed([empty]));
    ticks -= childrenTicks() - before;
  }
  return { wall: median(wall), processor: (ticks * 1000) / 100 / 10 };
}

const spread = (values) => `${median(values).toFixed(0)} ms (${Math.min(...values).toFixed(0)}–${Math.max(...values).toFixed(0)})`;

// A server that only hands out the page's files, recording each path it was asked for.
const asked = [];
const server = createServer((request, response) => {
  const name = new URL(request.url, 'http://localhost').pathname.slice(1) || 'index.html';
  asked.push('/' + name);
  if (!readdirSync(pageDir).includes(name)) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }).end(readFileSync(join(pageDir, name)));
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const served = `http://127.0.0.1:${server.address().port}/`;

// One new browser, one navigation; the time the page took, once it has shown it works.
async function cold(engine, url) {
  const browser = await launch({ engine });
  try {
    const page = await browser.newPage();
    await page.goto(url);
    await page.waitFor(() => document.body.dataset.ready === 'true');
    const ms = await page.evaluate(() => window.vyrReadyAt);
    await page.fill('#Memo1', '');
    await page.type('#Memo1', 'box 1 1 9 9 2');
    await page.click('#N4');
    const listing = await page.evaluate(() => document.getElementById('Memo1').value);
    if (listing !== 'BOX 1 1 9 9 2') throw new Error(`${engine}: the run after the load gave ${JSON.stringify(listing)}`);
    return ms;
  } finally {
    await browser.close();
  }
}

const size = readdirSync(pageDir).reduce((sum, name) => sum + statSync(join(pageDir, name)).size, 0);
try {
  for (const engine of engines) {
    const fromDisk = [];
    const fromServer = [];
    asked.length = 0;
    for (let i = 0; i < 5; ++i) {
      fromDisk.push(await cold(engine, pathToFileURL(join(pageDir, 'index.html')).href));
      fromServer.push(await cold(engine, served));
    }
    const browser = await launch({ engine });
    let runs;
    try {
      const page = await browser.newPage();
      await page.goto(pathToFileURL(join(pageDir, 'index.html')).href);
      await page.waitFor(() => document.body.dataset.ready === 'true');
      await page.fill('#Memo1', text);
      runs = [];
      for (let i = 0; i < 10; ++i) {
        runs.push(await page.evaluate(() => {
          const start = performance.now();
          document.getElementById('N4').click();
          return performance.now() - start;
        }));
      }
      const errors = await page.evaluate(() => document.getElementById('errors').textContent);
      if (errors) throw new Error(`the program failed: ${errors}`);
    } finally {
      await browser.close();
    }
    const page_ms = median(runs);
    const native = nativeRun();
    const paths = [...new Set(asked)].map((path) => `${path} ×${asked.filter((p) => p === path).length}`).join(', ');
    console.log(`== ${engine}`);
    console.log(`cold, file://            ${spread(fromDisk)} from navigation to usable (median, least–most of 5 new browsers)`);
    console.log(`cold, http://            ${spread(fromServer)} (asked for ${paths})`);
    console.log(`1000-line run, page      ${page_ms.toFixed(1)} ms (median of 10)`);
    console.log(`1000-line run, native    ${native.wall.toFixed(1)} ms (vyr-render, median of 10, start-up taken off; `
      + `processor time ${native.processor.toFixed(0)} ms a run)`);
    console.log(`ratio                    ${(page_ms / native.wall).toFixed(2)}`);
    console.log(`load                     ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`);
  }
  console.log(`page files together      ${size} bytes (${readdirSync(pageDir).join(', ')})`);
} finally {
  server.close();
  rmSync(scratch, { recursive: true, force: true });
}
