#!/usr/bin/python3
"""Draws every sprite of Tessoro Block and writes them, with sprites.json,
into assets/sprites/.

Only Pillow and numpy are used. Shapes are signed-distance fields evaluated
on a 4x supersampled grid and reduced with LANCZOS, so every edge is
anti-aliased. Nothing random is left unseeded and no metadata carries a
date, so two runs write the same bytes.

    /usr/bin/python3 tools/make_art.py [output-dir]
"""

import json
import math
import os
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont

SS = 4            # supersampling factor
PPU = 200         # image pixels per world unit (art is drawn at 2x design)

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.normpath(os.path.join(HERE, "..", "assets", "sprites"))

FONT_CANDIDATES = [
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
]


def find_font():
    for path in FONT_CANDIDATES:
        if os.path.isfile(path):
            return path
    sys.exit("make_art: no usable font; install fonts-dejavu-core "
             "(looked for: " + ", ".join(FONT_CANDIDATES) + ")")


FONT = None  # set in main()


# --------------------------------------------------------------------------
# colour helpers (floats 0..1)

def C(r, g, b):
    return np.array([r, g, b], np.float32) / 255.0


WHITE = C(255, 255, 255)
BLACK = C(0, 0, 0)


def mix(a, b, t):
    return (a * (1.0 - t) + b * t).astype(np.float32)


def lighten(c, t):
    return mix(c, WHITE, t)


def shade(c, t):
    """Darker and a little more saturated, the way candy shades look."""
    deep = np.power(c, 1.8) * 0.92
    return (mix(c, deep, t) * (1.0 - 0.38 * t)).astype(np.float32)


def ramp(t, stops):
    """Piecewise-linear colour ramp; t is any array, result t.shape + (3,)."""
    t = np.clip(np.asarray(t, np.float32), 0.0, 1.0)
    pos = [p for p, _ in stops]
    out = np.empty(t.shape + (3,), np.float32)
    for ch in range(3):
        out[..., ch] = np.interp(t, pos, [c[ch] for _, c in stops])
    return out


def hsv(h, s, v):
    """Vectorised HSV -> RGB for arrays h, s, v in 0..1."""
    h = np.mod(h, 1.0) * 6.0
    i = np.floor(h)
    f = h - i
    p = v * (1 - s)
    q = v * (1 - s * f)
    t = v * (1 - s * (1 - f))
    i = i.astype(np.int32) % 6
    r = np.choose(i, [v, q, p, p, t, v])
    g = np.choose(i, [t, v, v, q, p, p])
    b = np.choose(i, [p, p, t, v, v, q])
    return np.stack([r, g, b], -1).astype(np.float32)


# --------------------------------------------------------------------------
# canvas: premultiplied float RGBA at SS x the output size

class Canvas:
    def __init__(self, w, h, ss=SS):
        self.w, self.h, self.ss = w, h, ss
        self.P = np.zeros((h * ss, w * ss, 3), np.float32)
        self.A = np.zeros((h * ss, w * ss), np.float32)
        self.X = ((np.arange(w * ss, dtype=np.float32) + 0.5) / ss)[None, :]
        self.Y = ((np.arange(h * ss, dtype=np.float32) + 0.5) / ss)[:, None]

    def region(self, x0, y0, x1, y1):
        """A view on part of the canvas (coordinates in output pixels)."""
        s = self.ss
        X0 = max(0, int(math.floor(x0 * s)))
        Y0 = max(0, int(math.floor(y0 * s)))
        X1 = min(self.w * s, int(math.ceil(x1 * s)))
        Y1 = min(self.h * s, int(math.ceil(y1 * s)))
        if X1 <= X0 or Y1 <= Y0:
            return None
        sub = Canvas.__new__(Canvas)
        sub.w, sub.h, sub.ss = self.w, self.h, s
        sub.P = self.P[Y0:Y1, X0:X1]
        sub.A = self.A[Y0:Y1, X0:X1]
        sub.X = self.X[:, X0:X1]
        sub.Y = self.Y[Y0:Y1]
        return sub

    def shape(self):
        return self.A.shape

    def over(self, color, alpha):
        a = np.broadcast_to(np.clip(alpha, 0.0, 1.0), self.A.shape).astype(np.float32)
        col = np.asarray(color, np.float32)
        if col.ndim == 1:
            col = col.reshape(1, 1, 3)
        inv = 1.0 - a
        self.P *= inv[..., None]
        self.P += col * a[..., None]
        self.A *= inv
        self.A += a

    def add(self, color, alpha):
        """Additive light: brightens what is below, alpha combines as screen."""
        a = np.broadcast_to(np.clip(alpha, 0.0, 1.0), self.A.shape).astype(np.float32)
        col = np.asarray(color, np.float32)
        if col.ndim == 1:
            col = col.reshape(1, 1, 3)
        self.P += col * a[..., None]
        np.minimum(self.P, 1.0, out=self.P)
        self.A += a * (1.0 - self.A)
        np.maximum(self.P, 0.0, out=self.P)
        # keep premultiplied colour inside alpha
        np.minimum(self.P, self.A[..., None], out=self.P)

    def zeros(self):
        return np.zeros(self.A.shape, np.float32)


def cov(cv, d):
    """Coverage of the inside (d < 0) with a one-subpixel soft edge."""
    return np.clip(0.5 - d * cv.ss, 0.0, 1.0).astype(np.float32)


def soft(d, width):
    """Wide smooth falloff for glows: 1 inside, 0 at distance width."""
    t = np.clip(1.0 - d / width, 0.0, 1.0)
    return (t * t * (3 - 2 * t)).astype(np.float32)


# --------------------------------------------------------------------------
# signed distance fields (output-pixel units)

def local(cv, cx, cy, ang=0.0):
    dx = cv.X - cx
    dy = cv.Y - cy
    if ang == 0.0:
        return dx, dy
    c, s = math.cos(ang), math.sin(ang)
    return dx * c + dy * s, -dx * s + dy * c


def sd_circle(u, v, r):
    return np.sqrt(u * u + v * v) - r


def sd_rrect(u, v, hw, hh, r):
    r = min(r, hw, hh)
    qx = np.abs(u) - (hw - r)
    qy = np.abs(v) - (hh - r)
    ox = np.maximum(qx, 0.0)
    oy = np.maximum(qy, 0.0)
    return np.sqrt(ox * ox + oy * oy) + np.minimum(np.maximum(qx, qy), 0.0) - r


def sd_segment(u, v, ax, ay, bx, by):
    """Distance to segment a-b and the position t (0..1) along it."""
    px, py = u - ax, v - ay
    ex, ey = bx - ax, by - ay
    ee = ex * ex + ey * ey
    t = np.clip((px * ex + py * ey) / ee, 0.0, 1.0)
    qx, qy = px - ex * t, py - ey * t
    return np.sqrt(qx * qx + qy * qy), t


def sd_polygon(u, v, pts):
    n = len(pts)
    d = (u - pts[0][0]) ** 2 + (v - pts[0][1]) ** 2
    d = np.broadcast_to(d, np.broadcast(u, v).shape).copy()
    s = np.ones_like(d)
    for i in range(n):
        j = i - 1
        pix, piy = pts[i]
        pjx, pjy = pts[j]
        ex, ey = pjx - pix, pjy - piy
        wx, wy = u - pix, v - piy
        ee = ex * ex + ey * ey
        t = np.clip((wx * ex + wy * ey) / ee, 0.0, 1.0)
        bx, by = wx - ex * t, wy - ey * t
        d = np.minimum(d, bx * bx + by * by)
        c1 = v >= piy
        c2 = v < pjy
        c3 = ex * wy > ey * wx
        flip = (c1 & c2 & c3) | (~c1 & ~c2 & ~c3)
        s = np.where(flip, -s, s)
    return s * np.sqrt(d)


def sd_arc(u, v, R, a0, a1):
    """Distance to the arc of radius R from angle a0 to a1 (clockwise on
    screen, radians) and the progress 0..1 along it."""
    th = np.arctan2(v, u)
    span = a1 - a0
    t = np.mod(th - a0, 2 * math.pi)
    inside = t <= span
    rho = np.sqrt(u * u + v * v)
    e0x, e0y = R * math.cos(a0), R * math.sin(a0)
    e1x, e1y = R * math.cos(a1), R * math.sin(a1)
    d0 = np.sqrt((u - e0x) ** 2 + (v - e0y) ** 2)
    d1 = np.sqrt((u - e1x) ** 2 + (v - e1y) ** 2)
    d = np.where(inside, np.abs(rho - R), np.minimum(d0, d1))
    prog = np.where(inside, t / span, np.where(d0 < d1, 0.0, 1.0))
    return d, prog.astype(np.float32)


def sd_ellipse(u, v, a, b):
    """Approximate signed distance to an ellipse (good near the curve)."""
    f = np.sqrt((u / a) ** 2 + (v / b) ** 2)
    g = np.sqrt((u / (a * a)) ** 2 + (v / (b * b)) ** 2) + 1e-6
    return (f - 1.0) * f / g


def star_points(cx, cy, R, r, n=5, rot=-math.pi / 2):
    pts = []
    for i in range(2 * n):
        rad = R if i % 2 == 0 else r
        a = rot + i * math.pi / n
        pts.append((cx + rad * math.cos(a), cy + rad * math.sin(a)))
    return pts


def sd_star(u, v, R, r, n=5, round_r=0.0, rot=-math.pi / 2):
    # shrink then inflate so the corners come out round
    k = round_r
    pts = star_points(0.0, 0.0, R - k * 1.6, r - k * 0.6, n, rot)
    return sd_polygon(u, v, pts) - k


# --------------------------------------------------------------------------
# raster helpers

def _box_axis(a, r, axis):
    if r <= 0:
        return a
    n = a.shape[axis]
    pad = [(0, 0), (0, 0)]
    pad[axis] = (r + 1, r)
    c = np.cumsum(np.pad(a, pad), axis=axis, dtype=np.float64)
    if axis == 0:
        out = c[2 * r + 1:2 * r + 1 + n] - c[0:n]
    else:
        out = c[:, 2 * r + 1:2 * r + 1 + n] - c[:, 0:n]
    return (out / (2 * r + 1)).astype(np.float32)


def _gauss_boxes(sigma, n=3):
    w_ideal = math.sqrt(12 * sigma * sigma / n + 1)
    wl = int(math.floor(w_ideal))
    if wl % 2 == 0:
        wl -= 1
    wu = wl + 2
    m = round((12 * sigma * sigma - n * wl * wl - 4 * n * wl - 3 * n) / (-4 * wl - 4))
    return [(wl if i < m else wu) for i in range(n)]


