// SPDX-License-Identifier: MIT
// docs/class-page.png: the page of vyr-render --class --errors-first for a class of five
// learners, each handing in one of the examples, as chromium shows its first screen.
//   node docs/class_page_shot.mjs [BUILD]    BUILD: a build folder with vyr-render and the
//                                            browser tests' modules (default build/default)
import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const build = resolve(process.argv[2] ?? join(root, 'build', 'default'));
process.env.VYR_BROWSER_MODULES ??= join(build, 'tests', 'browser', 'modules');
const { launch } = await import('../tests/browser/driver.mjs');

const scratch = mkdtempSync(join(tmpdir(), 'vyr-class-shot-'));
try {
  const learners = ['house', 'flower', 'rainbow', 'colors', 'mistake'];
  learners.forEach((example, i) => {
    mkdirSync(join(scratch, 'class', `learner${i + 1}`), { recursive: true });
    copyFileSync(join(root, 'examples', `${example}.vyr`), join(scratch, 'class', `learner${i + 1}`, `${example}.vyr`));
  });
  const run = spawnSync(join(build, 'tools', 'vyr-render', 'vyr-render'), ['--class', 'out', '--errors-first', 'class/'],
                        { cwd: scratch, encoding: 'utf8' });
  if (run.status !== 1) throw new Error(`vyr-render --class: ${run.status} ${run.stderr}`);
  const browser = await launch();
  try {
    const page = await browser.context.newPage();
    await page.setViewportSize({ width: 1100, height: 900 });
    await page.goto(pathToFileURL(join(scratch, 'out', 'index.html')).href);
    await page.evaluate(() => Promise.all([...document.images].map((img) => img.decode().catch(() => {}))));
    await page.screenshot({ path: join(root, 'docs', 'class-page.png') });
  } finally {
    await browser.close();
  }
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
