#!/usr/bin/env python3
"""Reads back what a screenshot shows. Usage:
  screen.py changed BEFORE.png AFTER.png X0 Y0 X1 Y1   box of the pixels that differ inside the region
  screen.py colour SHOT.png RRGGBB                      box of the pixels of that colour
  screen.py rows SHOT.png X0 Y0 X1 Y1 RRGGBB            bands of rows holding anything but that colour
A box prints as "X Y WIDTH HEIGHT", a band as "Y0 Y1" (inclusive); nothing found exits 1."""
import subprocess
import sys


def load(path):
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                          capture_output=True, text=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                          capture_output=True).stdout
    return width, height, data


def pixel(image, x, y):
    width, _, data = image
    i = (y * width + x) * 3
    return data[i], data[i + 1], data[i + 2]


def near(a, b, tolerance=24):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def region(image, args):
    width, height, _ = image
    x0, y0, x1, y1 = (int(v) for v in args)
    return max(0, x0), max(0, y0), min(width, x1), min(height, y1)


def box(points):
    if not points:
        sys.exit(1)
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    print(min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)


def hex_colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def main(argv):
    command = argv[1]
    if command == "changed":
        before, after = load(argv[2]), load(argv[3])
        x0, y0, x1, y1 = region(after, argv[4:8])
        box([(x, y) for y in range(y0, y1) for x in range(x0, x1)
             if not near(pixel(before, x, y), pixel(after, x, y))])
    elif command == "colour":
        image = load(argv[2])
        colour = hex_colour(argv[3])
        width, height, _ = image
        box([(x, y) for y in range(height) for x in range(width)
             if near(pixel(image, x, y), colour, 8)])
    elif command == "rows":
        image = load(argv[2])
        x0, y0, x1, y1 = region(image, argv[3:7])
        background = hex_colour(argv[7])
        marked = [any(not near(pixel(image, x, y), background, 40) for x in range(x0, x1))
                  for y in range(y0, y1)]
        bands, start = [], None
        for offset, on in enumerate(marked + [False]):
            if on and start is None:
                start = offset
            elif not on and start is not None:
                bands.append((y0 + start, y0 + offset - 1))
                start = None
        if not bands:
            sys.exit(1)
        for top, bottom in bands:
            print(top, bottom)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
