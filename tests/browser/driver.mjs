// SPDX-License-Identifier: MIT
// The one way the tests open a page that vyr makes, in any of three engines from Debian's
// packages: chromium through playwright-core, firefox-esr through puppeteer-core over WebDriver
// BiDi, and WebKitGTK through WebKitWebDriver (with selenium-webdriver's client) on an X server
// of its own. Nothing is downloaded: the browsers are the system's, and the drivers come from
// the lockfile beside this file (npm ci), in the folder VYR_BROWSER_MODULES names or here.
//
//   const browser = await launch({ engine, coarse, certificate });   // engine: chromium, firefox, webkit
//   const page = await browser.newPage({ viewport: { width, height }, deviceScaleFactor });
//   page.goto(url) evaluate(fn, arg) waitFor(fn, arg) click(sel) type(sel, text) fill(sel, text)
//   page.press('Control+z') setInputFiles(sel, path) download(sel) reload() screenshot() close()
//   page.pdf({ format, landscape }): the page printed to PDF (A4 upright unless asked), or null
//   where the engine's driver cannot print
//   page.requests: every URL the page asked for, or null where the engine cannot tell
//   page.failures: each request of the page that failed or was answered with an error status
//     ("URL: why"), or null where the engine cannot tell
//
// launch() with no engine is chromium as it always was, with its playwright context as
// `browser.context` for the tests that drive playwright themselves.
//
// Every engine takes the name schoolHost (page_server.mjs) to the loopback address, so that a
// page served there is on a school's server and not on localhost, which is a secure context.
// certificate, a PEM certificate a test made itself for that name, is trusted as the engine
// can: chromium trusts its key alone, firefox-esr and WebKitGTK take any certificate.
import { createRequire } from 'node:module';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, readFileSync, readdirSync, writeFileSync, mkdirSync, openSync } from 'node:fs';
import { createServer, connect } from 'node:net';
import { createServer as createHttpServer, request as httpRequest } from 'node:http';
import { X509Certificate, createHash } from 'node:crypto';
import { tmpdir } from 'node:os';
import { join, dirname, basename } from 'node:path';
import { fileURLToPath } from 'node:url';
import { schoolHost } from './page_server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const modules = process.env.VYR_BROWSER_MODULES || here;
const requireModule = createRequire(join(modules, 'package.json'));

export const chromiumPath = process.env.VYR_CHROMIUM || '/usr/bin/chromium';
export const firefoxPath = process.env.VYR_FIREFOX || '/usr/bin/firefox-esr';
export const webkitDriverPath = process.env.VYR_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';
export const engines = ['chromium', 'firefox', 'webkit'];

// How long a wait for the page may last before it is a failure rather than a slow machine.
const kPatience = 120000;

export async function launch({ engine = 'chromium', coarse = false, certificate = null } = {}) {
  const open = { chromium: launchChromium, firefox: launchFirefox, webkit: launchWebKit }[engine];
  if (!open) throw new Error(`no engine "${engine}": one of ${engines.join(', ')}`);
  const profile = mkdtempSync(join(tmpdir(), `vyr-${engine}-`));
  try {
    const browser = await open(profile, { coarse, certificate });
    return Object.assign(browser, { engine, coarse });
  } catch (e) {
    rmSync(profile, { recursive: true, force: true });
    throw e;
  }
}

// The axe-core source, for a test to put into a page with evaluate.
export function axeSource() {
  return readFileSync(requireModule.resolve('axe-core/axe.min.js'), 'utf8');
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function poll(what, check) {
  const end = Date.now() + kPatience;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`waited in vain for ${what}`);
    await sleep(50);
  }
}

