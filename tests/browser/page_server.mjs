// SPDX-License-Identifier: MIT
// A plain static server of the browser page's files, as a school's server would hand them out,
// noting each path it is asked for ("/" for the page itself), so that a request the engine does
// not report is seen too, and what it answered. It listens on the loopback address but is
// reached under the name schoolHost, which every engine the driver launches takes to that
// address: so the page is not on localhost, which browsers count as a secure context, but on a
// server of a school's network as learners meet it. Given a key and certificate (tls), it
// speaks HTTPS. stop() takes it off the network (as a network that is down would: every
// connection ends, nothing answers); start() puts it back on the same port, with the same
// address, serving what the folder then holds.
import { createServer as createHttpServer } from 'node:http';
import { createServer as createHttpsServer } from 'node:https';
import { readFileSync, statSync } from 'node:fs';
import { join, extname } from 'node:path';

export const schoolHost = 'vyr.school.test';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
};

export async function servePage(pageDir, { tls } = {}) {
  const asked = [];
  const answered = [];
  const handle = (request, response) => {
    asked.push(request.url);
    const name = new URL(request.url, 'http://localhost').pathname.slice(1) || 'index.html';
    let status = 404;
    let body = null;
    // Only the files of the folder itself, by plain names.
    if (/^[\w-][\w.-]*$/.test(name) && kTypes[extname(name)]) {
      try {
        if (statSync(join(pageDir, name)).isFile()) {
          body = readFileSync(join(pageDir, name));
          status = 200;
        }
      } catch {
        // not there: 404
      }
    }
    answered.push({ path: request.url, status });
    if (body) response.writeHead(200, { 'Content-Type': kTypes[extname(name)] }).end(body);
    else response.writeHead(404).end();
  };
  const server = tls ? createHttpsServer({ key: tls.key, cert: tls.cert }, handle) : createHttpServer(handle);
  let port = 0;
  const start = () => new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', reject);
      port = server.address().port;
      resolve();
    });
  });
  const stop = () => new Promise((resolve) => {
    server.close(() => resolve());
    server.closeAllConnections();
  });
  await start();
  return {
    base: `${tls ? 'https' : 'http'}://${schoolHost}:${port}/`,
    asked,
    answered,
    start,
    stop,
    close: () => {
      if (server.listening) stop();
    },
  };
}
