#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Checks a screenshot against a picture shown at a device pixel ratio R: device pixel (u, v)
must show picture pixel (floor(u / R), floor(v / R)).

  pixels.py same SHOT PICTURE R    the whole shot is the picture at R
  pixels.py find SHOT PICTURE R    somewhere in the shot is the picture at R (prints where)

Exits 0 when it holds, 1 when it does not, 77 when Pillow is missing.
"""

import math
import sys

try:
    from PIL import Image, ImageChops
except ImportError:
    print("SKIP: Pillow (python3-pil) is missing")
    sys.exit(77)


def at_ratio(picture, ratio):
    width, height = math.ceil(picture.width * ratio), math.ceil(picture.height * ratio)
    columns = [min(math.floor(u / ratio), picture.width - 1) for u in range(width)]
    rows = [min(math.floor(v / ratio), picture.height - 1) for v in range(height)]
    source = picture.load()
    shown = Image.new("RGB", (width, height))
    target = shown.load()
    for v in range(height):
        for u in range(width):
            target[u, v] = source[columns[u], rows[v]]
    return shown


def main():
    if len(sys.argv) != 5 or sys.argv[1] not in ("same", "find"):
        print(__doc__)
        return 2
    mode, shot_path, picture_path, ratio = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
    shot = Image.open(shot_path).convert("RGB")
    expected = at_ratio(Image.open(picture_path).convert("RGB"), ratio)
    if mode == "same":
        if shot.size != expected.size:
            print("the shot is %dx%d, the picture at %g is %dx%d" % (*shot.size, ratio, *expected.size))
            return 1
        box = ImageChops.difference(shot, expected).getbbox()
        if box is not None:
            print("pixels differ within", box)
            return 1
        print("every device pixel shows its picture pixel (%d colours)" % len(shot.getcolors(1 << 24)))
        return 0
    pixels, first = shot.load(), expected.getpixel((0, 0))
    for y in range(shot.height - expected.height + 1):
        for x in range(shot.width - expected.width + 1):
            if pixels[x, y] == first and ImageChops.difference(
                    shot.crop((x, y, x + expected.width, y + expected.height)), expected).getbbox() is None:
                print("found at %d, %d" % (x, y))
                return 0
    print("the picture at %g is nowhere in the shot" % ratio)
    return 1


if __name__ == "__main__":
    sys.exit(main())