// A page's downloads, where the engine cannot hand them over: the page saves through a link to
// a blob with a download name, so the link's click is answered here with the blob's bytes.
function catchDownloads() {
  if (window.vyrDownloads) return;
  window.vyrDownloads = [];
  const click = HTMLAnchorElement.prototype.click;
  HTMLAnchorElement.prototype.click = function () {
    if (!this.hasAttribute('download') || !this.href.startsWith('blob:')) return click.call(this);
    const name = this.download;
    window.vyrDownloads.push(fetch(this.href).then((r) => r.arrayBuffer()).then((buffer) => {
      let binary = '';
      for (const byte of new Uint8Array(buffer)) binary += String.fromCharCode(byte);
      return { name, base64: btoa(binary) };
    }));
  };
}

async function caughtDownload(page, selector) {
  await page.evaluate(catchDownloads);
  const count = await page.evaluate(() => window.vyrDownloads.length);
  await page.click(selector);
  await page.waitFor((n) => window.vyrDownloads.length > n, count);
  const file = await page.evaluate(async (n) => window.vyrDownloads[n], count);
  return { name: file.name, bytes: Buffer.from(file.base64, 'base64') };
}

// A file given to the page's file input without the engine's file chooser: the File is made in
// the page with the file's name and bytes and set on the input, which then says it changed.
async function filesSetInPage(page, selector, path) {
  await page.evaluate(([selector, name, base64]) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const transfer = new DataTransfer();
    transfer.items.add(new File([bytes], name));
    const input = document.querySelector(selector);
    input.files = transfer.files;
    input.dispatchEvent(new Event('input', { bubbles: true }));
    input.dispatchEvent(new Event('change', { bubbles: true }));
  }, [selector, basename(path), readFileSync(path).toString('base64')]);
}

// Text put into a field as one insertion, as a paste or a dictation puts it: one input event
// and one step of the field's undo.
function insertText([selector, text]) {
  const field = document.querySelector(selector);
  field.focus();
  field.select();
  if (!document.execCommand('insertText', false, text)) throw new Error('the field takes no text');
}

// ---- chromium (playwright-core)

