#!/usr/bin/env python3
"""Draws assets/icons/VeskoCoin.png, the dollar coin shown in reward notices.

Pure standard library (zlib + struct), so it runs anywhere Python 3 does:

    python3 tools/make_coin_icon.py

A gold disc with a darker rim, a soft highlight towards the top left and a
raised "$"-like mark, antialiased by 4x4 supersampling. Deterministic output.
"""

import math
import struct
import sys
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
OUT = ROOT / "assets" / "icons" / "VeskoCoin.png"
SIZE = 128
SAMPLES = 4

RIM = (176, 116, 18)
FACE = (246, 190, 48)
FACE_LIGHT = (255, 234, 140)
MARK = (196, 132, 20)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def in_mark(x, y):
    """A stylised "$": an S built from two arcs, and a vertical bar."""
    if abs(x) < 0.045 and abs(y) < 0.46:
        return True
    r_outer, r_inner = 0.2, 0.1
    for cy, open_side in ((-0.17, 1), (0.17, -1)):
        d = math.hypot(x, y - cy)
        if r_inner <= d <= r_outer:
            # Upper arc is open on the right, lower arc on the left.
            if open_side * x > 0 and open_side * (y - cy) > -0.02:
                continue
            return True
    return False


def shade(px, py):
    """Colour and coverage of one sample; coordinates in [-1, 1]."""
    d = math.hypot(px, py)
    if d > 0.96:
        return None
    if d > 0.82:
        return RIM
    light = max(0.0, 1.0 - math.hypot(px + 0.35, py + 0.35) / 1.1)
    colour = mix(FACE, FACE_LIGHT, light * 0.8)
    if in_mark(px / 0.82, py / 0.82):
        colour = MARK
    return colour


def render():
    rows = []
    for y in range(SIZE):
        row = bytearray([0])  # filter type: none
        for x in range(SIZE):
            acc = [0.0, 0.0, 0.0]
            hits = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    px = (x + (sx + 0.5) / SAMPLES) / SIZE * 2 - 1
                    py = (y + (sy + 0.5) / SAMPLES) / SIZE * 2 - 1
                    c = shade(px, py)
                    if c is not None:
                        hits += 1
                        for i in range(3):
                            acc[i] += c[i]
            if hits:
                row += bytes(int(round(acc[i] / hits)) for i in range(3))
                row.append(int(round(255 * hits / SAMPLES ** 2)))
            else:
                row += b"\0\0\0\0"
        rows.append(bytes(row))
    return b"".join(rows)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
    png += chunk(b"IDAT", zlib.compress(render(), 9)) + chunk(b"IEND", b"")
    OUT.parent.mkdir(parents=True, exist_ok=True)
    OUT.write_bytes(png)
    print(f"wrote {OUT.relative_to(ROOT)} ({SIZE}x{SIZE})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
