#!/usr/bin/env python3
"""Draws the game's application icons into packaging/icons/:

    scalable.svg            the icon as vector shapes
    48.png 128.png 256.png  the same shapes rasterised at those sizes

The motif is the table's own: the red main ball on the start line of the felt,
aimed along a dotted line at a gold ball. The colours are the game's palette
(content/Palette.h). One list of shapes feeds both outputs, so the pictures
agree at every size. Pure standard library (zlib + struct), deterministic:

    python3 tools/make_app_icons.py
"""

import math
import struct
import sys
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
OUT = ROOT / "packaging" / "icons"
SIZES = (48, 128, 256)
SAMPLES = 4  # per axis, for antialiasing

# The game's palette (content/Palette.h).
FELT = (0x1B, 0x6F, 0x5C)
FELT_EDGE = (0x0F, 0x4C, 0x3F)
FELT_LINE = (0xCD, 0xEF, 0xD9)
BALL = (0xE6, 0x39, 0x46)
BALL_SHADE = (0x9D, 0x02, 0x08)
BALL_LIGHT = (0xFF, 0x8A, 0x92)
GOLD = (0xF4, 0xB4, 0x1A)
GOLD_LIGHT = (0xFF, 0xF6, 0xD5)
GOLD_SHADE = (0xB0, 0x74, 0x12)
CREAM = (0xF1, 0xFA, 0xEE)

# Shapes on a 256-unit canvas, painted in order. Gradients are radial, with
# the centre at (cx, cy) and radius r as shares of the shape's bounding box
# (as SVG's objectBoundingBox units), stops as (offset, colour).
BALL_GRADIENT = ((0.34, 0.30), 0.78, ((0.0, BALL_LIGHT), (0.5, BALL), (1.0, BALL_SHADE)))
GOLD_GRADIENT = ((0.34, 0.30), 0.78, ((0.0, GOLD_LIGHT), (0.45, GOLD), (1.0, GOLD_SHADE)))
SHAPES = [
    ("roundrect", dict(x=8, y=8, w=240, h=240, r=52, fill=FELT_EDGE)),
    ("roundrect", dict(x=20, y=20, w=216, h=216, r=42, fill=FELT)),
    # The start line with its end rings.
    ("line", dict(x1=44, y1=186, x2=212, y2=186, width=6, fill=FELT_LINE, opacity=0.45)),
    ("ring", dict(cx=44, cy=186, r=9, width=4, fill=FELT_LINE, opacity=0.6)),
    ("ring", dict(cx=212, cy=186, r=9, width=4, fill=FELT_LINE, opacity=0.6)),
    # The aim, dotted, from the main ball to the gold ball.
    ("dots", dict(x1=114, y1=150, x2=159, y2=98, r=5, count=4, fill=CREAM, opacity=0.85)),
    ("circle", dict(cx=182, cy=70, r=26, gradient=GOLD_GRADIENT)),
    ("circle", dict(cx=96, cy=178, r=44, gradient=BALL_GRADIENT)),
    ("ellipse", dict(cx=80, cy=160, rx=15, ry=10, fill=(255, 255, 255), opacity=0.75)),
]


def hexcolour(c):
    return "#%02X%02X%02X" % c


# --- the vector picture -------------------------------------------------------------

def svg():
    defs, body = [], []
    for index, (kind, s) in enumerate(SHAPES):
        paint = f'fill="{hexcolour(s["fill"])}"' if "fill" in s else f'fill="url(#g{index})"'
        if "gradient" in s:
            (cx, cy), r, stops = s["gradient"]
            stop_text = "".join(f'<stop offset="{o}" stop-color="{hexcolour(c)}"/>' for o, c in stops)
            defs.append(f'<radialGradient id="g{index}" cx="{cx}" cy="{cy}" r="{r}">{stop_text}</radialGradient>')
        opacity = f' opacity="{s["opacity"]}"' if "opacity" in s else ""
        if kind == "roundrect":
            body.append(f'<rect x="{s["x"]}" y="{s["y"]}" width="{s["w"]}" height="{s["h"]}" rx="{s["r"]}" {paint}{opacity}/>')
        elif kind == "circle":
            body.append(f'<circle cx="{s["cx"]}" cy="{s["cy"]}" r="{s["r"]}" {paint}{opacity}/>')
        elif kind == "ellipse":
            body.append(f'<ellipse cx="{s["cx"]}" cy="{s["cy"]}" rx="{s["rx"]}" ry="{s["ry"]}" {paint}{opacity}/>')
        elif kind == "ring":
            body.append(f'<circle cx="{s["cx"]}" cy="{s["cy"]}" r="{s["r"]}" fill="none" '
                        f'stroke="{hexcolour(s["fill"])}" stroke-width="{s["width"]}"{opacity}/>')
        elif kind == "line":
            body.append(f'<line x1="{s["x1"]}" y1="{s["y1"]}" x2="{s["x2"]}" y2="{s["y2"]}" '
                        f'stroke="{hexcolour(s["fill"])}" stroke-width="{s["width"]}" stroke-linecap="round"{opacity}/>')
        elif kind == "dots":
            for cx, cy in dot_centres(s):
                body.append(f'<circle cx="{cx:g}" cy="{cy:g}" r="{s["r"]}" {paint}{opacity}/>')
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">\n'
            f'  <defs>{"".join(defs)}</defs>\n' + "".join(f"  {b}\n" for b in body) + "</svg>\n")


