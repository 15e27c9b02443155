#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""wm_icon.py WINDOW ICON.png: the window's _NET_WM_ICON holds, at the PNG's size, exactly
the PNG's pixels. The property gives each size as its width, its height and then one ARGB
word a pixel. Each pixel is compared as it is drawn, its colour weighted by its opacity: the
toolkit keeps a picture so, and writing it back as unweighted ARGB may move the colour of a
half-transparent pixel by one step, which no screen can show.

Exits 0 when it holds, 1 when it does not (saying why), 77 when Pillow is missing."""

import subprocess
import sys

try:
    from PIL import Image
except ImportError:
    print("SKIP: Pillow (python3-pil) is missing")
    sys.exit(77)


def icons(window):
    shown = subprocess.run(["xprop", "-id", window, "-notype", "32c", "_NET_WM_ICON"], capture_output=True,
                           text=True).stdout
    if "=" not in shown:
        return {}
    words = [int(w) for w in shown.split("=", 1)[1].replace(",", " ").split()]
    found = {}
    while len(words) >= 2:
        width, height = words[0], words[1]
        found[(width, height)] = words[2:2 + width * height]
        words = words[2 + width * height:]
    return found


def weighted(a, r, g, b):
    return (a << 24) | sum(((c * a + 127) // 255) << shift for c, shift in ((r, 16), (g, 8), (b, 0)))


def argb(pixel):
    r, g, b, a = pixel
    return weighted(a, r, g, b)


def from_word(w):
    return weighted(w >> 24, (w >> 16) & 0xFF, (w >> 8) & 0xFF, w & 0xFF)


def main():
    window, path = sys.argv[1], sys.argv[2]
    picture = Image.open(path).convert("RGBA")
    wanted = [argb(p) for p in picture.getdata()]
    found = icons(window)
    size = picture.size
    if size not in found:
        print(f"window {window} carries no {size[0]}x{size[1]} icon, only {sorted(found)}")
        return 1
    carried = [from_word(w) for w in found[size]]
    differ = [i for i, (a, b) in enumerate(zip(carried, wanted)) if a != b]
    if differ or len(carried) != len(wanted):
        i = differ[0] if differ else 0
        print(f"window {window}: {len(differ)} of {len(wanted)} pixels differ from {path}; "
              f"at ({i % size[0]}, {i // size[0]}) {carried[i]:08x}, not {wanted[i]:08x}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
