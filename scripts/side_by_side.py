#!/usr/bin/env python3
"""Side-by-side picture of a frame before and after a change: before | after | where they
differ (changed pixels bright magenta over a dimmed copy of the after picture). Reads the
8-bit RGB PNG files kestrine-host writes; writes one PNG.

    side_by_side.py BEFORE.png AFTER.png OUT.png   (BEFORE may be missing: shown grey)
Prints the number of pixels that differ."""
import os
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": not a PNG file")
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 2:
                raise ValueError(path + ": only 8-bit RGB pictures are read")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 3] if i >= 3 else 0
            up = previous[i]
            corner = previous[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + pred) & 255
        rows.append(line)
        previous = line
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    before_path, after_path, out_path = sys.argv[1:]
    # A frame only one of the two runs presented stands beside a grey picture of its size.
    if not os.path.exists(before_path) and not os.path.exists(after_path):
        sys.exit("neither %s nor %s exists" % (before_path, after_path))
    if os.path.exists(after_path):
        aw, ah, after = read_png(after_path)
    if os.path.exists(before_path):
        bw, bh, before = read_png(before_path)
    else:
        bw, bh, before = aw, ah, [bytearray([96] * aw * 3) for _ in range(ah)]
    if not os.path.exists(after_path):
        aw, ah, after = bw, bh, [bytearray([96] * bw * 3) for _ in range(bh)]
    gap = 8
    width, height = bw + aw + aw + 2 * gap, max(bh, ah)
    out = [bytearray([255] * width * 3) for _ in range(height)]
    differ = 0
    for y in range(height):
        row = out[y]
        if y < bh:
            row[0:bw * 3] = before[y]
        if y < ah:
            row[(bw + gap) * 3:(bw + gap + aw) * 3] = after[y]
            base = (bw + aw + 2 * gap) * 3
            for x in range(aw):
                a = after[y][x * 3:x * 3 + 3]
                b = before[y][x * 3:x * 3 + 3] if y < bh and x < bw else None
                if a != b:
                    differ += 1
                    row[base + x * 3:base + x * 3 + 3] = b"\xff\x00\xff"
                else:
                    row[base + x * 3:base + x * 3 + 3] = bytes(c // 4 for c in a)
    write_png(out_path, width, height, out)
    print(differ)


if __name__ == "__main__":
    main()