async function launchChromium(profile, { coarse, certificate }) {
  const { chromium } = requireModule('playwright-core');
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--host-resolver-rules=MAP ${schoolHost} 127.0.0.1`];
  // Its key trusted as a known certificate authority's would be, so that the page is a secure
  // context with all a secure context may do (a service worker among it).
  if (certificate) {
    const key = new X509Certificate(certificate).publicKey.export({ type: 'spki', format: 'der' });
    args.push(`--ignore-certificate-errors-spki-list=${createHash('sha256').update(key).digest('base64')}`);
  }
  // Chromium's sandbox cannot start for root; anyone else keeps it.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath, headless: true, args, viewport: { width: 1280, height: 900 },
  });
  return {
    context,
    async newPage({ viewport, deviceScaleFactor } = {}) {
      const page = await context.newPage();
      const requests = [];
      page.on('request', (request) => requests.push(request.url()));
      const failures = [];
      page.on('requestfailed', (request) => failures.push(`${request.url()}: ${request.failure()?.errorText}`));
      page.on('response', (response) => {
        if (response.status() >= 400) failures.push(`${response.url()}: status ${response.status()}`);
      });
      page.on('dialog', (dialog) => dialog.accept());
      // Playwright sets a page's scale and touch only for a whole context, and a persistent
      // context's are fixed at its start: they are set here through the page's own session.
      let session = null;
      if (viewport || deviceScaleFactor || coarse) {
        const size = viewport ?? { width: 1280, height: 900 };
        session = await context.newCDPSession(page);
        await page.setViewportSize(size);
        await session.send('Emulation.setDeviceMetricsOverride',
          { ...size, deviceScaleFactor: deviceScaleFactor ?? 1, mobile: false });
        if (coarse) await session.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
      }
      const it = {
        requests,
        failures,
        goto: (url) => page.goto(url),
        reload: () => page.reload(),
        evaluate: (fn, arg) => page.evaluate(fn, arg),
        waitFor: (fn, arg) => page.waitForFunction(fn, arg, { timeout: kPatience }),
        click: (selector) => page.click(selector),
        type: (selector, text) => page.type(selector, text),
        fill: (selector, text) => page.fill(selector, text),
        press: (chord) => page.keyboard.press(chord),
        setInputFiles: (selector, path) => page.setInputFiles(selector, path),
        async download(selector) {
          const [file] = await Promise.all([page.waitForEvent('download'), page.click(selector)]);
          return { name: file.suggestedFilename(), bytes: readFileSync(await file.path()) };
        },
        // With the margins a browser's own print gives a sheet.
        pdf: ({ format = 'A4', landscape = false } = {}) =>
          page.pdf({ format, landscape, margin: { top: '1cm', right: '1cm', bottom: '1cm', left: '1cm' } }),
        // Of the device's pixels, which playwright does not know of when the scale is set here.
        screenshot: async () => (session
          ? Buffer.from((await session.send('Page.captureScreenshot', { format: 'png' })).data, 'base64')
          : page.screenshot({ type: 'png' })),
        close: () => page.close(),
      };
      return it;
    },
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// ---- firefox-esr (puppeteer-core over WebDriver BiDi)

async function launchFirefox(profile, { coarse, certificate }) {
  const puppeteer = requireModule('puppeteer-core');
  const downloads = join(profile, 'downloads');
  mkdirSync(downloads);
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: firefoxPath,
    headless: true,
    acceptInsecureCerts: Boolean(certificate),
    userDataDir: join(profile, 'profile'),
    defaultViewport: { width: 1280, height: 900 },
    extraPrefsFirefox: {
      // A download goes into the profile's own folder, asked nothing.
      'browser.download.folderList': 2,
      'browser.download.dir': downloads,
      'browser.download.useDownloadDir': true,
      'browser.download.always_ask_before_handling_new_types': false,
      'browser.download.start_downloads_in_tmp_dir': false,
      'browser.download.alwaysOpenPanel': false,
      'browser.download.manager.showWhenStarting': false,
      'browser.download.manager.addToRecentDocs': false,
      'network.dns.localDomains': schoolHost,
      // The primary pointer a finger (1) rather than a mouse that hovers (2 | 4).
      ...(coarse ? { 'ui.primaryPointerCapabilities': 1, 'ui.allPointerCapabilities': 1 } : {}),
    },
  });
  let downloading = Promise.resolve();
  return {
    async newPage({ viewport, deviceScaleFactor } = {}) {
      const page = await browser.newPage();
      const requests = [];
      page.on('request', (request) => requests.push(request.url()));
      const failures = [];
      page.on('requestfailed', (request) => failures.push(`${request.url()}: ${request.failure()?.errorText}`));
      page.on('response', (response) => {
        if (response.status() >= 400) failures.push(`${response.url()}: status ${response.status()}`);
      });
      page.on('dialog', (dialog) => dialog.accept());
      if (viewport || deviceScaleFactor) {
        await page.setViewport({ ...(viewport ?? { width: 1280, height: 900 }), deviceScaleFactor: deviceScaleFactor ?? 1 });
      }
      const it = {
        requests,
        failures,
        goto: (url) => page.goto(url),
        reload: () => page.reload(),
        evaluate: (fn, arg) => page.evaluate(fn, arg),
        waitFor: (fn, arg) => page.waitForFunction(fn, { timeout: kPatience, polling: 50 }, arg),
        click: (selector) => page.click(selector),
        type: (selector, text) => page.type(selector, text),
        fill: (selector, text) => page.evaluate(insertText, [selector, text]),
        press: (chord) => pressChord(page.keyboard, chord),
        async setInputFiles(selector, path) {
          const input = await page.$(selector);
          await input.uploadFile(path);
        },
        // One download at a time, so that each file in the folder is the one asked for.
        download(selector) {
          const next = downloading.then(() => downloadInto(downloads, () => page.click(selector)));
          downloading = next.catch(() => {});
          return next;
        },
        screenshot: async () => Buffer.from(await page.screenshot({ type: 'png' })),
        // Over WebDriver BiDi's print command.
        pdf: async ({ format = 'A4', landscape = false } = {}) => Buffer.from(await page.pdf({ format, landscape })),
        close: () => page.close(),
      };
      return it;
    },
    async close() {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

async function downloadInto(folder, start) {
  for (const name of readdirSync(folder)) rmSync(join(folder, name), { force: true });
  await start();
  // The file is done once it is there and its partial twin is gone.
  const name = await poll('the download', () => {
    const names = readdirSync(folder);
    const done = names.filter((n) => !n.endsWith('.part') && !names.includes(n + '.part'));
    return done.length === 1 && !names.some((n) => n.endsWith('.part')) ? done[0] : null;
  });
  const bytes = readFileSync(join(folder, name));
  rmSync(join(folder, name), { force: true });
  return { name, bytes };
}

async function pressChord(keyboard, chord) {
  const keys = chord.split('+');
  const last = keys.pop();
  for (const key of keys) await keyboard.down(key);
  await keyboard.press(last);
  for (const key of keys.reverse()) await keyboard.up(key);
}

// ---- WebKitGTK (WebKitWebDriver, selenium-webdriver's client, on Xvfb)

async function freePort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// An X server of its own on a display it picks itself, big enough for the largest viewport.
async function startX(profile) {
  const displayFile = join(profile, 'display');
  writeFileSync(displayFile, '');
  const fd = openSync(displayFile, 'w');
  const x = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '2000x1600x24', '-nolisten', 'tcp', '-noreset'],
    { stdio: ['ignore', 'ignore', 'ignore', fd] });
  const display = await poll('the X server', () => readFileSync(displayFile, 'utf8').trim());
  return { x, display: `:${display.split('\n')[0]}` };
}

const seleniumKeys = (Key) => ({
  Control: Key.CONTROL, Meta: Key.META, Shift: Key.SHIFT, Alt: Key.ALT, Enter: Key.ENTER, Backspace: Key.BACK_SPACE,
  Home: Key.HOME, End: Key.END, ArrowDown: Key.ARROW_DOWN, ArrowUp: Key.ARROW_UP, ArrowLeft: Key.ARROW_LEFT,
  ArrowRight: Key.ARROW_RIGHT, Tab: Key.TAB, Escape: Key.ESCAPE, Delete: Key.DELETE,
});

// WebKitGTK has no host rules of its own: MiniBrowser is given this proxy, which takes
// schoolHost (and the loopback names) to the loopback address at the port asked for, plain
// requests and HTTPS tunnels alike, and refuses any other host, so that nothing leaves the machine.
async function startLoopbackProxy() {
  const loopback = (host) => [schoolHost, '127.0.0.1', 'localhost'].includes(host);
  const proxy = createHttpServer((request, response) => {
    let target;
    try {
      target = new URL(request.url);
    } catch {
      response.writeHead(400).end();
      return;
    }
    if (target.protocol !== 'http:' || !loopback(target.hostname)) {
      response.writeHead(403).end();
      return;
    }
    const onward = httpRequest({ host: '127.0.0.1', port: target.port || 80, method: request.method,
      path: target.pathname + target.search, headers: request.headers }, (answer) => {
      response.writeHead(answer.statusCode, answer.headers);
      answer.pipe(response);
    });
    onward.on('error', () => response.destroy());
    request.pipe(onward);
  });
  proxy.on('connect', (request, socket, head) => {
    const [host, port] = request.url.split(':');
    if (!loopback(host) || !port) {
      socket.end('HTTP/1.1 403 Forbidden\r\n\r\n');
      return;
    }
    const onward = connect(Number(port), '127.0.0.1', () => {
      socket.write('HTTP/1.1 200 Connection Established\r\n\r\n');
      onward.write(head);
      onward.pipe(socket);
      socket.pipe(onward);
    });
    onward.on('error', () => socket.destroy());
    socket.on('error', () => onward.destroy());
  });
  await new Promise((resolve) => proxy.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${proxy.address().port}`, close: () => { proxy.close(); proxy.closeAllConnections(); } };
}

