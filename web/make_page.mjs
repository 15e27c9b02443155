// SPDX-License-Identifier: MIT
// Puts the page together: node make_page.mjs TEMPLATE MODULE_JS MODULE_WASM OUTPUT [ICON_PNG].
// The module's code in WebAssembly goes into the page gzip-compressed and in base64, in an
// element of its own that no script engine parses (rather than in a string of a script, which
// the engine would scan on every load); the page's script inflates it with the browser's own
// DecompressionStream and compiles it as it comes. Compressed, the page has less than half the
// text to read before it can start.
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { gzipSync, constants } from 'node:zlib';

const [template, moduleJs, moduleWasm, output, icon] = process.argv.slice(2);
if (!output) {
  console.error('usage: node make_page.mjs TEMPLATE MODULE_JS MODULE_WASM OUTPUT [ICON_PNG]');
  process.exit(2);
}
// A line "/*@include NAME.js@*/" of the template is replaced by the file page/NAME.js beside
// the template, so that each of the page's features keeps its code in a file of its own and
// still sees the names of the script it is put into.
const pageParts = join(dirname(template), 'page');
const page = readFileSync(template, 'utf8').replace(/^[ \t]*\/\*@include ([\w.-]+\.js)@\*\/[ \t]*$/gm, (line, name) => {
  const part = readFileSync(join(pageParts, name), 'utf8');
  if (/<\/script/i.test(part)) {
    console.error(`${name} holds </script and cannot be put inside the page`);
    process.exit(1);
  }
  return part.replace(/\n$/, '');
});
// The page's icon goes in as a data: address, so that no way of opening the page (from the disk,
// a stick, any server) asks for an icon file that may not be beside it.
let pageWithIcon = page;
if (icon) {
  const emptyIcon = '<link rel="icon" href="data:,">';
  if (!page.includes(emptyIcon)) {
    console.error(`the template ${template} has no ${emptyIcon} for the icon`);
    process.exit(1);
  }
  const png = readFileSync(icon);
  if (png.readUInt32BE(0) !== 0x89504e47) {
    console.error(`${icon} is not a PNG file`);
    process.exit(1);
  }
  pageWithIcon = page.replace(emptyIcon, () => `<link rel="icon" type="image/png" href="data:image/png;base64,${png.toString('base64')}">`);
}
const script = readFileSync(moduleJs, 'utf8');
// Inside a script element nothing may close it early.
if (/<\/script/i.test(script)) {
  console.error(`the module's script ${moduleJs} holds </script and cannot be put inside the page`);
  process.exit(1);
}
const wasm = readFileSync(moduleWasm);
if (wasm.readUInt32BE(0) !== 0x0061736d) {
  console.error(`${moduleWasm} is not a WebAssembly module`);
  process.exit(1);
}
// gzip's header holds no time or name here, so the same module gives the same page.
const packed = gzipSync(wasm, { level: constants.Z_BEST_COMPRESSION }).toString('base64');
const mark = '<script>\n/*@VYR_MODULE@*/';
if (!pageWithIcon.includes(mark)) {
  console.error(`the template ${template} has no place for the module`);
  process.exit(1);
}
const element = `<script type="application/octet-stream" id="vyrWasm">${packed}</script>\n`;
// A function as the replacement, so that "$" in the module's script is taken as it is.
writeFileSync(output, pageWithIcon.replace(mark, () => `${element}<script>\n${script}`));
