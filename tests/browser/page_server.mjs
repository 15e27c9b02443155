// SPDX-License-Identifier: MIT
// A plain static server of the browser page's two files on the loopback address, as a school's
// server would hand them out, noting each path it is asked for ("/" for the page itself), so
// that a request the engine does not report is seen too.
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

export async function servePage(pageDir) {
  const asked = [];
  const server = createServer((request, response) => {
    asked.push(request.url);
    const name = new URL(request.url, 'http://localhost').pathname.slice(1) || 'index.html';
    if (!['index.html', 'help.html'].includes(name)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }).end(readFileSync(join(pageDir, name)));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { base: `http://127.0.0.1:${server.address().port}/`, asked, close: () => server.close() };
}
