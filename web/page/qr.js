// SPDX-License-Identifier: MIT
// The QR code of a link, for a projector: byte mode only (a link is ASCII), versions 1 to 40,
// the smallest version that holds the bytes at the level L, then the strongest level that
// still fits that version, since a projected code is read from afar and at an angle.
// qrCodeOf(bytes) gives { size, dark: Uint8Array(size * size), version, level }, or null
// when the bytes are more than a version 40 code holds (2 953 at the level L).
const qrCodeOf = (() => {
  const levels = ["L", "M", "Q", "H"];
  // The two bits each level is written as in the format information.
  const formatBitsOf = { L: 1, M: 0, Q: 3, H: 2 };
  // For each level, by version (index 0 unused): the error correction codewords of a block,
  // and the number of blocks.
  const eccPerBlock = {
    L: [0, 7, 10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28, 28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30],
    M: [0, 10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26, 26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28],
    Q: [0, 13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30, 28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30],
    H: [0, 17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28, 30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30],
  };
  const blocks = {
    L: [0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 4, 4, 4, 4, 4, 6, 6, 6, 6, 7, 8, 8, 9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25],
    M: [0, 1, 1, 1, 2, 2, 4, 4, 4, 5, 5, 5, 8, 9, 9, 10, 10, 11, 13, 14, 16, 17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49],
    Q: [0, 1, 1, 2, 2, 4, 4, 6, 6, 8, 8, 8, 10, 12, 16, 12, 17, 16, 18, 21, 20, 23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68],
    H: [0, 1, 1, 2, 4, 4, 4, 5, 6, 8, 8, 11, 11, 16, 16, 18, 16, 19, 21, 25, 25, 25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81],
  };

  // The modules left for data and error correction once the fixed patterns are placed.
  function dataModules(version) {
    let n = (16 * version + 128) * version + 64;
    if (version >= 2) {
      const aligned = Math.floor(version / 7) + 2;
      n -= (25 * aligned - 10) * aligned - 55;
      if (version >= 7) n -= 36;
    }
    return n;
  }
  const codewords = (version) => Math.floor(dataModules(version) / 8);
  const dataCodewords = (version, level) => codewords(version) - eccPerBlock[level][version] * blocks[level][version];
  // Mode, count and the bytes, in bits.
  const bitsFor = (version, count) => 4 + (version < 10 ? 8 : 16) + 8 * count;
  const fits = (version, level, count) => bitsFor(version, count) <= dataCodewords(version, level) * 8;

  function alignmentCentres(version) {
    if (version === 1) return [];
    const count = Math.floor(version / 7) + 2;
    const size = version * 4 + 17;
    const step = version === 32 ? 26 : Math.ceil((version * 4 + 4) / (count * 2 - 2)) * 2;
    const centres = [6];
    for (let at = size - 7; centres.length < count; at -= step) centres.splice(1, 0, at);
    return centres;
  }

  // Reed-Solomon over GF(256) with the polynomial x^8 + x^4 + x^3 + x^2 + 1.
  const exp = new Uint8Array(512);
  const log = new Uint8Array(256);
  for (let i = 0, x = 1; i < 255; ++i, x = (x << 1) ^ (x & 0x80 ? 0x11d : 0)) {
    exp[i] = x;
    log[x] = i;
  }
  for (let i = 255; i < 512; ++i) exp[i] = exp[i - 255];
  const times = (a, b) => (a === 0 || b === 0 ? 0 : exp[log[a] + log[b]]);
  function generator(degree) {
    // The product of (x - 2^i) for i below the degree, highest term (1) left out.
    const g = new Uint8Array(degree);
    g[degree - 1] = 1;
    let root = 1;
    for (let i = 0; i < degree; ++i) {
      for (let j = 0; j < degree; ++j) {
        g[j] = times(g[j], root);
        if (j + 1 < degree) g[j] ^= g[j + 1];
      }
      root = times(root, 2);
    }
    return g;
  }
  function remainder(data, g) {
    const r = new Uint8Array(g.length);
    for (const byte of data) {
      const factor = byte ^ r[0];
      r.copyWithin(0, 1);
      r[r.length - 1] = 0;
      for (let i = 0; i < g.length; ++i) r[i] ^= times(g[i], factor);
    }
    return r;
  }

  // The data codewords: mode, count, bytes, the end mark and the pad codewords.
  function dataOf(bytes, version, level) {
    const capacity = dataCodewords(version, level);
    const out = new Uint8Array(capacity);
    let bit = 0;
    const put = (value, length) => {
      for (let i = length - 1; i >= 0; --i, ++bit) if ((value >>> i) & 1) out[bit >>> 3] |= 0x80 >>> (bit & 7);
    };
    put(4, 4);
    put(bytes.length, version < 10 ? 8 : 16);
    for (const byte of bytes) put(byte, 8);
    bit += Math.min(4, capacity * 8 - bit);
    for (let at = Math.ceil(bit / 8), pad = 0xec; at < capacity; ++at, pad ^= 0xec ^ 0x11) out[at] = pad;
    return out;
  }

  // The blocks with their error correction, interleaved: the data codewords column by column
  // (the longer blocks last), then the error correction codewords likewise.
  function interleaved(data, version, level) {
    const count = blocks[level][version];
    const ecc = eccPerBlock[level][version];
    const total = codewords(version);
    const shortBlocks = count - (total % count);
    const shortData = Math.floor(total / count) - ecc;
    const g = generator(ecc);
    const dataBlocks = [];
    const eccBlocks = [];
    for (let i = 0, at = 0; i < count; ++i) {
      const length = shortData + (i < shortBlocks ? 0 : 1);
      const block = data.subarray(at, at + length);
      at += length;
      dataBlocks.push(block);
      eccBlocks.push(remainder(block, g));
    }
    const out = [];
    for (let i = 0; i <= shortData; ++i) for (const block of dataBlocks) if (i < block.length) out.push(block[i]);
    for (let i = 0; i < ecc; ++i) for (const block of eccBlocks) out.push(block[i]);
    return out;
  }

  const masks = [
    (x, y) => (x + y) % 2 === 0,
    (x, y) => y % 2 === 0,
    (x) => x % 3 === 0,
    (x, y) => (x + y) % 3 === 0,
    (x, y) => (Math.floor(x / 3) + Math.floor(y / 2)) % 2 === 0,
    (x, y) => ((x * y) % 2) + ((x * y) % 3) === 0,
    (x, y) => (((x * y) % 2) + ((x * y) % 3)) % 2 === 0,
    (x, y) => (((x + y) % 2) + ((x * y) % 3)) % 2 === 0,
  ];

  // How hard a code is to read, as the four rules count it: runs of one colour, two by two
  // squares, shapes like a finder pattern, and an uneven share of dark modules.
  function penalty(dark, size) {
    let score = 0;
    const at = (x, y) => dark[y * size + x];
    for (let pass = 0; pass < 2; ++pass) {
      const cell = pass === 0 ? (i, j) => at(j, i) : (i, j) => at(i, j);
      for (let i = 0; i < size; ++i) {
        let run = 1;
        for (let j = 1; j <= size; ++j) {
          if (j < size && cell(i, j) === cell(i, j - 1)) {
            ++run;
            continue;
          }
          if (run >= 5) score += run - 2;
          run = 1;
        }
        // 1011101 with four light modules on one side (outside the code counts as light).
        const light = (j) => j < 0 || j >= size || !cell(i, j);
        for (let j = -4; j < size; ++j) {
          let finder = true;
          for (let k = 0; k < 7 && finder; ++k) {
            const want = k !== 1 && k !== 5;
            finder = j + k >= 0 && j + k < size && Boolean(cell(i, j + k)) === want;
          }
          if (!finder) continue;
          if ((light(j - 1) && light(j - 2) && light(j - 3) && light(j - 4)) ||
              (light(j + 7) && light(j + 8) && light(j + 9) && light(j + 10))) score += 40;
        }
      }
    }
    for (let y = 0; y + 1 < size; ++y) {
      for (let x = 0; x + 1 < size; ++x) {
        const c = at(x, y);
        if (c === at(x + 1, y) && c === at(x, y + 1) && c === at(x + 1, y + 1)) score += 3;
      }
    }
    let darkCount = 0;
    for (const module of dark) darkCount += module;
    const total = size * size;
    score += (Math.ceil(Math.abs(darkCount * 20 - total * 10) / total) - 1) * 10;
    return score;
  }

  function layout(bytes, version, level) {
    const size = version * 4 + 17;
    const dark = new Uint8Array(size * size);
    const fixed = new Uint8Array(size * size);
    const set = (x, y, on) => {
      dark[y * size + x] = on ? 1 : 0;
      fixed[y * size + x] = 1;
    };
    for (let i = 0; i < size; ++i) {
      set(6, i, i % 2 === 0);
      set(i, 6, i % 2 === 0);
    }
    for (const [cx, cy] of [[3, 3], [size - 4, 3], [3, size - 4]]) {
      for (let dy = -4; dy <= 4; ++dy) {
        for (let dx = -4; dx <= 4; ++dx) {
          const x = cx + dx;
          const y = cy + dy;
          const ring = Math.max(Math.abs(dx), Math.abs(dy));
          if (x >= 0 && x < size && y >= 0 && y < size) set(x, y, ring !== 2 && ring !== 4);
        }
      }
    }
    const centres = alignmentCentres(version);
    const last = centres.length - 1;
    centres.forEach((cy, i) => centres.forEach((cx, j) => {
      // Not over the three finder patterns.
      if ((i === 0 && j === 0) || (i === 0 && j === last) || (i === last && j === 0)) return;
      for (let dy = -2; dy <= 2; ++dy) for (let dx = -2; dx <= 2; ++dx) set(cx + dx, cy + dy, Math.max(Math.abs(dx), Math.abs(dy)) !== 1);
    }));
    // The format areas are reserved now and written for each mask below.
    const format = (bits) => {
      for (let i = 0; i <= 5; ++i) set(8, i, (bits >>> i) & 1);
      set(8, 7, (bits >>> 6) & 1);
      set(8, 8, (bits >>> 7) & 1);
      set(7, 8, (bits >>> 8) & 1);
      for (let i = 9; i < 15; ++i) set(14 - i, 8, (bits >>> i) & 1);
      for (let i = 0; i < 8; ++i) set(size - 1 - i, 8, (bits >>> i) & 1);
      for (let i = 8; i < 15; ++i) set(8, size - 15 + i, (bits >>> i) & 1);
      set(8, size - 8, true);
    };
    format(0);
    if (version >= 7) {
      let r = version;
      for (let i = 0; i < 12; ++i) r = (r << 1) ^ ((r >>> 11) * 0x1f25);
      const bits = (version << 12) | r;
      for (let i = 0; i < 18; ++i) {
        const on = (bits >>> i) & 1;
        const a = size - 11 + (i % 3);
        const b = Math.floor(i / 3);
        set(a, b, on);
        set(b, a, on);
      }
    }

    // The codewords in two-module columns from the right, up and down in turn, the vertical
    // timing pattern's column skipped.
    const stream = interleaved(dataOf(bytes, version, level), version, level);
    let bit = 0;
    for (let right = size - 1; right >= 1; right -= 2) {
      if (right === 6) right = 5;
      const upward = ((right + 1) & 2) === 0;
      for (let v = 0; v < size; ++v) {
        const y = upward ? size - 1 - v : v;
        for (let j = 0; j < 2; ++j) {
          const x = right - j;
          if (fixed[y * size + x]) continue;
          if (bit < stream.length * 8) dark[y * size + x] = (stream[bit >>> 3] >>> (7 - (bit & 7))) & 1;
          ++bit;
        }
      }
    }

    const formatOf = (mask) => {
      const value = (formatBitsOf[level] << 3) | mask;
      let r = value;
      for (let i = 0; i < 10; ++i) r = (r << 1) ^ ((r >>> 9) * 0x537);
      return ((value << 10) | r) ^ 0x5412;
    };
    const withMask = (mask) => {
      const out = dark.slice();
      const rule = masks[mask];
      for (let y = 0; y < size; ++y) for (let x = 0; x < size; ++x) if (!fixed[y * size + x] && rule(x, y)) out[y * size + x] ^= 1;
      return out;
    };
    let best = null;
    for (let mask = 0; mask < 8; ++mask) {
      format(formatOf(mask));
      const candidate = withMask(mask);
      const score = penalty(candidate, size);
      if (best === null || score < best.score) best = { score, dark: candidate };
    }
    return { size, dark: best.dark, version, level };
  }

  return (bytes) => {
    let version = 1;
    while (version <= 40 && !fits(version, "L", bytes.length)) ++version;
    if (version > 40) return null;
    let level = "L";
    for (const stronger of levels.slice(1)) if (fits(version, stronger, bytes.length)) level = stronger;
    return layout(bytes, version, level);
  };
})();