def dot_centres(s):
    n = s["count"]
    return [(round(s["x1"] + (s["x2"] - s["x1"]) * i / (n - 1), 3), round(s["y1"] + (s["y2"] - s["y1"]) * i / (n - 1), 3))
            for i in range(n)]


# --- the same shapes rasterised -------------------------------------------------------

def gradient_colour(gradient, bbox, x, y):
    (cx, cy), r, stops = gradient
    bx, by, bw, bh = bbox
    # objectBoundingBox units: the circle of radius r in the unit square.
    t = math.hypot((x - bx) / bw - cx, (y - by) / bh - cy) / r
    t = min(max(t, 0.0), 1.0)
    for (o0, c0), (o1, c1) in zip(stops, stops[1:]):
        if t <= o1:
            k = 0 if o1 == o0 else (t - o0) / (o1 - o0)
            return tuple(c0[i] + (c1[i] - c0[i]) * k for i in range(3))
    return stops[-1][1]


def segment_distance(x, y, x1, y1, x2, y2):
    dx, dy = x2 - x1, y2 - y1
    t = max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - (x1 + t * dx), y - (y1 + t * dy))


def covers(kind, s, x, y):
    if kind == "roundrect":
        # Distance to the inner rectangle shrunk by the corner radius.
        qx = max(abs(x - (s["x"] + s["w"] / 2)) - (s["w"] / 2 - s["r"]), 0)
        qy = max(abs(y - (s["y"] + s["h"] / 2)) - (s["h"] / 2 - s["r"]), 0)
        return math.hypot(qx, qy) <= s["r"]
    if kind == "circle":
        return math.hypot(x - s["cx"], y - s["cy"]) <= s["r"]
    if kind == "ellipse":
        return ((x - s["cx"]) / s["rx"]) ** 2 + ((y - s["cy"]) / s["ry"]) ** 2 <= 1
    if kind == "ring":
        return abs(math.hypot(x - s["cx"], y - s["cy"]) - s["r"]) <= s["width"] / 2
    if kind == "line":
        return segment_distance(x, y, s["x1"], s["y1"], s["x2"], s["y2"]) <= s["width"] / 2
    if kind == "dots":
        return any(math.hypot(x - cx, y - cy) <= s["r"] for cx, cy in dot_centres(s))
    raise ValueError(kind)


def bbox(kind, s):
    if kind == "circle":
        return (s["cx"] - s["r"], s["cy"] - s["r"], 2 * s["r"], 2 * s["r"])
    return None


def sample(x, y):
    """Colour and alpha (premultiplied) of the picture at canvas point (x, y)."""
    colour, alpha = (0.0, 0.0, 0.0), 0.0
    for kind, s in SHAPES:
        if not covers(kind, s, x, y):
            continue
        c = gradient_colour(s["gradient"], bbox(kind, s), x, y) if "gradient" in s else s["fill"]
        a = s.get("opacity", 1.0)
        colour = tuple(c[i] * a + colour[i] * (1 - a) for i in range(3))
        alpha = a + alpha * (1 - a)
    return colour, alpha


def png(size):
    rows = []
    scale = 256 / size
    for py in range(size):
        row = bytearray([0])  # filter type: none
        for px in range(size):
            acc, cover = [0.0, 0.0, 0.0], 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c, a = sample((px + (sx + 0.5) / SAMPLES) * scale, (py + (sy + 0.5) / SAMPLES) * scale)
                    for i in range(3):
                        acc[i] += c[i]
                    cover += a
            n = SAMPLES * SAMPLES
            if cover > 0:
                # Colours were blended over black: divide the coverage out.
                row += bytes(min(255, int(round(acc[i] / cover))) for i in range(3))
                row.append(int(round(255 * cover / n)))
            else:
                row += b"\0\0\0\0"
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) +
            chunk(b"IEND", b""))


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    (OUT / "scalable.svg").write_text(svg())
    print(f"wrote {(OUT / 'scalable.svg').relative_to(ROOT)}")
    for size in SIZES:
        (OUT / f"{size}.png").write_bytes(png(size))
        print(f"wrote {(OUT / f'{size}.png').relative_to(ROOT)} ({size}x{size})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
