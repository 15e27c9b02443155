// SPDX-License-Identifier: MIT
// How long the page of a class of 1 000 programs takes to open in Debian's headless chromium,
// and where the time goes, and the same for the page of a class with one program of 50 MB:
//   node bench/class_page.mjs [BUILD]     BUILD: a build folder with vyr-render and make_workload
//                                         (default build/default; VYR_RENDER names another
//                                         vyr-render, to compare with an earlier page)
// The class is bench/class_bench's (make_workload class 1000). Prints, for the page as
// vyr-render writes it and for copies of it with one part taken away, the median over RUNS
// loads (default 5) from file://, and the least of them, which a loaded machine disturbs least, of
//   - open: from the start of the navigation until the load event is over and two frames
//     have been drawn after it, so that the first screen is on it;
//   - the browser's own totals for that load: parsing and running tasks, style, layout;
// and the page's size. The large program's class is that of the page's size test: a program
// of 50 MB in many lines that fails on its last, and one of a single line of 10 MB.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, writeFileSync, statSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const build = resolve(process.argv[2] ?? 'build/default');
const runs = Number(process.env.RUNS ?? 5);
process.env.VYR_BROWSER_MODULES ??= join(build, 'tests', 'browser', 'modules');
const { launch } = await import('../tests/browser/driver.mjs');

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const uptime = () => spawnSync('uptime', { encoding: 'utf8' }).stdout.trim();

const scratch = mkdtempSync(join(tmpdir(), 'vyr-class-page-bench-'));
try {
  console.log(`load before: ${uptime()}`);
  const made = spawnSync(join(build, 'bench', 'make_workload'), ['class', '1000', join(scratch, 'class')]);
  if (made.status !== 0) throw new Error('make_workload failed');
  const render = process.env.VYR_RENDER ?? join(build, 'tools', 'vyr-render', 'vyr-render');
  spawnSync(render, ['--class', join(scratch, 'out'), join(scratch, 'class')]);
  const index = join(scratch, 'out', 'index.html');
  const html = readFileSync(index, 'utf8');

  mkdirSync(join(scratch, 'large', 'a'), { recursive: true });
  mkdirSync(join(scratch, 'large', 'b'), { recursive: true });
  const lines = [];
  for (let i = 0, size = 0; size < 50 << 20; ++i) {
    lines.push(`REM <&> line ${i}\r\n`);
    size += lines.at(-1).length;
  }
  writeFileSync(join(scratch, 'large', 'a', 'big.vyr'), lines.join('') + 'oops\r\n');
  writeFileSync(join(scratch, 'large', 'b', 'wide.vyr'), 'REM ' + '&'.repeat(10 << 20) + '\r\n');
  spawnSync(render, ['--class', join(scratch, 'out-large'), join(scratch, 'large')]);

  // The page, and copies beside it (so that the pictures' links still hold) with a part away.
  const variants = [
    ['as written', html],
    ['no listings', html.replace(/<div class="listing[^"]*">[\s\S]*?<\/pre><\/div><\/div>\n/g, '')],
    ['listings without line numbers', html.replace(/<pre class="ln">[\s\S]*?<\/pre>/g, '')],
    ['no pictures', html.replace(/<a class="picture"[^>]*><img[^>]*><\/a>\n/g, '')],
    ['no style sheet', html.replace(/<style>[\s\S]*?<\/style>/, '')],
    ['every card laid out', html.replace(/\.card \{ content-visibility[^}]*\}/, '')],
    ['a program of 50 MB', readFileSync(join(scratch, 'out-large', 'index.html'), 'utf8'), 'out-large'],
  ];
  const browser = await launch();
  try {
    const page = await browser.context.newPage();
    const cdp = await browser.context.newCDPSession(page);
    await cdp.send('Performance.enable');
    const metrics = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
    for (const [name, text, folder = 'out'] of variants) {
      const file = join(scratch, folder, `bench-${variants.findIndex((v) => v[0] === name)}.html`);
      writeFileSync(file, text);
      const open = [], task = [], style = [], layout = [];
      for (let i = 0; i < runs; ++i) {
        await page.goto('about:blank');
        const before = await metrics();
        const start = performance.now();
        await page.goto(pathToFileURL(file).href, { waitUntil: 'load', timeout: 300000 });
        await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
        open.push(performance.now() - start);
        const after = await metrics();
        task.push((after.TaskDuration - before.TaskDuration) * 1000);
        style.push((after.RecalcStyleDuration - before.RecalcStyleDuration) * 1000);
        layout.push((after.LayoutDuration - before.LayoutDuration) * 1000);
      }
      console.log(`${name.padEnd(31)} open ${median(open).toFixed(0).padStart(5)} ms (least ${Math.min(...open).toFixed(0).padStart(5)})   tasks ${median(task).toFixed(0).padStart(5)} ms` +
                  `   style ${median(style).toFixed(0).padStart(5)} ms   layout ${median(layout).toFixed(0).padStart(5)} ms` +
                  `   ${(statSync(file).size / 1e6).toFixed(2)} MB`);
    }
  } finally {
    await browser.close();
  }
  console.log(`load after: ${uptime()}`);
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
