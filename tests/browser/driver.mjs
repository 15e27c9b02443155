// SPDX-License-Identifier: MIT
// Debian's chromium, headless, driven by playwright-core: the one way the tests open a page
// that vyr makes. Nothing is downloaded: the browser is the system's, and the driver comes
// from the lockfile beside this file (npm ci), in the folder VYR_BROWSER_MODULES names or
// here.
import { createRequire } from 'node:module';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const modules = process.env.VYR_BROWSER_MODULES || here;
const { chromium } = createRequire(join(modules, 'package.json'))('playwright-core');

export const chromiumPath = process.env.VYR_CHROMIUM || '/usr/bin/chromium';

// A browser with a profile of its own, made fresh and removed by close(), and with nothing
// that reaches out to the network by itself.
export async function launch() {
  const profile = mkdtempSync(join(tmpdir(), 'vyr-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    headless: true,
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
    ],
    viewport: { width: 1280, height: 900 },
  });
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
