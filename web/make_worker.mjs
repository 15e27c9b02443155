// SPDX-License-Identifier: MIT
// Makes the page's service worker: node make_worker.mjs TEMPLATE OUTPUT FILE...
// Puts into the template the names of the files the worker keeps (each FILE, by its name alone,
// all in the worker's folder) and a version made from their names and bytes, so that any change
// to one of them makes a worker of other bytes, which is how the browser learns of a new version.
import { readFileSync, writeFileSync } from 'node:fs';
import { basename } from 'node:path';
import { createHash } from 'node:crypto';

const [template, output, ...files] = process.argv.slice(2);
if (!output || files.length === 0) {
  console.error('usage: node make_worker.mjs TEMPLATE OUTPUT FILE...');
  process.exit(2);
}
const hash = createHash('sha256');
const names = [];
for (const file of files) {
  const name = basename(file);
  const bytes = readFileSync(file);
  // Each name and length before the bytes, so that no two sets of files give the same stream.
  hash.update(`${name}\0${bytes.length}\0`);
  hash.update(bytes);
  names.push(name);
}
const version = hash.digest('hex').slice(0, 16);
let worker = readFileSync(template, 'utf8');
for (const mark of ['/*@VERSION@*/', '/*@FILES@*/[]']) {
  if (!worker.includes(mark)) {
    console.error(`the template ${template} has no ${mark}`);
    process.exit(1);
  }
}
worker = worker.replace('/*@VERSION@*/', () => version).replace('/*@FILES@*/[]', () => JSON.stringify(names));
writeFileSync(output, worker);