def gauss(a, sigma):
    """Gaussian-like blur (three box passes) of a 2-D array, zero outside."""
    if sigma <= 0.3:
        return a
    for w in _gauss_boxes(sigma):
        r = (w - 1) // 2
        a = _box_axis(a, r, 0)
        a = _box_axis(a, r, 1)
    return a


def blur(cv, m, sigma):
    """Blur a supersampled mask by sigma output pixels; computed at low
    resolution since the result is smooth anyway."""
    f = 2 if sigma < 3 else 1
    red = cv.ss // f
    H, W = m.shape
    small = m.reshape(H // red, red, W // red, red).mean(axis=(1, 3))
    small = gauss(small, sigma * f)
    big = Image.fromarray(np.ascontiguousarray(small, np.float32), "F").resize((W, H), Image.BILINEAR)
    return np.asarray(big, np.float32)


def shift(cv, m, dx, dy):
    """Move a mask by (dx, dy) output pixels, filling with zero."""
    sx = int(round(dx * cv.ss))
    sy = int(round(dy * cv.ss))
    out = np.zeros_like(m)
    H, W = m.shape
    ys = slice(max(0, sy), min(H, H + sy))
    yd = slice(max(0, -sy), min(H, H - sy))
    xs = slice(max(0, sx), min(W, W + sx))
    xd = slice(max(0, -sx), min(W, W - sx))
    out[ys, xs] = m[yd, xd]
    return out


def fill_holes(m):
    """Fill the enclosed holes of a mask (letter counters) so an outline
    drawn from it is solid inside an 'o'."""
    H, W = m.shape
    im = Image.new("L", (W + 2, H + 2), 0)
    im.paste(Image.fromarray(((m > 0.5) * 255).astype(np.uint8), "L"), (1, 1))
    ImageDraw.floodfill(im, (0, 0), 128)
    outside = np.asarray(im, np.uint8)[1:-1, 1:-1] == 128
    return np.where(outside, m, 1.0).astype(np.float32)


def text_masks(cv, text, size, cx, cy, strokes=(), ang=0.0, align="ink", font=None):
    """Masks (canvas shaped) of text and of its outlines.

    size is the font size in output pixels. align "ink" centres the inked
    glyphs on (cx, cy); "base" puts the baseline at cy and centres the ink
    horizontally on cx. ang turns the text clockwise about (cx, cy).
    Returns [fill, stroke_1, stroke_2, ...]."""
    s = cv.ss
    f = ImageFont.truetype(font or FONT, int(round(size * s)))
    smax = max([0.0] + list(strokes))
    box = f.getbbox(text, anchor="ls")
    tw = box[2] - box[0]
    th = box[3] - box[1]
    pad = int(smax * s) + 16
    side = int(math.hypot(tw, th)) + 2 * pad + 8
    org = ((side - tw) // 2 - box[0], (side - th) // 2 - box[1])
    ims = []
    for sw in [0.0] + list(strokes):
        im = Image.new("L", (side, side), 0)
        ImageDraw.Draw(im).text(org, text, font=f, fill=255, anchor="ls",
                                stroke_width=int(round(sw * s)), stroke_fill=255)
        ims.append(im)
    ink = ims[0].getbbox()
    icx = (ink[0] + ink[2]) / 2.0
    icy = (ink[1] + ink[3]) / 2.0 if align == "ink" else float(org[1])
    if ang != 0.0:
        ims = [im.rotate(-math.degrees(ang), resample=Image.BICUBIC, center=(icx, icy)) for im in ims]
    H, W = cv.shape()
    # canvas coordinate of the local image's top-left corner (in subpixels)
    ox = int(round(cx * s - icx - cv.X[0, 0] * s + 0.5))
    oy = int(round(cy * s - icy - cv.Y[0, 0] * s + 0.5))
    out = []
    for im in ims:
        a = np.asarray(im, np.float32) / 255.0
        m = np.zeros((H, W), np.float32)
        y0, x0 = max(0, oy), max(0, ox)
        y1, x1 = min(H, oy + side), min(W, ox + side)
        if y1 > y0 and x1 > x0:
            m[y0:y1, x0:x1] = a[y0 - oy:y1 - oy, x0 - ox:x1 - ox]
        out.append(m)
    return out


# --------------------------------------------------------------------------
# output

def finish(cv):
    """Reduce to output size, un-premultiply and bleed colour into the fully
    transparent pixels so linear filtering in the engine shows no dark fringe."""
    W, H = cv.w, cv.h
    chans = []
    for c in [cv.P[..., 0], cv.P[..., 1], cv.P[..., 2], cv.A]:
        im = Image.fromarray(np.ascontiguousarray(c, np.float32), "F")
        chans.append(np.asarray(im.resize((W, H), Image.LANCZOS), np.float32))
    A = np.clip(chans[3], 0.0, 1.0)
    P = np.clip(np.stack(chans[:3], -1), 0.0, None)
    rgb = P / np.maximum(A, 1e-6)[..., None]
    a8 = np.round(A * 255.0).astype(np.uint8)
    empty = a8 == 0
    if empty.any() and not empty.all():
        Pb = np.stack([gauss(P[..., i], 4.0) for i in range(3)], -1)
        Ab = gauss(A, 4.0)
        far = Ab < 1e-4
        bleed = Pb / np.maximum(Ab, 1e-6)[..., None]
        mean = (P.reshape(-1, 3).sum(0) / max(A.sum(), 1e-6))
        bleed[far] = mean
        rgb[empty] = bleed[empty]
    elif empty.all():
        rgb[...] = 0.0
    rgb8 = np.round(np.clip(rgb, 0.0, 1.0) * 255.0).astype(np.uint8)
    return Image.fromarray(np.dstack([rgb8, a8]), "RGBA")


class Writer:
    def __init__(self, out_dir):
        self.out_dir = out_dir
        self.manifest = {}

    def save(self, name, cv_or_img, border=None):
        img = cv_or_img if isinstance(cv_or_img, Image.Image) else finish(cv_or_img)
        fname = name + ".png"
        img.save(os.path.join(self.out_dir, fname), "PNG", compress_level=9)
        entry = {"file": fname, "ppu": PPU}
        if border is not None:
            entry["border"] = [int(b) for b in border]
        self.manifest[name] = entry
        print("  %-20s %4dx%-4d%s" % (name, img.width, img.height,
                                      "  border=%s" % list(border) if border else ""))

    def write_manifest(self):
        path = os.path.join(self.out_dir, "sprites.json")
        # one sprite per line keeps diffs of regenerated art readable
        lines = ["  %s: %s" % (json.dumps(k), json.dumps(self.manifest[k], sort_keys=True))
                 for k in sorted(self.manifest)]
        with open(path, "w", encoding="utf-8", newline="\n") as fh:
            fh.write("{\n" + ",\n".join(lines) + "\n}\n")


# --------------------------------------------------------------------------
# shared pieces of the visual language

TILE_BASE = {
    1: C(203, 2, 254),
    2: C(243, 112, 34),
    3: C(255, 49, 88),
    4: C(2, 149, 253),
    5: C(140, 204, 52),
    6: C(255, 210, 0),
}


def tile_palette(value):
    base = TILE_BASE[value]
    pal = {
        "base": base,
        "top": lighten(base, 0.34),
        "bottom": shade(base, 0.18),
        "lip": shade(base, 0.55),
        "outline": shade(base, 0.62),
        "nshadow": shade(base, 0.8),
    }
    if value == 6:  # the number needs a much darker edge on yellow
        pal["top"] = C(255, 240, 120)
        pal["bottom"] = C(250, 178, 0)
        pal["lip"] = C(206, 120, 0)
        pal["outline"] = C(150, 78, 0)
        pal["nshadow"] = C(110, 50, 0)
    if value == 5:
        pal["outline"] = C(58, 110, 10)
    return pal


def sparkle(cv, cx, cy, r, color=WHITE, alpha=1.0, ang=0.0, glow=0.5):
    """Four-pointed twinkle with a soft halo."""
    reg = cv.region(cx - r * 1.2, cy - r * 1.2, cx + r * 1.2, cy + r * 1.2)
    if reg is None:
        return
    u, v = local(reg, cx, cy, ang)
    au = np.abs(u) + 1e-6
    av = np.abs(v) + 1e-6
    d = (np.sqrt(au) + np.sqrt(av)) ** 2 - r
    m = np.clip(0.5 - d * reg.ss * 0.35, 0, 1)
    rho = np.sqrt(u * u + v * v)
    halo = np.exp(-(rho / (0.3 * r)) ** 2) * glow
    reg.add(color, np.maximum(m, halo) * alpha)


def gloss(cv, u, v, hw, top, bottom, r, clip_mask, a_top=0.42, a_bottom=0.05):
    """The glassy highlight band across the top of a shape."""
    d = sd_rrect(u, v - (top + bottom) / 2.0, hw, (bottom - top) / 2.0, r)
    t = np.clip((v - top) / (bottom - top), 0, 1)
    a = cov(cv, d) * clip_mask * (a_top + (a_bottom - a_top) * t)
    cv.over(WHITE, a)


def top_rim(cv, d, mask, v, h, width, alpha):
    """Thin light line just inside the upper edge of a shape."""
    ring = mask * (1.0 - cov(cv, d + width))
    w = np.clip(0.25 - v / h, 0, 1)
    cv.over(WHITE, ring * w * alpha)


def inner_shadow(cv, mask, dy, sigma, color, alpha):
    """Darkening along the inside of a shape's upper edge (a sunken look)."""
    lit = blur(cv, shift(cv, mask, 0, dy), sigma)
    cv.over(color, mask * np.clip(1.0 - lit, 0, 1) * alpha)


def drop_shadow(cv, mask, dx, dy, sigma, alpha, color=BLACK):
    cv.over(color, blur(cv, shift(cv, mask, dx, dy), sigma) * alpha)


def number_on(cv, text, size, cx, cy, fill, outline, shadow_col, stroke, k=1.0,
              ang=0.0, fill_grad=None):
    """Bold baked number: soft shadow, dark outline, light fill with a bevel."""
    fm, sm = text_masks(cv, text, size, cx, cy, strokes=(stroke,), ang=ang)
    cv.over(shadow_col, blur(cv, shift(cv, sm, 0, 4.5 * k), 2.5 * k) * 0.55)
    cv.over(outline, sm)
    cv.over(fill if fill_grad is None else fill_grad, fm)
    # bevel: a light edge on top of the strokes, a faint tint underneath
    lo = fm * np.clip(1.0 - shift(cv, fm, 0, -3.0 * k), 0, 1)
    cv.over(outline, blur(cv, lo, 0.8 * k) * fm * 0.22)
    return fm, sm


DIGIT_H_RATIO = None  # ink height of a digit per unit font size


def digit_font_size(height):
    global DIGIT_H_RATIO
    if DIGIT_H_RATIO is None:
        f = ImageFont.truetype(FONT, 1000)
        im = Image.new("L", (1200, 1400), 0)
        ImageDraw.Draw(im).text((100, 1100), "8", font=f, fill=255, anchor="ls")
        b = im.getbbox()
        DIGIT_H_RATIO = (b[3] - b[1]) / 1000.0
    return height / DIGIT_H_RATIO


def draw_tile(cv, cx, cy, size, value, ang=0.0, label=None, number=True,
              label_size=None):
    """A candy tile: dark lip at the bottom, gradient face, rim light, gloss
    and (optionally) its number. Fills the square size x size exactly."""
    k = size / 180.0
    h = size / 2.0
    u, v = local(cv, cx, cy, ang)
    d_body = sd_rrect(u, v, h, h, 28 * k)
    m_body = cov(cv, d_body)
    lip = 10.0 * k
    d_face = sd_rrect(u, v + lip / 2.0, h, h - lip / 2.0, 28 * k)
    m_face = cov(cv, d_face)
    tv = (v + h) / (size - lip)
    if value == 7:
        _tile_seven(cv, u, v, size, k, m_body, m_face, d_face, tv, ang, cx, cy,
                    number, label, label_size)
        return
    pal = tile_palette(value)
    cv.over(pal["lip"], m_body)
    cv.over(ramp(tv, [(0, pal["top"]), (0.45, pal["base"]), (1, pal["bottom"])]), m_face)
    # light bounced into the lower face
    low = m_face * np.clip((tv - 0.72) / 0.28, 0, 1) ** 2 * cov(cv, d_face + 6 * k)
    cv.over(lighten(pal["base"], 0.25), low * 0.35)
    top_rim(cv, d_face, m_face, v, h, 3.5 * k, 0.6)
    gloss(cv, u, v, h - 11 * k, -h + 7 * k, -h + 78 * k, 22 * k, m_face)
    # small specular twinkle
    sx, sy = -h + 30 * k, -h + 26 * k
    c, s = math.cos(ang), math.sin(ang)
    sparkle(cv, cx + sx * c - sy * s, cy + sx * s + sy * c, 15 * k, WHITE, 0.85, ang, 0.35)
    if number or label:
        text = label if label else str(value)
        fs = label_size if label_size else digit_font_size(100 * k)
        ox, oy = 0.0, -lip / 2.0
        number_on(cv, text, fs, cx + ox * c - oy * s, cy + ox * s + oy * c,
                  WHITE, pal["outline"], pal["nshadow"], 7.5 * k, k, ang)


def _tile_seven(cv, u, v, size, k, m_body, m_face, d_face, tv, ang, cx, cy,
                number, label, label_size):
    h = size / 2.0
    # rim: gold run through with a soft rainbow sheen
    th = np.arctan2(v, u) / (2 * math.pi)
    # hues kept to pink, violet and sky so the mix with gold never turns olive
    hue = 0.78 + 0.22 * np.sin(th * 2 * math.pi * 2)
    rainbow = hsv(hue, np.full_like(th, 0.5), np.ones_like(th))
    gold = ramp(tv, [(0, C(255, 240, 150)), (0.5, C(255, 204, 64)), (1, C(240, 150, 40))])
    sheen = 0.5 + 0.5 * np.sin(th * 2 * math.pi * 3 + 0.6)
    rim_col = mix(gold, rainbow, (0.2 + 0.5 * sheen)[..., None])
    cv.over(C(176, 100, 22), m_body)
    cv.over(rim_col, m_face)
    top_rim(cv, d_face, m_face, v, h, 3 * k, 0.8)
    # pearl face
    inset = 13 * k
    lip = 10 * k
    d_in = sd_rrect(u, v + lip / 2.0, h - inset, h - lip / 2.0 - inset, 18 * k)
    m_in = cov(cv, d_in)
    # darker hairline between rim and pearl
    cv.over(C(150, 90, 30), cov(cv, d_in - 1.5 * k) * 0.8)
    pearl = ramp(tv, [(0, C(255, 255, 255)), (0.55, C(246, 238, 255)), (1, C(224, 212, 248))])
    cv.over(pearl, m_in)
    # iridescent blushes
    for (bx, by, br, col, a) in [(-0.45, 0.45, 0.55, C(255, 170, 220), 0.45),
                                 (0.5, -0.2, 0.5, C(150, 220, 255), 0.40),
                                 (0.1, 0.75, 0.45, C(255, 230, 150), 0.35)]:
        rr = np.sqrt((u - bx * h) ** 2 + (v - by * h) ** 2)
        cv.over(col, m_in * np.exp(-(rr / (br * h)) ** 2) * a)
    inner_shadow(cv, m_in, 5 * k, 4 * k, C(120, 80, 140), 0.35)
    gloss(cv, u, v, h - 18 * k, -h + 14 * k, -h + 70 * k, 18 * k, m_in, 0.6, 0.05)
    c, s = math.cos(ang), math.sin(ang)

    def at(x, y):
        return cx + x * c - y * s, cy + x * s + y * c

    # crown accent above the number
    crown_cy = -h + 34 * k
    uc, vc = u, v - crown_cy
    w = 26 * k
    pts = [(-w, 12 * k), (-w, -6 * k), (-w * 0.5, 3 * k), (0, -14 * k),
           (w * 0.5, 3 * k), (w, -6 * k), (w, 12 * k)]
    d_cr = sd_polygon(uc, vc, pts) - 1.5 * k
    for (px, py) in [(-w, -8 * k), (0, -16 * k), (w, -8 * k)]:
        d_cr = np.minimum(d_cr, sd_circle(uc - px, vc - py, 5 * k))
    m_cr = cov(cv, d_cr)
    m_cr_o = cov(cv, d_cr - 3 * k)
    cv.over(C(110, 50, 0), blur(cv, m_cr_o, 1.5 * k) * 0.35)
    cv.over(C(120, 58, 0), m_cr_o)
    tc = np.clip((vc + 16 * k) / (28 * k), 0, 1)
    cv.over(ramp(tc, [(0, C(255, 246, 170)), (0.6, C(255, 198, 40)), (1, C(226, 136, 10))]), m_cr)
    gem = cov(cv, sd_circle(uc, vc - 4 * k, 4 * k))
    cv.over(C(255, 60, 110), gem)
    if number or label:
        text = label if label else "7"
        fs = label_size if label_size else digit_font_size(92 * k)
        nx, ny = at(0.0, 10 * k)
        gy = cv.Y
        grad = ramp((gy - (ny - 46 * k)) / (92 * k),
                    [(0, C(255, 248, 190)), (0.45, C(255, 204, 48)), (1, C(222, 122, 8))])
        number_on(cv, text, fs, nx, ny, None, C(118, 54, 0), C(90, 40, 0), 7.5 * k, k,
                  ang, fill_grad=grad)
    sx, sy = at(h - 30 * k, h - 38 * k)
    sparkle(cv, sx, sy, 16 * k, WHITE, 0.9, ang, 0.4)
    sx, sy = at(-h + 26 * k, -h + 24 * k)
    sparkle(cv, sx, sy, 13 * k, WHITE, 0.9, ang, 0.4)


# --------------------------------------------------------------------------
# board pieces

def make_cell_empty():
    cv = Canvas(180, 180)
    u, v = local(cv, 90, 90)
    d = sd_rrect(u, v, 90, 90, 28)
    m = cov(cv, d)
    cv.over(ramp((v + 90) / 180, [(0, C(14, 6, 40)), (1, C(30, 16, 66))]), m * 0.55)
    inner_shadow(cv, m, 7, 6, C(4, 0, 18), 0.55)
    # faint light catching the lower edge
    ring = m * (1.0 - cov(cv, d + 3))
    cv.over(C(200, 170, 255), ring * np.clip(v / 90, 0, 1) * 0.28)
    return cv


def make_cell_shadow():
    cv = Canvas(200, 200)
    u, v = local(cv, 100, 100)
    m = cov(cv, sd_rrect(u, v, 68, 68, 30))
    cv.over(BLACK, blur(cv, m, 10) * 0.6)
    return cv


def make_cell_cover():
    cv = Canvas(180, 180)
    u, v = local(cv, 90, 90)
    h = 90
    lip = 10
    d_body = sd_rrect(u, v, h, h, 28)
    m_body = cov(cv, d_body)
    d_face = sd_rrect(u, v + lip / 2, h, h - lip / 2, 28)
    m_face = cov(cv, d_face)
    tv = (v + h) / (180 - lip)
    cv.over(C(52, 54, 92), m_body)
    cv.over(ramp(tv, [(0, C(176, 184, 222)), (0.5, C(122, 128, 176)), (1, C(92, 96, 146))]), m_face)
    # stone grain
    rs = np.random.RandomState(1703)
    H, W = cv.shape()
    n = rs.rand(H // SS, W // SS).astype(np.float32)
    n = gauss(n, 1.2)
    n = (n - n.mean()) / (n.std() + 1e-6)
    n = np.asarray(Image.fromarray(n, "F").resize((W, H), Image.BILINEAR), np.float32)
    cv.over(WHITE, m_face * np.clip(n, 0, None) * 0.05)
    cv.over(C(30, 30, 70), m_face * np.clip(-n, 0, None) * 0.06)
    # diagonal frosted stripes
    stripe = (np.sin((u + v) * (2 * math.pi / 26.0)) > 0.55).astype(np.float32)
    cv.over(WHITE, m_face * stripe * 0.05)
    # engraved inner frame
    d_fr = sd_rrect(u, v + lip / 2, h - 14, h - lip / 2 - 14, 16)
    fr = cov(cv, np.abs(d_fr) - 2.0)
    cv.over(C(40, 42, 84), shift(cv, fr, 0, -1.2) * 0.35)
    cv.over(WHITE, shift(cv, fr, 0, 1.2) * 0.22)
    top_rim(cv, d_face, m_face, v, h, 3.5, 0.55)
    gloss(cv, u, v, h - 11, -h + 7, -h + 70, 22, m_face, 0.3, 0.03)
    number_on(cv, "?", digit_font_size(96), 90, 85, C(240, 242, 255), C(50, 52, 96),
              C(30, 30, 70), 7.5)
    return cv


def make_cell_target():
    """The keyboard's target: a bright rounded ring a little outside the
    cell, with a warm glow, so it reads over empty cells and tiles alike."""
    cv = Canvas(240, 240)
    u, v = local(cv, 120, 120)
    d = sd_rrect(u, v, 98, 98, 34)
    ring = cov(cv, np.abs(d) - 6.0)
    cv.over(C(255, 214, 90), blur(cv, ring, 9) * 0.85)
    cv.over(C(255, 236, 160), ring)
    cv.over(WHITE, cov(cv, np.abs(d) - 2.5))
    for cx, cy in ((26, 26), (214, 26), (26, 214), (214, 214)):
        sparkle(cv, cx, cy, 13, WHITE, 0.9, 0.0, 0.4)
    fade_edge(cv, 120, 120, 150, 170)
    return cv


def make_cell_landing():
    """Where a dragged piece would land: a soft light on the cell and a rim
    just outside it, so that it shows around the piece held over it; tinted
    by the renderer (the bomb's cells turn red)."""
    cv = Canvas(230, 230)
    u, v = local(cv, 115, 115)
    d_in = sd_rrect(u, v, 88, 88, 28)
    cv.over(WHITE, cov(cv, d_in) * (0.26 + 0.1 * np.clip(-v / 88, 0, 1)))
    d = sd_rrect(u, v, 97, 97, 33)
    rim = cov(cv, np.abs(d) - 4.5)
    cv.over(WHITE, blur(cv, rim, 6) * 0.7)
    cv.over(WHITE, rim)
    fade_edge(cv, 115, 115, 140, 160)
    return cv


def make_rotate_hint():
    cv = Canvas(520, 520)
    u, v = local(cv, 260, 260)
    R = 222
    d = np.full(cv.shape(), 1e9, np.float32)
    for a0d in (-168.0, 12.0):
        a0 = math.radians(a0d)
        a1 = math.radians(a0d + 128.0)
        da, t = sd_arc(u, v, R, a0, a1)
        hw = 6.0 + 7.0 * t
        d = np.minimum(d, da - hw)
        px, py = R * math.cos(a1), R * math.sin(a1)
        tx, ty = -math.sin(a1), math.cos(a1)
        nx, ny = math.cos(a1), math.sin(a1)
        tri = [(px + nx * 30 - tx * 6, py + ny * 30 - ty * 6),
               (px + tx * 42, py + ty * 42),
               (px - nx * 30 - tx * 6, py - ny * 30 - ty * 6)]
        d = np.minimum(d, sd_polygon(u, v, tri) - 3.0)
    m = cov(cv, d)
    cv.over(WHITE, blur(cv, m, 7) * 0.22)
    cv.over(WHITE, m * 0.5)
    return cv


def make_board_bg():
    cv = Canvas(1160, 1160)
    u, v = local(cv, 580, 580)
    d = sd_rrect(u, v, 560, 560, 60)
    m = cov(cv, d)
    glow = blur(cv, m, 7)
    cv.over(C(170, 110, 255), glow * (1 - m) * 0.55)
    cv.over(ramp((v + 560) / 1120, [(0, C(24, 12, 64)), (1, C(12, 6, 38))]), m * 0.62)
    inner_shadow(cv, m, 10, 10, C(0, 0, 12), 0.35)
    ring = m * (1.0 - cov(cv, d + 3.5))
    cv.over(C(214, 186, 255), ring * (0.18 + 0.3 * np.clip(-v / 560, 0, 1)))
    return cv


def make_bg():
    cv = Canvas(1080, 1920)
    X, Y = cv.X, cv.Y
    ty = Y / 1920.0
    col = ramp(ty, [(0, C(22, 12, 70)), (0.45, C(52, 22, 118)), (1, C(96, 30, 140))])
    cv.over(col, np.ones(cv.shape(), np.float32))
    # warm glow behind the board
    rr = np.sqrt(((X - 540) / 1.0) ** 2 + ((Y - 1000) / 1.25) ** 2)
    cv.over(C(160, 86, 230), np.exp(-(rr / 620.0) ** 2) * 0.32)
    rr2 = np.sqrt((X - 540) ** 2 + (Y + 120) ** 2)
    cv.over(C(70, 90, 220), np.exp(-(rr2 / 700.0) ** 2) * 0.22)
    # lattice of rounded squares, turned a little, fading in and out
    ang = math.radians(-14)
    c, s = math.cos(ang), math.sin(ang)
    pu = X * c + Y * s
    pv = -X * s + Y * c
    sp = 150.0
    row = np.floor(pv / sp)
    pu2 = pu + (np.mod(row, 2) * sp / 2)
    lu = np.mod(pu2, sp) - sp / 2
    lv = np.mod(pv, sp) - sp / 2
    d = sd_rrect(lu, lv, 40, 40, 14)
    outline = cov(cv, np.abs(d) - 2.5)
    filled = cov(cv, d)
    cell_u = np.floor(pu2 / sp)
    pick = np.mod(cell_u * 3 + row * 5, 4) == 0
    wave = 0.55 + 0.45 * np.sin(X / 260.0 + 0.7) * np.sin(Y / 340.0 + 0.3)
    cv.over(WHITE, outline * wave * 0.055)
    cv.over(WHITE, filled * pick * wave * 0.035)
    del pu, pv, pu2, lu, lv, d, outline, filled, cell_u, pick, wave, rr, rr2
    # soft bokeh
    rs = np.random.RandomState(20240611)
    for _ in range(14):
        bx, by = rs.uniform(0, 1080), rs.uniform(0, 1920)
        br = rs.uniform(60, 190)
        colr = [C(255, 120, 220), C(120, 200, 255), C(190, 140, 255)][rs.randint(3)]
        reg = cv.region(bx - br * 1.6, by - br * 1.6, bx + br * 1.6, by + br * 1.6)
        if reg is None:
            continue
        u, v = local(reg, bx, by)
        dd = np.sqrt(u * u + v * v)
        reg.add(colr, soft(dd - br * 0.6, br * 0.8) * rs.uniform(0.03, 0.07))
    # sparkles and dust
    for _ in range(46):
        sx, sy = rs.uniform(10, 1070), rs.uniform(10, 1910)
        r = rs.uniform(7, 22)
        sparkle(cv, sx, sy, r, WHITE, rs.uniform(0.18, 0.5), rs.uniform(-0.3, 0.3), 0.45)
    for _ in range(160):
        sx, sy = rs.uniform(0, 1080), rs.uniform(0, 1920)
        r = rs.uniform(1.2, 3.2)
        reg = cv.region(sx - 8, sy - 8, sx + 8, sy + 8)
        if reg is None:
            continue
        u, v = local(reg, sx, sy)
        dd = np.sqrt(u * u + v * v)
        reg.add(WHITE, (cov(reg, dd - r) * 0.6 + np.exp(-(dd / (r * 2.2)) ** 2) * 0.3)
                * rs.uniform(0.15, 0.55))
    # vignette
    X, Y = cv.X, cv.Y
    vx = (X - 540) / 540.0
    vy = (Y - 960) / 960.0
    vig = np.clip((vx * vx * 0.7 + vy * vy * 0.9) - 0.35, 0, 1)
    cv.over(C(8, 2, 30), vig * 0.55)
    return cv


def make_connector(reach):
    """Glowing beam from the absorbed cell down to the merge target, `reach`
    pixels below it. The sprite is centred on the absorbed cell moved 20 px
    away from the target, so the beam fills only its lower half."""
    h = 2 * (reach + 40)
    cv = Canvas(120, h)
    u, v = local(cv, 60, 0)
    cell = h / 2.0 + 20.0          # the absorbed cell's centre
    top = cell - 26.0
    tip = cell + reach - 72.0      # stops at the target's near edge
    head = 52.0
    bar_end = tip - head + 8
    db, t = sd_segment(u, v, 0.0, top, 0.0, bar_end)
    d_bar = db - (7.0 + 9.0 * t)
    tri = [(-36.0, tip - head), (36.0, tip - head), (0.0, tip)]
    d_head = sd_polygon(u, v, tri) - 6.0
    d = np.minimum(d_bar, d_head)
    m = cov(cv, d)
    fade = np.clip((v - top + 16) / (h * 0.45), 0.25, 1.0)
    cv.over(C(255, 190, 60), blur(cv, m, 9) * 0.7 * fade)
    cv.over(C(255, 205, 70), m * fade)
    m_in = cov(cv, d + 5.0)
    cv.over(ramp(v / h, [(0, C(255, 236, 170)), (1, WHITE)]), m_in * fade)
    # chevron stripes riding on the beam
    for k in range(1, int((bar_end - top) // 70) + 1):
        cy = bar_end - k * 70 + 20
        if cy < top + 30:
            break
        dc, _ = sd_segment(np.abs(u), v, 0.0, cy + 8, 12.0, cy - 4)
        cv.over(C(255, 196, 60), cov(cv, dc - 2.5) * m_in * 0.8 * fade)
    sparkle(cv, 60, tip - head + 14, 20, WHITE, 0.9, 0.0, 0.6)
    return cv


def make_explode(i, n=8):
    """Frame i of the seven-tile blast: flash, shock ring, sparks and candy
    chips flying out, all faded away by the last frame."""
    cv = Canvas(360, 360)
    t = i / (n - 0.6)   # the last frame keeps a faint trace
    u, v = local(cv, 180, 180)
    rho = np.sqrt(u * u + v * v)
    eo = 1 - (1 - t) ** 2.2       # ease-out expansion
    fade = (1 - t) ** 1.4
    # warm bloom
    bloom_r = 70 + 70 * eo
    cv.over(C(255, 110, 60), np.exp(-(rho / bloom_r) ** 2) * 0.55 * fade)
    cv.over(C(255, 190, 60), np.exp(-(rho / (bloom_r * 0.7)) ** 2) * 0.6 * fade)
    # hot core, gone by the middle of the blast
    core_r = 36 + 40 * eo
    core_a = max(0.0, 1.0 - t * 1.5)
    cv.over(C(255, 236, 150), np.exp(-(rho / core_r) ** 2) * core_a)
    cv.over(WHITE, np.exp(-(rho / (core_r * 0.6)) ** 3) * core_a)
    # shock ring: gold edge, white heart
    ring_r = 40 + 112 * eo
    ring_w = 18 * (1 - t) + 4
    ring_a = (1 - t ** 1.5)
    dr = rho - ring_r
    cv.over(C(255, 150, 40), np.exp(-(dr / (ring_w * 1.4)) ** 2) * ring_a * 0.6)
    m_ring = cov(cv, np.abs(dr) - ring_w / 2)
    cv.over(ramp(np.clip(dr / ring_w + 0.5, 0, 1),
                 [(0, C(255, 200, 70)), (0.5, C(255, 250, 220)), (1, C(255, 170, 60))]),
            m_ring * ring_a)
    rs = np.random.RandomState(77)
    # candy chips
    chip_cols = [TILE_BASE[k] for k in (1, 2, 3, 4, 5, 6)]
    for j in range(10):
        a = rs.uniform(0, 2 * math.pi)
        speed = rs.uniform(0.55, 0.95)
        dist = 26 + 140 * eo * speed
        spin = rs.uniform(-3, 3) * t + rs.uniform(0, 1.5)
        size = rs.uniform(9, 14) * (1 - 0.45 * t)
        px, py = 180 + math.cos(a) * dist, 180 + math.sin(a) * dist + 30 * t * t
        reg = cv.region(px - size * 2, py - size * 2, px + size * 2, py + size * 2)
        if reg is None:
            continue
        cu, cvv = local(reg, px, py, spin)
        dch = sd_rrect(cu, cvv, size, size, size * 0.35)
        col = chip_cols[j % 6]
        a_chip = min(1.0, 2.2 * (1 - t)) * (1.0 if i > 0 else 0.0)
        reg.over(shade(col, 0.5), cov(reg, dch) * a_chip)
        reg.over(lighten(col, 0.15), cov(reg, sd_rrect(cu, cvv + size * 0.18, size * 0.82,
                                                       size * 0.7, size * 0.3)) * a_chip)
        reg.over(WHITE, cov(reg, sd_circle(cu + size * 0.4, cvv + size * 0.45, size * 0.22))
                 * a_chip * 0.8)
    # sparks flying out
    for _ in range(16):
        a = rs.uniform(0, 2 * math.pi)
        speed = rs.uniform(0.7, 1.0)
        r1 = 34 + 126 * eo * speed
        ln = (56 * (1 - t) + 12) * speed
        r0 = max(10.0, r1 - ln)
        w = 6.5 * (1 - t) + 2.0
        ca, sa = math.cos(a), math.sin(a)
        ds, st = sd_segment(u, v, ca * r0, sa * r0, ca * r1, sa * r1)
        dd = ds - w * (0.2 + 0.8 * st)
        s_a = (1 - t ** 1.3)
        col = [C(255, 200, 60), C(255, 140, 50), C(255, 110, 170)][rs.randint(3)]
        m_sp = cov(cv, dd)
        cv.over(col, blur(cv, m_sp, 2.5) * s_a * 0.9)
        cv.over(col, m_sp * s_a)
        cv.over(WHITE, cov(cv, dd + w * 0.45) * s_a)
    # twinkles
    for _ in range(9):
        a = rs.uniform(0, 2 * math.pi)
        dist = (44 + 110 * eo) * rs.uniform(0.5, 1.1)
        ph = rs.uniform(0, 1)
        tw = 0.5 + 0.5 * math.sin((t * 3 + ph) * 2 * math.pi)
        r = rs.uniform(12, 22) * (0.6 + 0.4 * tw)
        sparkle(cv, 180 + math.cos(a) * dist, 180 + math.sin(a) * dist, r, C(255, 246, 210),
                (1 - t ** 1.2) * (0.5 + 0.5 * tw), 0.0, 0.5)
    fade_edge(cv, 180, 180, 150, 179)
    return cv


def fade_edge(cv, cx, cy, r0, r1):
    """Let a round effect die out before the sprite's edge so nothing is cut."""
    u, v = local(cv, cx, cy)
    w = soft(np.sqrt(u * u + v * v) - r0, r1 - r0)
    cv.P *= w[..., None]
    cv.A *= w


def make_merge_ring():
    cv = Canvas(240, 240)
    u, v = local(cv, 120, 120)
    rho = np.sqrt(u * u + v * v)
    R = 90
    d = np.abs(rho - R) - 7
    m = cov(cv, d)
    cv.over(C(255, 250, 220), np.exp(-((rho - R) / 16.0) ** 2) * 0.55)
    cv.over(WHITE, cov(cv, rho - R) * (0.08 + 0.22 * np.clip(rho / R, 0, 1) ** 4))
    cv.over(WHITE, m)
    for k in range(8):
        a = k * math.pi / 4 + math.pi / 8
        sparkle(cv, 120 + math.cos(a) * R, 120 + math.sin(a) * R, 16 if k % 2 else 11,
                WHITE, 0.9, 0.0, 0.4)
    fade_edge(cv, 120, 120, 104, 119)
    return cv


# --------------------------------------------------------------------------
# UI

BTN_COLORS = {
    "btn_green": C(64, 200, 74),
    "btn_blue": C(34, 146, 250),
    "btn_orange": C(255, 146, 24),
    "btn_purple": C(168, 78, 246),
    "btn_red": C(242, 56, 74),
}


def make_button(base):
    cv = Canvas(240, 96)
    u, v = local(cv, 120, 0)
    m_sh = cov(cv, sd_rrect(u, v - 52, 112, 42, 42))
    cv.over(BLACK, blur(cv, m_sh, 3) * 0.35)
    d_body = sd_rrect(u, v - 47, 116, 43, 42)
    m_body = cov(cv, d_body)
    cv.over(shade(base, 0.55), m_body)
    d_face = sd_rrect(u, v - 42, 116, 38, 38)
    m_face = cov(cv, d_face)
    tv = (v - 4) / 76.0
    cv.over(ramp(tv, [(0, lighten(base, 0.38)), (0.5, base), (1, shade(base, 0.16))]), m_face)
    top_rim(cv, d_face - 0, m_face, v - 42, 38, 2.5, 0.7)
    gloss(cv, u, v, 102, 9, 40, 15, m_face, 0.5, 0.1)
    sparkle(cv, 34, 20, 11, WHITE, 0.8, 0.0, 0.4)
    return cv


def make_round_button():
    cv = Canvas(120, 120)
    base = C(110, 92, 255)
    u, v = local(cv, 60, 60)
    cv.over(BLACK, blur(cv, cov(cv, sd_circle(u, v - 6, 52)), 3) * 0.35)
    m_body = cov(cv, sd_circle(u, v - 1, 56))
    cv.over(shade(base, 0.55), m_body)
    d_face = sd_circle(u, v + 4, 53)
    m_face = cov(cv, d_face)
    tv = (v + 57) / 106.0
    cv.over(ramp(tv, [(0, lighten(base, 0.4)), (0.5, base), (1, shade(base, 0.18))]), m_face)
    top_rim(cv, d_face, m_face, v + 4, 53, 2.5, 0.7)
    d_g = sd_ellipse(u, v + 30, 38, 19)
    tg = np.clip((v + 49) / 38.0, 0, 1)
    cv.over(WHITE, cov(cv, d_g) * m_face * (0.5 - 0.42 * tg))
    return cv


def make_panel():
    cv = Canvas(400, 400)
    u, v = local(cv, 200, 0)
    cv.over(C(10, 2, 30), blur(cv, cov(cv, sd_rrect(u, v - 204, 182, 180, 44)), 9) * 0.42)
    d_body = sd_rrect(u, v - 198, 188, 186, 44)
    cv.over(C(210, 190, 162), cov(cv, d_body))
    d_face = sd_rrect(u, v - 194, 188, 182, 44)
    m_face = cov(cv, d_face)
    cv.over(ramp((v - 12) / 364.0, [(0, C(255, 253, 246)), (1, C(248, 238, 220))]), m_face)
    d_fr = sd_rrect(u, v - 194, 176, 170, 34)
    cv.over(C(234, 218, 192), cov(cv, np.abs(d_fr) - 1.6))
    top_rim(cv, d_face, m_face, v - 194, 182, 3, 0.9)
    return cv


def make_panel_dark():
    cv = Canvas(400, 400)
    u, v = local(cv, 200, 200)
    d = sd_rrect(u, v, 190, 190, 40)
    m = cov(cv, d)
    cv.over(ramp((v + 190) / 380.0, [(0, C(30, 16, 74)), (1, C(12, 6, 36))]), m * 0.66)
    ring = m * (1.0 - cov(cv, d + 3))
    cv.over(C(220, 200, 255), ring * (0.12 + 0.18 * np.clip(-v / 190, 0, 1)))
    cv.over(WHITE, m * cov(cv, v + 150) * np.clip((-150 - v) / 40.0 + 1, 0, 1) * 0.05)
    return cv


def make_pill():
    cv = Canvas(200, 72)
    u, v = local(cv, 100, 36)
    d = sd_rrect(u, v, 98, 34, 34)
    m = cov(cv, d)
    cv.over(C(10, 4, 32), m * 0.55)
    inner_shadow(cv, m, 4, 3, C(0, 0, 10), 0.5)
    ring = m * (1.0 - cov(cv, d + 2.5))
    cv.over(C(220, 200, 255), ring * np.clip(v / 34 + 0.2, 0, 1) * 0.3)
    return cv


def make_focus_ring():
    # The keyboard focus: a warm gold band between two dark edges, so it
    # reads on the cream panels and on the night sky alike; a faint glow
    # outside lifts it off busy art.
    cv = Canvas(112, 112)
    u, v = local(cv, 56, 56)
    d = sd_rrect(u, v, 49, 49, 38)
    cv.over(C(255, 226, 110), soft(np.abs(d + 6), 8) * 0.45)
    cv.over(C(36, 14, 70), cov(cv, np.abs(d + 6) - 6.5))
    band = cov(cv, np.abs(d + 6) - 4.5)
    cv.over(ramp((v + 50) / 100.0, [(0, C(255, 246, 190)), (1, C(255, 200, 40))]), band)
    return cv


def make_hover_glow():
    # Under the mouse a button glows: warm light round its edge and a thin
    # bright rim, the face itself left as it is.
    cv = Canvas(112, 112)
    u, v = local(cv, 56, 56)
    d = sd_rrect(u, v, 40, 40, 30)
    cv.over(C(255, 240, 190), soft(np.maximum(d, 0), 15) * np.clip((d + 3) / 3, 0, 1) * 0.8)
    cv.over(C(255, 253, 240), cov(cv, np.abs(d - 1) - 1.4) * 0.9)
    return cv


def make_progress_frame():
    cv = Canvas(800, 64)
    u, v = local(cv, 400, 32)
    d = sd_rrect(u, v, 399, 31, 31)
    m = cov(cv, d)
    cv.over(C(10, 4, 34), m * 0.72)
    inner_shadow(cv, m, 5, 3.5, BLACK, 0.55)
    ring = m * (1.0 - cov(cv, d + 2.5))
    cv.over(C(220, 200, 255), ring * (0.12 + 0.3 * np.clip(v / 31, 0, 1)))
    return cv


def make_progress_fill():
    cv = Canvas(800, 64)
    u, v = local(cv, 400, 32)
    d = sd_rrect(u, v, 394, 26, 26)
    m = cov(cv, d)
    tx = (cv.X - 6) / 788.0
    col = ramp(tx, [(0, C(255, 60, 170)), (0.5, C(255, 128, 48)), (1, C(255, 214, 40))])
    cv.over(col, m)
    cv.over(BLACK, m * np.clip(v / 26, 0, 1) ** 2 * 0.2)
    stripe = (np.mod(cv.X + cv.Y * 1.0, 44.0) < 18).astype(np.float32)
    cv.over(WHITE, m * stripe * 0.14)
    top_rim(cv, d, m, v, 26, 2.5, 0.6)
    gloss(cv, u, v, 380, -22, -2, 10, m, 0.55, 0.12)
    return cv


def make_progress_header():
    cv = Canvas(80, 80)
    u, v = local(cv, 40, 40)
    rho = np.sqrt(u * u + v * v)
    cv.add(C(255, 200, 90), np.exp(-(rho / 20.0) ** 2) * 0.75 * soft(rho - 24, 14))
    sparkle(cv, 40, 40, 36, WHITE, 1.0, 0.0, 0.0)
    sparkle(cv, 40, 40, 22, C(255, 240, 190), 1.0, math.pi / 4, 0.0)
    cv.add(WHITE, cov(cv, rho - 8) * 0.9)
    cv.add(WHITE, np.exp(-(rho / 10.0) ** 2) * 0.6)
    return cv


GOLD_STOPS = [(0, C(255, 250, 196)), (0.42, C(255, 210, 56)), (1, C(234, 128, 12))]


def gold_text(cv, text, size, cx, base_y, stroke, extrude, align="base"):
    fm, sm = text_masks(cv, text, size, cx, base_y, strokes=(stroke,), align=align)
    rows = np.nonzero(fm.max(axis=1) > 0.5)[0]
    y0 = (rows[0] + 0.5) / cv.ss + cv.Y[0, 0] - 0.5 / cv.ss
    y1 = (rows[-1] + 0.5) / cv.ss + cv.Y[0, 0] - 0.5 / cv.ss
    ext = sm.copy()
    steps = int(extrude * cv.ss)
    for dy in range(1, steps + 1):
        np.maximum(ext, shift(cv, sm, 0, dy / cv.ss), out=ext)
    cv.over(C(40, 10, 40), blur(cv, shift(cv, ext, 0, 3), 3) * 0.5)
    cv.over(C(84, 30, 0), ext)
    cv.over(C(124, 52, 0), sm)
    cv.over(ramp((cv.Y - y0) / max(1.0, y1 - y0), GOLD_STOPS), fm)
    hi = fm * np.clip(1.0 - shift(cv, fm, 0, 3.0), 0, 1)
    cv.over(WHITE, blur(cv, hi, 0.8) * fm * 0.8)
    lo = fm * np.clip(1.0 - shift(cv, fm, 0, -3.0), 0, 1)
    cv.over(C(160, 70, 0), blur(cv, lo, 0.8) * fm * 0.4)
    return fm


def digit_layout():
    """Font size and baseline for the end-screen digits, chosen so that every
    digit with its outline and depth fits 96x128."""
    stroke, extrude = 7.0, 6.0
    f = ImageFont.truetype(FONT, 1000)
    wmax, top, bottom = 0, 0, 0
    for ch in "0123456789":
        im = Image.new("L", (1400, 1600), 0)
        ImageDraw.Draw(im).text((200, 1200), ch, font=f, fill=255, anchor="ls")
        b = im.getbbox()
        wmax = max(wmax, b[2] - b[0])
        top = max(top, 1200 - b[1])
        bottom = max(bottom, b[3] - 1200)
    size = min((96 - 2 * stroke - 6) / (wmax / 1000.0),
               (128 - 2 * stroke - extrude - 10) / ((top + bottom) / 1000.0))
    ink_h = (top + bottom) / 1000.0 * size
    total = ink_h + 2 * stroke + extrude
    y_top = (128 - total) / 2.0 + stroke
    base = y_top + top / 1000.0 * size
    return size, base, stroke, extrude


def make_digit(ch, width):
    cv = Canvas(width, 128)
    size, base, stroke, extrude = digit_layout()
    gold_text(cv, ch, size, width / 2.0, base, stroke, extrude)
    return cv


def make_switch_track():
    cv = Canvas(160, 80)
    u, v = local(cv, 80, 40)
    cv.over(WHITE, blur(cv, cov(cv, sd_rrect(u, v - 2, 76, 36, 36)), 1.5) * 0.2)
    d = sd_rrect(u, v, 76, 35, 35)
    m = cov(cv, d)
    cv.over(ramp((v + 35) / 70, [(0, C(214, 214, 228)), (1, C(244, 244, 252))]), m)
    inner_shadow(cv, m, 6, 4, C(40, 30, 80), 0.45)
    ring = m * (1.0 - cov(cv, d + 2))
    cv.over(C(60, 50, 100), ring * 0.25)
    return cv


def make_switch_knob():
    cv = Canvas(72, 72)
    u, v = local(cv, 36, 36)
    cv.over(BLACK, blur(cv, cov(cv, sd_circle(u, v - 3, 30)), 2.2) * 0.4)
    d = sd_circle(u, v + 1, 32)
    m = cov(cv, d)
    cv.over(ramp((v + 33) / 64, [(0, WHITE), (1, C(220, 220, 234))]), m)
    ring = m * (1.0 - cov(cv, d + 2))
    cv.over(C(150, 150, 180), ring * np.clip(v / 32, 0, 1) * 0.6)
    cv.over(WHITE, cov(cv, sd_ellipse(u, v + 15, 20, 10)) * m * 0.7)
    return cv


def make_white():
    img = Image.new("RGBA", (8, 8), (255, 255, 255, 255))
    return img


# --------------------------------------------------------------------------
# icons (128x128)

def icon_canvas():
    cv = Canvas(128, 128)
    u, v = local(cv, 0, 0)
    return cv, u, v


def white_glyph(cv, d, extra_cut=None):
    """White glyph with a slight cool shade at the bottom and a soft shadow."""
    m = cov(cv, d)
    if extra_cut is not None:
        m = m * (1.0 - extra_cut)
    cv.over(C(20, 6, 50), blur(cv, shift(cv, m, 0, 4), 3) * 0.5)
    cv.over(C(30, 12, 70), blur(cv, m, 1.2) * 0.35)
    cv.over(ramp(cv.Y / 128.0, [(0, WHITE), (0.5, WHITE), (1, C(222, 222, 244))]), m)
    return m


def colour_glyph(cv, d, stops, outline, y0, y1, stroke=4.5):
    m = cov(cv, d)
    mo = cov(cv, d - stroke)
    cv.over(C(20, 6, 50), blur(cv, shift(cv, mo, 0, 4), 3) * 0.5)
    cv.over(outline, mo)
    cv.over(ramp((cv.Y - y0) / (y1 - y0), stops), m)
    return m, mo


def icon_coin():
    cv, u, v = icon_canvas()
    uc, vc = u - 64, v - 62
    d_edge = sd_circle(uc, vc - 5, 50)
    d_face = sd_circle(uc, vc, 50)
    m_edge = cov(cv, d_edge - 4)
    m_all = np.maximum(m_edge, cov(cv, d_face - 4))
    cv.over(C(20, 6, 50), blur(cv, shift(cv, m_all, 0, 4), 3) * 0.5)
    cv.over(C(120, 58, 0), m_all)
    cv.over(C(204, 118, 8), cov(cv, d_edge))
    m_face = cov(cv, d_face)
    cv.over(ramp((vc + 50) / 100, [(0, C(255, 236, 120)), (0.5, C(255, 200, 40)), (1, C(240, 150, 16))]), m_face)
    d_in = sd_circle(uc, vc, 37)
    cv.over(C(214, 130, 10), cov(cv, np.abs(d_in) - 2.2) * 0.9)
    cv.over(ramp((vc + 37) / 74, [(0, C(255, 214, 60)), (1, C(255, 236, 130))]), cov(cv, d_in - 0.5) * 0.6)
    # embossed star: light lower edge, darker face
    cv.over(C(255, 250, 200), cov(cv, sd_star(uc, vc - 1.2, 26, 11, 5, 3)) * 0.9)
    cv.over(C(214, 124, 8), cov(cv, sd_star(uc, vc + 1, 26, 11, 5, 3)))
    # diagonal shine
    band = np.abs((uc + vc) * 0.7071 + 14) < 7
    cv.over(WHITE, band * m_face * 0.35)
    sparkle(cv, 36, 30, 16, WHITE, 1.0, 0.0, 0.5)
    return cv


def icon_settings():
    cv, u, v = icon_canvas()
    uc, vc = u - 64, v - 64
    rho = np.sqrt(uc * uc + vc * vc)
    th = np.arctan2(vc, uc)
    n = 8
    sec = 2 * math.pi / n
    tl = np.mod(th + sec / 2, sec) - sec / 2
    lu, lv = rho * np.cos(tl), rho * np.sin(tl)
    d_t = sd_rrect(lu - 40, lv, 10, 10, 3.5)
    d = np.minimum(sd_circle(uc, vc, 35), d_t)
    d = np.maximum(d, -(sd_circle(uc, vc, 14)))
    white_glyph(cv, d)
    return cv


def icon_store():
    cv, u, v = icon_canvas()
    body = sd_polygon(u, v, [(32, 50), (96, 50), (104, 108), (24, 108)]) - 4
    da, _ = sd_arc(u - 64, v - 50, 22, math.pi, 2 * math.pi)
    d = np.minimum(body, da - 5.5)
    d = np.maximum(d, -sd_circle(u - 42, v - 60, 6))
    d = np.maximum(d, -sd_circle(u - 86, v - 60, 6))
    # a smile pressed into the bag
    ds, _ = sd_arc(u - 64, v - 72, 18, 0.15, math.pi - 0.15)
    white_glyph(cv, d, cov(cv, ds - 3.5))
    return cv


def icon_leaderboard():
    cv, u, v = icon_canvas()
    d = sd_rrect(u - 64, v - 80, 16, 32, 4)
    d = np.minimum(d, sd_rrect(u - 30, v - 92, 15, 20, 4))
    d = np.minimum(d, sd_rrect(u - 98, v - 98, 15, 14, 4))
    d = np.minimum(d, sd_star(u - 64, v - 28, 20, 9, 5, 2.5))
    white_glyph(cv, d)
    # ranks engraved on the blocks
    cut = cv.zeros()
    for (x, y, ch) in [(64, 82, "1"), (30, 96, "2"), (98, 100, "3")]:
        fm = text_masks(cv, ch, 26, x, y)[0]
        cut = np.maximum(cut, fm)
    cv.over(C(140, 120, 210), cut * 0.9)
    return cv


def icon_language():
    cv, u, v = icon_canvas()
    uc, vc = u - 64, v - 64
    R = 46
    d = np.abs(sd_circle(uc, vc, R)) - 5
    d = np.minimum(d, np.abs(sd_ellipse(uc, vc, 19, R)) - 4)
    d = np.minimum(d, sd_rrect(uc, vc, 2.8, R, 1))
    inside = sd_circle(uc, vc, R - 1)
    for y in (-22.0, 0.0, 22.0):
        d = np.minimum(d, np.maximum(sd_rrect(uc, vc - y, R, 3.2 if y == 0 else 2.8, 1), inside))
    white_glyph(cv, d)
    return cv


def icon_pause():
    cv, u, v = icon_canvas()
    d = np.minimum(sd_rrect(u - 45, v - 64, 12, 40, 6), sd_rrect(u - 83, v - 64, 12, 40, 6))
    white_glyph(cv, d)
    return cv


def icon_play():
    cv, u, v = icon_canvas()
    d = sd_polygon(u, v, [(44, 30), (100, 64), (44, 98)]) - 7
    white_glyph(cv, d)
    return cv


def icon_home():
    cv, u, v = icon_canvas()
    roof = sd_polygon(u, v, [(20, 62), (64, 22), (108, 62)]) - 5
    d = np.minimum(roof, sd_rrect(u - 64, v - 82, 32, 26, 6))
    d = np.minimum(d, sd_rrect(u - 90, v - 38, 6, 14, 2))
    d = np.maximum(d, -sd_rrect(u - 64, v - 94, 10, 16, 5))
    white_glyph(cv, d)
    return cv


def icon_exit():
    # A door frame open to the right and an arrow leaving through it.
    cv, u, v = icon_canvas()
    top, _ = sd_segment(u, v, 28, 26, 62, 26)
    side, _ = sd_segment(u, v, 28, 26, 28, 102)
    bottom, _ = sd_segment(u, v, 28, 102, 62, 102)
    d = np.minimum(np.minimum(top, side), bottom) - 7
    shaft, _ = sd_segment(u, v, 50, 64, 92, 64)
    d = np.minimum(d, shaft - 7)
    d = np.minimum(d, sd_polygon(u, v, [(84, 40), (112, 64), (84, 88)]) - 3)
    white_glyph(cv, d)
    return cv


def icon_replay():
    cv, u, v = icon_canvas()
    uc, vc = u - 64, v - 66
    R = 36
    a0 = math.radians(-58)
    a1 = math.radians(232)
    da, _ = sd_arc(uc, vc, R, a0, a1)
    d = da - 7
    px, py = R * math.cos(a1), R * math.sin(a1)
    tx, ty = -math.sin(a1), math.cos(a1)
    nx, ny = math.cos(a1), math.sin(a1)
    tri = [(px + nx * 20 - tx * 4, py + ny * 20 - ty * 4), (px + tx * 24, py + ty * 24),
           (px - nx * 20 - tx * 4, py - ny * 20 - ty * 4)]
    d = np.minimum(d, sd_polygon(uc, vc, tri) - 3)
    white_glyph(cv, d)
    return cv


def icon_close():
    cv, u, v = icon_canvas()
    d1, _ = sd_segment(u, v, 34, 34, 94, 94)
    d2, _ = sd_segment(u, v, 94, 34, 34, 94)
    white_glyph(cv, np.minimum(d1, d2) - 10)
    return cv


def icon_delete():
    cv, u, v = icon_canvas()
    d = sd_rrect(u - 64, v - 32, 42, 6, 4)
    d = np.minimum(d, np.maximum(np.abs(sd_rrect(u - 64, v - 25, 15, 11, 5)) - 4, v - 28))
    body = sd_polygon(u, v, [(32, 48), (96, 48), (89, 112), (39, 112)]) - 4
    for x in (50, 64, 78):
        body = np.maximum(body, -sd_rrect(u - x, v - 80, 3.8, 20, 3.8))
    white_glyph(cv, np.minimum(d, body))
    return cv


def icon_bomb():
    cv, u, v = icon_canvas()
    bx, by, br = 58, 74, 40
    # fuse
    dfz, tf = sd_arc(u - 104, v - 48, 22, math.radians(185), math.radians(265))
    m_fz = cov(cv, dfz - 4)
    d_body = sd_circle(u - bx, v - by, br)
    cap = sd_rrect(*local(cv, 86, 44, math.radians(45)), 13, 10, 3)
    d_all = np.minimum(d_body, cap)
    mo = np.maximum(cov(cv, d_all - 4), cov(cv, dfz - 7))
    cv.over(C(20, 6, 50), blur(cv, shift(cv, mo, 0, 4), 3) * 0.5)
    cv.over(C(16, 10, 30), mo)
    cv.over(ramp((v - 30) / 30, [(0, C(236, 200, 150)), (1, C(170, 120, 70))]), m_fz)
    cv.over(ramp((v - 34) / 20, [(0, C(190, 190, 214)), (1, C(110, 110, 140))]), cov(cv, cap))
    rr = np.sqrt((u - bx + 14) ** 2 + (v - by + 14) ** 2)
    body = ramp(rr / 70, [(0, C(110, 100, 160)), (0.5, C(52, 46, 88)), (1, C(22, 18, 40))])
    cv.over(body, cov(cv, d_body))
    cv.over(WHITE, cov(cv, sd_ellipse(*local(cv, bx - 16, by - 18, math.radians(-40)), 13, 7))
            * 0.75)
    # spark
    u2, v2 = local(cv, 107, 22)
    rho = np.sqrt(u2 * u2 + v2 * v2)
    cv.add(C(255, 150, 30), np.exp(-(rho / 12) ** 2) * 0.9)
    d_sp = sd_star(u2, v2, 19, 8, 6, 1.5, 0.2)
    cv.over(C(255, 120, 20), cov(cv, d_sp))
    cv.over(C(255, 236, 120), cov(cv, sd_star(u2, v2, 11, 5, 6, 1.0, 0.2)))
    return cv


def speaker(u, v):
    d = sd_rrect(u - 32, v - 64, 12, 16, 4)
    d = np.minimum(d, sd_polygon(u, v, [(36, 50), (66, 26), (66, 102), (36, 78)]) - 4)
    return d


def icon_sound_on():
    cv, u, v = icon_canvas()
    d = speaker(u, v)
    for R in (22, 40):
        da, _ = sd_arc(u - 68, v - 64, R, math.radians(-50), math.radians(50))
        d = np.minimum(d, da - 5)
    white_glyph(cv, d)
    return cv


def icon_sound_off():
    cv, u, v = icon_canvas()
    d = speaker(u, v)
    d1, _ = sd_segment(u, v, 84, 50, 108, 78)
    d2, _ = sd_segment(u, v, 108, 50, 84, 78)
    d = np.minimum(d, np.minimum(d1, d2) - 6)
    white_glyph(cv, d)
    return cv


def icon_star():
    cv, u, v = icon_canvas()
    d = sd_star(u - 64, v - 68, 54, 24, 5, 6)
    m, _ = colour_glyph(cv, d, [(0, C(255, 246, 160)), (0.5, C(255, 206, 40)), (1, C(244, 140, 10))],
                        C(140, 64, 0), 14, 116, 5)
    d_in = sd_star(u - 64, v - 68, 36, 16, 5, 4)
    cv.over(WHITE, cov(cv, d_in) * np.clip((60 - v) / 30, 0, 1) * 0.5 * m)
    sparkle(cv, 46, 52, 12, WHITE, 0.9, 0.0, 0.4)
    return cv


def icon_trophy():
    cv, u, v = icon_canvas()
    uc = u - 64
    cup = np.maximum(sd_circle(uc, v - 30, 36), v - 70)
    cup = np.maximum(cup, 22 - v)
    cup = np.minimum(cup, sd_rrect(uc, v - 26, 38, 6, 3))
    for sx in (-1, 1):
        da, _ = sd_arc(uc - sx * 38, v - 44, 14, math.radians(-90 if sx > 0 else 90),
                       math.radians(90 if sx > 0 else 270))
        cup = np.minimum(cup, da - 4.5)
    d = np.minimum(cup, sd_rrect(uc, v - 78, 8, 12, 2))
    d = np.minimum(d, sd_rrect(uc, v - 96, 28, 10, 4))
    d = np.minimum(d, sd_rrect(uc, v - 86, 18, 4, 2))
    m, _ = colour_glyph(cv, d, [(0, C(255, 246, 160)), (0.5, C(255, 204, 40)), (1, C(230, 130, 10))],
                        C(130, 60, 0), 18, 108, 4.5)
    cv.over(C(255, 250, 210), cov(cv, sd_star(uc, v - 44, 14, 6, 5, 1.5)) * 0.95)
    cv.over(WHITE, cov(cv, sd_rrect(uc + 20, v - 44, 4, 12, 4)) * m * 0.55)
    return cv


def icon_gift():
    cv, u, v = icon_canvas()
    uc = u - 64
    body = sd_rrect(uc, v - 86, 40, 26, 6)
    lid = sd_rrect(uc, v - 54, 48, 12, 6)
    bow = np.minimum(sd_ellipse(*local(cv, 47, 30, math.radians(-28)), 17, 10),
                     sd_ellipse(*local(cv, 81, 30, math.radians(28)), 17, 10))
    d_all = np.minimum(np.minimum(body, lid), bow)
    mo = cov(cv, d_all - 4.5)
    cv.over(C(20, 6, 50), blur(cv, shift(cv, mo, 0, 4), 3) * 0.5)
    cv.over(C(110, 8, 40), mo)
    red = ramp((v - 40) / 72, [(0, C(255, 96, 120)), (1, C(214, 24, 64))])
    cv.over(red, cov(cv, body))
    cv.over(ramp((v - 42) / 24, [(0, C(255, 130, 150)), (1, C(236, 50, 84))]), cov(cv, lid))
    gold = ramp((v - 16) / 96, [(0, C(255, 244, 160)), (0.5, C(255, 204, 40)), (1, C(232, 140, 10))])
    rib = cov(cv, sd_rrect(uc, v - 78, 8, 36, 0)) * np.maximum(cov(cv, body), cov(cv, lid))
    cv.over(gold, rib)
    cv.over(gold, cov(cv, bow))
    cv.over(C(200, 110, 0), cov(cv, np.abs(bow + 5) - 1.5) * cov(cv, bow) * 0.7)
    cv.over(gold, cov(cv, sd_circle(uc, v - 38, 8)))
    cv.over(WHITE, cov(cv, sd_rrect(uc, v - 49, 44, 3, 3)) * 0.35)
    return cv


def icon_video():
    cv, u, v = icon_canvas()
    d = sd_rrect(u - 64, v - 58, 50, 36, 12)
    d = np.minimum(d, sd_rrect(u - 64, v - 104, 22, 5, 5))
    d = np.minimum(d, sd_rrect(u - 64, v - 96, 6, 6, 0))
    tri = sd_polygon(u, v, [(54, 42), (82, 58), (54, 74)]) - 4
    d = np.maximum(d, -tri)
    white_glyph(cv, d)
    return cv


def icon_mode_normal():
    cv, u, v = icon_canvas()
    for (x, y, val) in [(38, 38, 1), (90, 38, 2), (38, 90, 4), (90, 90, 5)]:
        mo = cov(cv, sd_rrect(u - x, v - y, 28, 28, 10))
        cv.over(C(20, 6, 50), blur(cv, shift(cv, mo, 0, 3), 2.5) * 0.45)
    for (x, y, val) in [(38, 38, 1), (90, 38, 2), (38, 90, 4), (90, 90, 5)]:
        draw_tile(cv, x, y, 48, val, number=False)
    return cv


def icon_mode_invisible():
    cv, u, v = icon_canvas()
    uc, vc = u - 64, v - 64
    a, b = 54.0, 32.0
    R = (a * a + b * b) / (2 * b)
    lens = np.maximum(sd_circle(uc, vc - (R - b), R), sd_circle(uc, vc + (R - b), R))
    d = np.abs(lens + 4) - 5
    d = np.minimum(d, sd_circle(uc, vc, 16))
    d = np.maximum(d, -sd_circle(uc + 6, vc + 6, 5))
    ds, _ = sd_segment(uc, vc, -40, 40, 40, -40)
    d = np.maximum(d, -(ds - 11))
    d = np.minimum(d, ds - 5.5)
    white_glyph(cv, d)
    return cv


def icon_mode_time():
    cv, u, v = icon_canvas()
    uc, vc = u - 64, v - 70
    d = np.abs(sd_circle(uc, vc, 40)) - 6
    d = np.minimum(d, sd_rrect(uc, v - 20, 12, 6, 3))
    d = np.minimum(d, sd_rrect(uc, v - 28, 5, 6, 0))
    d = np.minimum(d, sd_rrect(*local(cv, 98, 36, math.radians(45)), 7, 5, 2))
    dh, _ = sd_segment(uc, vc, 0, 0, 0, -26)
    d = np.minimum(d, dh - 5)
    d2, _ = sd_segment(uc, vc, 0, 0, 16, 10)
    d = np.minimum(d, d2 - 4.5)
    d = np.minimum(d, sd_circle(uc, vc, 7))
    white_glyph(cv, d)
    return cv


ICONS = [
    ("icon_coin", icon_coin), ("icon_settings", icon_settings), ("icon_store", icon_store),
    ("icon_leaderboard", icon_leaderboard), ("icon_language", icon_language),
    ("icon_pause", icon_pause), ("icon_play", icon_play), ("icon_home", icon_home), ("icon_exit", icon_exit),
    ("icon_replay", icon_replay), ("icon_close", icon_close), ("icon_delete", icon_delete),
    ("icon_bomb", icon_bomb), ("icon_sound_on", icon_sound_on), ("icon_sound_off", icon_sound_off),
    ("icon_star", icon_star), ("icon_trophy", icon_trophy), ("icon_gift", icon_gift),
    ("icon_video", icon_video), ("icon_mode_normal", icon_mode_normal),
    ("icon_mode_invisible", icon_mode_invisible), ("icon_mode_time", icon_mode_time),
]


# --------------------------------------------------------------------------
# logo

def make_logo():
    cv = Canvas(900, 360)
    # title word: gold, chunky outline, deep extrusion
    size = 188
    stroke, extrude = 13.0, 11.0
    fm, sm, so = text_masks(cv, "Tessoro", size, 450, 112, strokes=(stroke, stroke + 7))
    sm = fill_holes(sm)
    rows = np.nonzero(fm.max(axis=1) > 0.5)[0]
    y0 = rows[0] / cv.ss
    y1 = rows[-1] / cv.ss
    ext = so.copy()
    for dy in range(1, int(extrude * cv.ss) + 1):
        np.maximum(ext, shift(cv, so, 0, dy / cv.ss), out=ext)
    cv.over(C(20, 4, 40), blur(cv, shift(cv, ext, 0, 6), 6) * 0.55)
    cv.over(C(38, 10, 80), ext)
    cv.over(C(255, 255, 255), so)
    cv.over(C(72, 24, 140), sm)
    cv.over(ramp((cv.Y - y0) / (y1 - y0), [(0, C(255, 252, 210)), (0.35, C(255, 222, 80)),
                                           (0.7, C(255, 170, 30)), (1, C(246, 110, 40))]), fm)
    hi = fm * np.clip(1.0 - shift(cv, fm, 0, 5.0), 0, 1)
    cv.over(WHITE, blur(cv, hi, 1.2) * fm * 0.9)
    lo = fm * np.clip(1.0 - shift(cv, fm, 0, -4.0), 0, 1)
    cv.over(C(170, 60, 0), blur(cv, lo, 1.2) * fm * 0.45)
    # glossy streak across the upper half of the letters
    band = fm * cov(cv, cv.Y - (y0 + (y1 - y0) * 0.42)) * 0.25
    cv.over(WHITE, band)
    # second word on candy tiles
    letters = "BLOCK"
    vals = [1, 2, 3, 4, 5]
    ts = 100
    gap = 14
    total = len(letters) * ts + (len(letters) - 1) * gap
    x = 450 - total / 2 + ts / 2
    angs = [-5, 3, -3, 4, -4]
    ys = [286, 280, 288, 281, 287]
    for i, ch in enumerate(letters):
        a = math.radians(angs[i])
        u, v = local(cv, x, ys[i], a)
        m = cov(cv, sd_rrect(u, v, ts / 2 + 5, ts / 2 + 5, 20))
        cv.over(WHITE, m)  # white keyline ties the tiles to the title outline
        cv.over(C(20, 4, 40), blur(cv, shift(cv, m, 0, 6), 5) * 0.5 * (1 - m))
        draw_tile(cv, x, ys[i], ts, vals[i], a, label=ch, label_size=74)
        x += ts + gap
    sparkle(cv, 96, 70, 26, WHITE, 1.0, 0.0, 0.6)
    sparkle(cv, 812, 160, 20, WHITE, 1.0, 0.0, 0.6)
    sparkle(cv, 150, 250, 16, C(255, 240, 190), 0.9, 0.0, 0.5)
    sparkle(cv, 760, 300, 14, WHITE, 0.9, 0.0, 0.5)
    return cv


# --------------------------------------------------------------------------

def main():
    global FONT
    FONT = find_font()
    out = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT
    os.makedirs(out, exist_ok=True)
    w = Writer(out)
    print("make_art: writing sprites to", out)

    w.save("cell_0", make_cell_empty())
    for val in range(1, 8):
        cv = Canvas(180, 180)
        draw_tile(cv, 90, 90, 180, val)
        w.save("cell_%d" % val, cv)
    w.save("cell_shadow", make_cell_shadow())
    w.save("cell_cover", make_cell_cover())
    w.save("cell_target", make_cell_target())
    w.save("cell_landing", make_cell_landing())
    w.save("rotate_hint", make_rotate_hint())
    w.save("board_bg", make_board_bg())
    w.save("bg", make_bg())
    w.save("connector_one", make_connector(215))
    w.save("connector_two", make_connector(430))
    for i in range(8):
        w.save("explode_%d" % i, make_explode(i))
    w.save("merge_ring", make_merge_ring())

    for name, col in BTN_COLORS.items():
        w.save(name, make_button(col), border=(56, 44, 56, 50))
    w.save("btn_round", make_round_button())
    w.save("panel", make_panel(), border=(72, 72, 72, 80))
    w.save("panel_dark", make_panel_dark(), border=(56, 56, 56, 56))
    w.save("pill", make_pill(), border=(40, 34, 40, 36))
    w.save("focus_ring", make_focus_ring(), border=(48, 48, 48, 48))
    w.save("hover_glow", make_hover_glow(), border=(48, 48, 48, 48))

    for name, fn in ICONS:
        w.save(name, fn())

    w.save("logo", make_logo())

    w.save("progress_frame", make_progress_frame(), border=(36, 30, 36, 32))
    w.save("progress_fill", make_progress_fill())
    w.save("progress_header", make_progress_header())

    for dgt in range(10):
        w.save("digit_%d" % dgt, make_digit(str(dgt), 96))
    w.save("digit_sep", make_digit(",", 48))

    w.save("switch_track", make_switch_track(), border=(40, 38, 40, 40))
    w.save("switch_knob", make_switch_knob())
    w.save("white", make_white())

    w.write_manifest()
    print("make_art: %d sprites and sprites.json written" % len(w.manifest))


if __name__ == "__main__":
    main()
