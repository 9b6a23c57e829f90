#!/usr/bin/env python3
"""Draws the About dialog's logo and writes it as a 24-bit BMP.

    python3 logo_bitmap.py OUT.bmp

The picture: a night-blue sky darkening upwards, a kestrel's outline made of flat-shaded
triangles (the plugin draws triangles), and the name below it in block letters.
"""
import struct
import sys

WIDTH, HEIGHT = 300, 110

# 5x7 block letters for the name.
LETTERS = {
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "N": ["10001", "11001", "10101", "10101", "10011", "10001", "10001"],
}


def edge(ax, ay, bx, by, px, py):
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax)


def triangle(pixels, a, b, c, colour):
    xs = [p[0] for p in (a, b, c)]
    ys = [p[1] for p in (a, b, c)]
    for y in range(max(0, min(ys)), min(HEIGHT, max(ys) + 1)):
        for x in range(max(0, min(xs)), min(WIDTH, max(xs) + 1)):
            w0 = edge(*b, *c, x, y)
            w1 = edge(*c, *a, x, y)
            w2 = edge(*a, *b, x, y)
            if (w0 >= 0 and w1 >= 0 and w2 >= 0) or (w0 <= 0 and w1 <= 0 and w2 <= 0):
                pixels[y][x] = colour


def text(pixels, word, left, top, scale, colour, shadow):
    for dx, dy, c in ((2, 2, shadow), (0, 0, colour)):
        x0 = left + dx
        for letter in word:
            for row, bits in enumerate(LETTERS[letter]):
                for col, bit in enumerate(bits):
                    if bit != "1":
                        continue
                    for sy in range(scale):
                        for sx in range(scale):
                            x = x0 + col * scale + sx
                            y = top + dy + row * scale + sy
                            if 0 <= x < WIDTH and 0 <= y < HEIGHT:
                                pixels[y][x] = c
            x0 += 6 * scale


def main():
    # Sky: rows from top (deep blue) to bottom (dusk purple).
    pixels = []
    for y in range(HEIGHT):
        t = y / (HEIGHT - 1)
        pixels.append([(int(20 + 70 * t), int(24 + 16 * t), int(70 + 40 * t))] * WIDTH)
    # The bird, wings spread, as flat triangles (x, y with y downwards).
    body = [
        ((150, 14), (138, 40), (162, 40), (230, 150, 60)),    # head and back
        ((138, 40), (162, 40), (150, 62), (200, 110, 40)),    # tail
        ((140, 30), (70, 18), (96, 44), (250, 190, 90)),      # left wing, upper
        ((96, 44), (70, 18), (40, 40), (210, 140, 60)),       # left wing tip
        ((160, 30), (230, 18), (204, 44), (250, 190, 90)),    # right wing, upper
        ((204, 44), (230, 18), (260, 40), (210, 140, 60)),    # right wing tip
        ((146, 16), (154, 16), (150, 10), (60, 40, 30)),      # beak
    ]
    for a, b, c, colour in body:
        triangle(pixels, a, b, c, colour)
    text(pixels, "KESTRINE", (WIDTH - (8 * 6 - 1) * 4) // 2, 72, 4, (255, 230, 160), (40, 20, 40))

    row_bytes = WIDTH * 3
    padding = (4 - row_bytes % 4) % 4
    data = bytearray()
    for y in range(HEIGHT - 1, -1, -1):  # bottom row first
        for r, g, b in pixels[y]:
            data += bytes((b, g, r))
        data += b"\0" * padding
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(data), 2834, 2834, 0, 0)
    with open(sys.argv[1], "wb") as out:
        out.write(header + info + data)


if __name__ == "__main__":
    main()