async function launchWebKit(profile, { certificate }) {
  const { Builder, By, Key } = requireModule('selenium-webdriver');
  const keys = seleniumKeys(Key);
  const proxy = await startLoopbackProxy();
  let x, display;
  try {
    ({ x, display } = await startX(profile));
  } catch (e) {
    proxy.close();
    throw e;
  }
  const port = await freePort();
  const driverProcess = spawn(webkitDriverPath, [`--port=${port}`], {
    stdio: 'ignore',
    env: { ...process.env, DISPLAY: display, XDG_CACHE_HOME: join(profile, 'cache'), XDG_DATA_HOME: join(profile, 'data'),
      XDG_CONFIG_HOME: join(profile, 'config'), GDK_BACKEND: 'x11', MESA_SHADER_CACHE_DISABLE: 'true' },
  });
  // The browser's processes may still be writing into the profile while they end: the profile
  // goes once the driver and the X server have ended, and a late file is waited out.
  const ended = (child) => (child.exitCode !== null || child.signalCode !== null
    ? Promise.resolve() : new Promise((resolve) => child.once('exit', resolve)));
  const stop = async () => {
    driverProcess.kill();
    x.kill();
    await Promise.all([ended(driverProcess), ended(x)]);
    proxy.close();
  };
  let driver;
  try {
    await poll('WebKitWebDriver', async () => {
      try {
        return (await fetch(`http://127.0.0.1:${port}/status`)).ok;
      } catch {
        return false;
      }
    });
    driver = await new Builder().usingServer(`http://127.0.0.1:${port}`)
      .withCapabilities({ browserName: 'MiniBrowser', unhandledPromptBehavior: 'accept', acceptInsecureCerts: Boolean(certificate),
        'webkitgtk:browserOptions': { args: ['--automation', `--proxy=${proxy.url}`] } })
      .build();
  } catch (e) {
    await stop();
    throw e;
  }
  let current = await driver.getWindowHandle();
  let first = current;
  const use = async (handle) => {
    if (current !== handle) await driver.switchTo().window(handle);
    current = handle;
  };
  const script = (fn) => `const done = arguments[arguments.length - 1];
    Promise.resolve().then(() => (${fn}).apply(null, arguments[0])).then(
      (value) => done({ value: value === undefined ? null : value }), (e) => done({ error: String(e && e.stack || e) }));`;
  return {
    async newPage({ viewport, deviceScaleFactor } = {}) {
      if (deviceScaleFactor && deviceScaleFactor !== 1) {
        throw new Error('WebKitWebDriver cannot change the device pixel ratio of a page');
      }
      let handle;
      if (first) {
        handle = first;
        first = null;
      } else {
        await driver.switchTo().newWindow('tab');
        handle = current = await driver.getWindowHandle();
      }
      const it = {
        requests: null,  // WebKitWebDriver does not report a page's requests
        failures: null,
        async evaluate(fn, arg) {
          await use(handle);
          const result = await driver.executeAsyncScript(script(fn), [arg]);
          if (result.error) throw new Error(result.error);
          return result.value;
        },
        async goto(url) {
          await use(handle);
          await driver.get(url);
        },
        async reload() {
          await use(handle);
          await driver.navigate().refresh();
        },
        waitFor: (fn, arg) => poll(`${fn}`, () => it.evaluate(fn, arg)),
        async click(selector) {
          await use(handle);
          await (await driver.findElement(By.css(selector))).click();
        },
        async type(selector, text) {
          await use(handle);
          // Focused as a script focuses it, so that the caret stays where it is.
          await driver.executeScript('arguments[0].focus()', await driver.findElement(By.css(selector)));
          await driver.actions().sendKeys(text).perform();
        },
        fill: (selector, text) => it.evaluate(insertText, [selector, text]),
        async press(chord) {
          // The keys of undo and redo reach the page but not WebKitGTK's editing commands when
          // WebKitWebDriver presses them: the command they stand for is given instead.
          const command = { 'Control+z': 'undo', 'Control+Shift+z': 'redo', 'Control+Shift+Z': 'redo', 'Control+y': 'redo' }[chord];
          if (command) return it.evaluate((command) => document.execCommand(command), command);
          await use(handle);
          const parts = chord.split('+').map((key) => keys[key] ?? key);
          const last = parts.pop();
          let actions = driver.actions();
          for (const key of parts) actions = actions.keyDown(key);
          actions = actions.sendKeys(last);
          for (const key of [...parts].reverse()) actions = actions.keyUp(key);
          await actions.perform();
        },
        // WebKitWebDriver cannot fill the GTK file chooser: the file is set on the input.
        setInputFiles: (selector, path) => filesSetInPage(it, selector, path),
        // Nor can it hand over a download: the page's link to the file is read in the page.
        download: (selector) => caughtDownload(it, selector),
        async screenshot() {
          await use(handle);
          return Buffer.from(await driver.takeScreenshot(), 'base64');
        },
        // WebKitWebDriver (2.50) knows no command to print a page: null says so.
        async pdf({ landscape = false } = {}) {
          await use(handle);
          try {
            return Buffer.from(await driver.printPage({ width: 21, height: 29.7, orientation: landscape ? 'landscape' : 'portrait' }), 'base64');
          } catch (e) {
            if (e.name === 'UnknownCommandError') return null;
            throw e;
          }
        },
        // The session ends with its last window, so the last is left blank for the next page.
        async close() {
          await use(handle);
          if ((await driver.getAllWindowHandles()).length === 1) {
            await driver.get('about:blank');
            first = handle;
            return;
          }
          await driver.close();
          const [left] = await driver.getAllWindowHandles();
          await driver.switchTo().window(left);
          current = left;
        },
      };
      if (viewport) await sizeViewport(it, driver, viewport);
      return it;
    },
    async close() {
      try {
        await driver.quit();
      } finally {
        await stop();
        await poll('the end of WebKit\'s processes', () => {
          try {
            rmSync(profile, { recursive: true, force: true });
            return true;
          } catch (e) {
            if (e.code !== 'ENOTEMPTY') throw e;
            return false;
          }
        });
      }
    },
  };
}

