#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Draws the indicator lamps into resources/ (run once; the files are committed). The program's icon
is drawn in resources/korvane.svg; scripts/render-icons.sh renders its committed PNG and ICO."""
import struct, pathlib

OUT = pathlib.Path(__file__).resolve().parent.parent / "resources"

# The 16 colours of the classic VGA palette; the lamps use a few of them.
PALETTE = [(0,0,0),(128,0,0),(0,128,0),(128,128,0),(0,0,128),(128,0,128),(0,128,128),(192,192,192),
           (128,128,128),(255,0,0),(0,255,0),(255,255,0),(0,0,255),(255,0,255),(0,255,255),(255,255,255)]
OLIVE, WHITE = 3, 15

def lamp(fill, outline):
    w, h = 16, 10
    px = [[fill] * w for _ in range(h)]
    for x in range(w):
        px[0][x] = px[h-1][x] = outline
    for y in range(h):
        px[y][0] = px[y][w-1] = outline
    for x, y in ((0,0),(w-1,0),(0,h-1),(w-1,h-1)):
        px[y][x] = OLIVE                       # corners: the transparent colour
    for x, y in ((2,2),(3,2),(4,2),(2,3)):
        px[y][x] = WHITE                       # highlight at the upper left
    return px

def write_bmp4(path, px):
    h, w = len(px), len(px[0])
    row_bytes = ((w * 4 + 31) // 32) * 4
    rows = b""
    for y in reversed(range(h)):               # bottom-up
        row = bytearray()
        for x in range(0, w, 2):
            row.append((px[y][x] << 4) | (px[y][x+1] if x + 1 < w else 0))
        rows += bytes(row) + b"\0" * (row_bytes - len(row))
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    off = 14 + 40 + len(pal)
    hdr = struct.pack("<2sIHHI", b"BM", off + len(rows), 0, 0, off)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 4, 0, len(rows), 3780, 3780, 16, 0)
    path.write_bytes(hdr + info + pal + rows)

if __name__ == "__main__":
    write_bmp4(OUT / "On.bmp", lamp(10, 2))    # bright green, dark green outline
    write_bmp4(OUT / "Off.bmp", lamp(7, 8))    # light grey, grey outline
