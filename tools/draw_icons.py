#!/usr/bin/env python3
"""Draws the program's images with the standard library only and writes them
as PNG files: the tray and application icon (64x64, transparent) and the
splash bitmap of the About box (380x200). Run it again after changing a
drawing; the program embeds the files at build time.

    tools/draw_icons.py packaging/linux/icons
"""
import math
import os
import struct
import sys
import zlib

BLUE_TOP = (38, 110, 190)
BLUE_BOTTOM = (20, 62, 128)
WHITE = (255, 255, 255)

# 5x7 capitals for the splash title.
FONT = {
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
}


def write_png(path, width, height, rows):
    """rows: list of height lists of width (r, g, b, a) tuples."""
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def over(dst, color, alpha):
    """Paints color with coverage alpha (0..1) over the RGBA pixel dst."""
    r, g, b, a = dst
    a0 = a / 255.0
    out_a = alpha + a0 * (1 - alpha)
    if out_a <= 0:
        return (0, 0, 0, 0)
    rgb = [
        (c * alpha + d * a0 * (1 - alpha)) / out_a for c, d in zip(color, (r, g, b))
    ]
    return (int(round(rgb[0])), int(round(rgb[1])), int(round(rgb[2])), int(round(out_a * 255)))


def coverage(distance):
    """Anti-aliased coverage of a pixel whose centre lies distance outside an edge."""
    return max(0.0, min(1.0, 0.5 - distance))


def rounded_box_distance(x, y, left, top, right, bottom, radius):
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return math.hypot(x - cx, y - cy) - radius


def draw_logo(rows, ox, oy, size):
    """The logo: a rounded blue square holding a white ring with a tail (a Q)."""
    s = size / 64.0
    for y in range(size):
        for x in range(size):
            px, py = x + 0.5, y + 0.5
            box = rounded_box_distance(px, py, 2 * s, 2 * s, size - 2 * s, size - 2 * s, 12 * s)
            pixel = rows[oy + y][ox + x]
            if box < 0.5:
                shade = mix(BLUE_TOP, BLUE_BOTTOM, py / size)
                pixel = over(pixel, shade, coverage(box))
            # The ring.
            ring = abs(math.hypot(px - 30 * s, py - 30 * s) - 16 * s) - 4.5 * s
            # The tail: a thick segment from the ring's lower right outwards.
            ax, ay, bx, by = 38 * s, 38 * s, 50 * s, 50 * s
            t = max(0.0, min(1.0, ((px - ax) * (bx - ax) + (py - ay) * (by - ay)) /
                             ((bx - ax) ** 2 + (by - ay) ** 2)))
            tail = math.hypot(px - (ax + t * (bx - ax)), py - (ay + t * (by - ay))) - 4.5 * s
            shape = min(ring, tail)
            if shape < 0.5 and box < 0:
                pixel = over(pixel, WHITE, coverage(shape))
            rows[oy + y][ox + x] = pixel


def draw_text(rows, text, ox, oy, scale, color):
    for index, letter in enumerate(text):
        glyph = FONT[letter]
        for gy, line in enumerate(glyph):
            for gx, bit in enumerate(line):
                if bit != "1":
                    continue
                for y in range(scale):
                    for x in range(scale):
                        rows[oy + gy * scale + y][ox + (index * 6 + gx) * scale + x] = color + (255,)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(folder, exist_ok=True)

    icon = [[(0, 0, 0, 0)] * 64 for _ in range(64)]
    draw_logo(icon, 0, 0, 64)
    write_png(os.path.join(folder, "quorix.png"), 64, 64, icon)

    width, height = 380, 200
    splash = []
    for y in range(height):
        shade = mix((255, 255, 255), (214, 228, 245), y / (height - 1))
        splash.append([shade + (255,)] * width)
    # A band under the title and a thin rule above the version lines.
    for y in range(100, 104):
        for x in range(16, width - 16):
            splash[y][x] = BLUE_TOP + (255,)
    draw_logo(splash, 16, 16, 72)
    draw_text(splash, "QUORIX", 110, 26, 6, BLUE_BOTTOM)
    write_png(os.path.join(folder, "quorix-splash.png"), width, height, splash)


if __name__ == "__main__":
    main()