// A window's viewport is its size less the browser's own parts: the window is sized, the
// viewport measured, and the window sized again by what is missing.
async function sizeViewport(page, driver, { width, height }) {
  await page.evaluate(() => 0);
  for (let i = 0; i < 4; ++i) {
    const inner = await page.evaluate(() => [window.innerWidth, window.innerHeight]);
    if (inner[0] === width && inner[1] === height) return;
    const outer = await driver.manage().window().getRect();
    await driver.manage().window().setRect({ width: outer.width + width - inner[0], height: outer.height + height - inner[1] });
  }
  const inner = await page.evaluate(() => [window.innerWidth, window.innerHeight]);
  if (inner[0] !== width || inner[1] !== height) {
    // MiniBrowser's toolbar keeps its window some 450 px wide at the least.
    const error = new Error(`the viewport is ${inner.join(' × ')}, not ${width} × ${height}: the window is no smaller`);
    error.code = 'ERR_VIEWPORT_TOO_SMALL';
    throw error;
  }
}

// The canvas's pixels, red, green, blue, rows from the top.
export async function canvasPixels(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById('Image1');
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let binary = '';
    for (let i = 0; i < rgba.length; i += 4) binary += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
    return btoa(binary);
  });
  return Buffer.from(base64, 'base64');
}
