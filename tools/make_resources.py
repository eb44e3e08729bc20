#!/usr/bin/env python3
"""Draws the indicator lamps and the program icon into resources/ (run once; the files are committed)."""
import struct, zlib, pathlib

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

def write_png(path, rgba_rows):
    h, w = len(rgba_rows), len(rgba_rows[0])
    raw = b"".join(b"\0" + b"".join(struct.pack("BBBB", *p) for p in row) for row in rgba_rows)
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    path.write_bytes(png)

def write_ico4(path, px, mask):
    """A 16-colour icon with its transparency mask, the classic DIB form every Windows reads."""
    h, w = len(px), len(px[0])
    xor = b""
    for y in reversed(range(h)):
        xor += bytes((px[y][x] << 4) | px[y][x+1] for x in range(0, w, 2))
    and_row = ((w + 31) // 32) * 4
    andm = b""
    for y in reversed(range(h)):
        bits = 0
        for x in range(w):
            bits = (bits << 1) | (1 if mask[y][x] else 0)
        andm += bits.to_bytes(w // 8, "big") + b"\0" * (and_row - w // 8)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    dib = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 4, 0, len(xor) + len(andm), 0, 0, 16, 0) + pal + xor + andm
    head = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", w, h, 16, 0, 1, 4, len(dib), 6 + 16)
    path.write_bytes(head + dib)

# Icon: a dark blue platter with its spindle and a head arm, on a transparent background.
ICON = [
    "................",
    ".....######.....",
    "...##......##...",
    "..#..........#..",
    ".#............#.",
    ".#............#.",
    "#......##......#",
    "#.....#..#.....#",
    "#.....#..#...###",
    "#......##...##.#",
    ".#.........##.#.",
    ".#........##..#.",
    "..#......##..#..",
    "...##...#..##...",
    ".....######.....",
    "................",
]

if __name__ == "__main__":
    write_bmp4(OUT / "On.bmp", lamp(10, 2))    # bright green, dark green outline
    write_bmp4(OUT / "Off.bmp", lamp(7, 8))    # light grey, grey outline
    blue, clear = (0, 0, 128, 255), (0, 0, 0, 0)
    write_png(OUT / "korvane.png", [[blue if c == "#" else clear for c in row] for row in ICON])
    write_ico4(OUT / "korvane.ico", [[4 if c == "#" else 0 for c in row] for row in ICON],
               [[c != "#" for c in row] for row in ICON])
