#!/usr/bin/python3
"""Generate the Orvanne editor artwork into orvanne/img/.

    tools/artwork/make_artwork.py [output-directory]

Writes background.png (432x357 RGB), orvanne_switch.png (30x60 RGBA, 2 frames),
orvanne_quality.png (30x90 RGBA, 3 frames), orvanne_knob.png (36x2340 RGBA, 65 frames),
orvanne_about.png (391x221 RGB) and orvanne_lamp_off.png (20x20 RGB: the pilot lamp unlit,
which the panel shows over the lit one while the host has the amp bypassed), and the same
six for the panel at 150 % and 200 % (background@1.5x.png, ..., background@2x.png); and the
standalone program's desktop icon orvanne_icon.png (256x256 RGBA), at one size.

Every size is drawn from the same description in panel units (1 unit = 1 pixel at 100 %),
sampled at that size's own resolution: the 200 % knob is a height field shaded at twice
the density, its lettering set by cairo at twice the size, never an enlarged 100 % image.
Positions the plug-in's layout uses snap to whole pixels with dev() below, the rule the
editor's layout applies too, so the painted scales and the controls line up at 150 %.

Flat parts (plates, lettering, outlines) are drawn with cairo; the three-dimensional
parts (knob, toggle lever, jack, screws, badge) are height fields shaded per pixel with
one fixed light, so every knob frame is lit the same way while only the pointer turns.
All textures come from an integer hash, never from a random generator, and the PNG
encoder below writes no time chunk, so a rerun reproduces the files byte for byte (with
the same fonts and zlib installed).

The version lettered on the information panel is the project's, read from the top-level
CMakeLists.txt; the panel also carries it as a "Version" text chunk, which the build
compares with the project version, so a panel that shows another version fails the build.

Needs python3-cairo, python3-numpy and fonts-urw-base35 (the script face Z003 and the
Century Schoolbook face C059) from Debian.
"""

import math
import os
import re
import struct
import subprocess
import sys
import zlib

import cairo
import numpy as np

# Editor geometry the plug-in uses; the painted panel must line up with it.
PANEL_W, PANEL_H = 432, 357
SWITCH_POS = (139, 35)
SWITCH_SIZE = 30
# The Quality selector: the channel switch's lever with a third, middle position.
QUALITY_POS = (21, 47)
QUALITY_LABELS = ["Normal", "High", "Best"]
KNOB_POSITIONS = [(177, 29), (217, 29), (257, 29), (297, 29)]
KNOB_LABELS = ["Level", "Drive", "Low", "High"]
KNOB_SIZE = 36
KNOB_FRAMES = 65
KNOB_SWEEP_DEG = 135.0
LOGO_RECT = (24, 282, 54, 312)
ABOUT_POS = (19, 97)
ABOUT_W, ABOUT_H = 391, 221
# The about panel covers the badge; it repeats it in the same place, in its own coordinates.
ABOUT_LOGO = tuple(c - ABOUT_POS[i % 2] for i, c in enumerate(LOGO_RECT))

SUPERSAMPLE = 4

# The panel's sizes: the factor and the suffix of its files' names.
SCALES = [(1, ""), (1.5, "@1.5x"), (2, "@2x")]


def dev(v, k):
    """The pixel where panel coordinate v lands at scale k: rounded half up, as the
    editor's layout rounds."""
    return int(math.floor(v * k + 0.5))


def pixel_coords(start, n, k, s=1):
    """Panel coordinates of s samples per pixel across pixels start..start+n-1 at scale k.
    Sample coordinate c stands for the pixel [c, c + 1): at scale 1 pixel i is sampled at
    exactly i (and its sub-samples at i + q/s), which the 100 % images were made with."""
    d = start + np.arange(n * s) / s
    return (d + 0.5) / k - 0.5


def pixel_grid(x0, y0, w, h, k, s=1):
    """xs, ys arrays (h*s, w*s) of panel coordinates for the pixels from (x0, y0)."""
    return np.meshgrid(pixel_coords(x0, w, k, s), pixel_coords(y0, h, k, s))

# One light for everything: from the upper left, fairly high.
LIGHT = np.array([-0.45, -0.62, 0.64])
LIGHT = LIGHT / np.linalg.norm(LIGHT)

SCRIPT_FACE = "Z003"
SERIF_FACE = "C059"

INK = (0.10, 0.075, 0.05)


# ---------------------------------------------------------------------------
# PNG output
# ---------------------------------------------------------------------------

def _png_chunk(kind, payload):
    body = kind + payload
    return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def _filter_rows(pixels):
    """Pick per row the PNG filter (None, Sub, Up, Average, Paeth) with the smallest
    sum of absolute residuals, the usual heuristic for photographic content."""
    h, w, c = pixels.shape
    img = pixels.astype(np.int16)
    out = bytearray()
    zero_row = np.zeros((w, c), np.int16)
    for y in range(h):
        row = img[y]
        up = img[y - 1] if y > 0 else zero_row
        left = np.vstack([np.zeros((1, c), np.int16), row[:-1]])
        upleft = np.vstack([np.zeros((1, c), np.int16), up[:-1]])
        p = left + up - upleft
        pa, pb, pc = np.abs(p - left), np.abs(p - up), np.abs(p - upleft)
        paeth = np.where((pa <= pb) & (pa <= pc), left, np.where(pb <= pc, up, upleft))
        candidates = [row, row - left, row - up, row - (left + up) // 2, row - paeth]
        residuals = [(cand % 256).astype(np.uint8) for cand in candidates]
        costs = [int(np.minimum(r, 256 - r.astype(np.int16)).sum()) for r in residuals]
        best = costs.index(min(costs))
        out.append(best)
        out += residuals[best].tobytes()
    return bytes(out)


def write_png(path, pixels, texts=()):
    """pixels: uint8 array (h, w, 3) for colour type 2 or (h, w, 4) for colour type 6;
    texts: (keyword, text) pairs written as tEXt chunks."""
    h, w, c = pixels.shape
    colour_type = {3: 2, 4: 6}[c]
    header = struct.pack(">IIBBBBB", w, h, 8, colour_type, 0, 0, 0)
    data = zlib.compress(_filter_rows(pixels), 9)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(_png_chunk(b"IHDR", header))
        for keyword, text in texts:
            f.write(_png_chunk(b"tEXt", keyword.encode("latin-1") + b"\0" + text.encode("latin-1")))
        f.write(_png_chunk(b"IDAT", data))
        f.write(_png_chunk(b"IEND", b""))


def to_rgb8(rgb):
    return np.clip(np.round(rgb * 255.0), 0, 255).astype(np.uint8)


def to_rgba8(premul):
    """Premultiplied float RGBA to straight 8-bit RGBA, fully transparent pixels black."""
    a = premul[..., 3:4]
    safe = np.where(a > 1e-6, a, 1.0)
    rgb = np.where(a > 1e-6, premul[..., :3] / safe, 0.0)
    return to_rgb8(np.concatenate([rgb, a], axis=-1))


# ---------------------------------------------------------------------------
# Compositing helpers
# ---------------------------------------------------------------------------

def over(dst_rgb, src_premul):
    """Composite a premultiplied RGBA layer over an opaque RGB canvas in place."""
    a = src_premul[..., 3:4]
    dst_rgb *= 1.0 - a
    dst_rgb += src_premul[..., :3]


def over_rgba(dst, src):
    """Premultiplied over premultiplied, in place."""
    a = src[..., 3:4]
    dst *= 1.0 - a
    dst += src


def _font_options():
    fo = cairo.FontOptions()
    fo.set_antialias(cairo.ANTIALIAS_GRAY)
    fo.set_hint_style(cairo.HINT_STYLE_NONE)
    fo.set_hint_metrics(cairo.HINT_METRICS_OFF)
    return fo


def cairo_layer(w, h, draw):
    """Run draw(ctx) on a transparent w x h surface; answer premultiplied float RGBA."""
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    ctx = cairo.Context(surf)
    ctx.set_font_options(_font_options())
    draw(ctx)
    surf.flush()
    stride = surf.get_stride()
    raw = np.frombuffer(surf.get_data(), np.uint8).reshape(h, stride)[:, : w * 4]
    bgra = raw.reshape(h, w, 4).astype(np.float64) / 255.0
    return bgra[..., [2, 1, 0, 3]]


def cairo_mask(w, h, draw):
    """Coverage (0..1) of whatever draw(ctx) fills."""
    return cairo_layer(w, h, draw)[..., 3]


def rounded_rect(ctx, x0, y0, x1, y1, r):
    ctx.new_sub_path()
    ctx.arc(x1 - r, y0 + r, r, -math.pi / 2, 0)
    ctx.arc(x1 - r, y1 - r, r, 0, math.pi / 2)
    ctx.arc(x0 + r, y1 - r, r, math.pi / 2, math.pi)
    ctx.arc(x0 + r, y0 + r, r, math.pi, 1.5 * math.pi)
    ctx.close_path()


def gaussian_blur(img, sigma):
    """Separable Gaussian blur of a 2-D or 3-D array (edges clamped)."""
    radius = max(1, int(math.ceil(sigma * 3)))
    xs = np.arange(-radius, radius + 1)
    k = np.exp(-(xs ** 2) / (2 * sigma * sigma))
    k /= k.sum()
    out = img.astype(np.float64)
    for axis in (0, 1):
        pad = [(0, 0)] * out.ndim
        pad[axis] = (radius, radius)
        padded = np.pad(out, pad, mode="edge")
        acc = np.zeros_like(out)
        n = out.shape[axis]
        for i, weight in enumerate(k):
            acc += weight * np.take(padded, range(i, i + n), axis=axis)
        out = acc
    return out


def downsample(img, s):
    h, w = img.shape[0] // s, img.shape[1] // s
    return img.reshape(h, s, w, s, *img.shape[2:]).mean(axis=(1, 3))


# ---------------------------------------------------------------------------
# Deterministic noise
# ---------------------------------------------------------------------------

def _hash(ix, iy, seed):
    """Integer hash of lattice points to [0, 1)."""
    x = ix.astype(np.uint32) * np.uint32(374761393)
    y = iy.astype(np.uint32) * np.uint32(668265263)
    v = x + y + np.uint32(seed * 2246822519 & 0xFFFFFFFF)
    v = (v ^ (v >> np.uint32(13))) * np.uint32(1274126177)
    v = v ^ (v >> np.uint32(16))
    return v.astype(np.float64) / 4294967296.0


def value_noise(xs, ys, sx, sy, seed):
    """Smooth value noise with cell size sx by sy panel units at the sample coordinates
    xs, ys; values in [0, 1)."""
    with np.errstate(over="ignore"):
        fx, fy = xs / sx, ys / sy
        ix, iy = np.floor(fx).astype(np.int64), np.floor(fy).astype(np.int64)
        tx, ty = fx - ix, fy - iy
        tx = tx * tx * (3 - 2 * tx)
        ty = ty * ty * (3 - 2 * ty)
        ix, iy = ix + 1000, iy + 1000
        a = _hash(ix, iy, seed)
        b = _hash(ix + 1, iy, seed)
        c = _hash(ix, iy + 1, seed)
        d = _hash(ix + 1, iy + 1, seed)
    return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty


def fbm(xs, ys, base, octaves, seed):
    total = np.zeros(xs.shape)
    amp, norm = 1.0, 0.0
    cell = base
    for o in range(octaves):
        total += amp * value_noise(xs, ys, cell, cell, seed + 17 * o)
        norm += amp
        amp *= 0.5
        cell /= 2.0
    return total / norm


# ---------------------------------------------------------------------------
# Height-field shading
# ---------------------------------------------------------------------------

def normals_from_height(hf, spacing):
    gy, gx = np.gradient(hf, spacing)
    n = np.stack([-gx, -gy, np.ones_like(hf)], axis=-1)
    return n / np.linalg.norm(n, axis=-1, keepdims=True)


def self_shadow(hf, spacing, max_px=6.0, softness=0.6):
    """Fraction of light reaching each sample: march towards the light through the
    height field and darken where something taller is in the way."""
    dir_xy = LIGHT[:2] / np.linalg.norm(LIGHT[:2])
    rise = LIGHT[2] / np.linalg.norm(LIGHT[:2])  # height gained per pixel walked
    lit = np.ones_like(hf)
    steps = int(max_px / spacing)
    for k in range(1, steps + 1, 2):
        dist = k * spacing
        dx = int(round(dir_xy[0] * k))
        dy = int(round(dir_xy[1] * k))
        shifted = np.roll(np.roll(hf, -dy, axis=0), -dx, axis=1)
        block = (shifted - (hf + dist * rise)) / softness
        lit = np.minimum(lit, np.clip(1.0 - block, 0.0, 1.0))
    return lit


def environment(refl):
    """Studio surroundings seen in chrome: bright ceiling, a lit room behind the viewer,
    dark floor, and a soft box where the light is."""
    up = np.clip(-refl[..., 1], -1, 1)
    base = 0.52 + 0.43 * np.clip(up, 0, 1) - 0.30 * np.clip(-up, 0, 1)
    side = np.abs(refl[..., 0])
    base = base - 0.12 * side ** 2
    spot = np.clip(np.sum(refl * LIGHT, axis=-1), 0, 1)
    glow = 0.9 * spot ** 40 + 0.25 * spot ** 6
    # A tall window to the left: cylinders standing up pick it out as a long streak.
    window = (smooth_step(-0.65, -0.55, refl[..., 0]) * smooth_step(-0.15, -0.25, refl[..., 0])
              * smooth_step(0.5, 0.3, refl[..., 1]) * smooth_step(-0.95, -0.8, refl[..., 1]))
    glow = glow + 0.55 * window
    tone = np.stack([base * 0.97, base * 0.99, base * 1.03], axis=-1)
    return np.clip(tone + glow[..., None], 0, 1.5)


def shade(hf, spacing, albedo, specular, shininess, metal=None, gloss=0.0, shadow=True):
    """Shade a height field: albedo (h, w, 3), specular/shininess scalars or arrays,
    metal in 0..1 mixes in the environment reflection tinted by the albedo, gloss adds
    an untinted reflection as on lacquer or polished plastic."""
    n = normals_from_height(hf, spacing)
    diff = np.clip(np.sum(n * LIGHT, axis=-1), 0, 1)
    half = LIGHT + np.array([0.0, 0.0, 1.0])
    half /= np.linalg.norm(half)
    glint = np.clip(np.sum(n * half, axis=-1), 0, 1) ** shininess
    lit = self_shadow(hf, spacing) if shadow else np.ones_like(hf)
    ambient = 0.16 + 0.10 * n[..., 2]
    colour = albedo * (ambient + 0.78 * diff * lit)[..., None]
    colour += (specular * glint * lit)[..., None] * np.array([1.0, 0.98, 0.94])
    refl = 2 * n[..., 2:3] * n - np.array([0.0, 0.0, 1.0])
    env = environment(refl) * (0.55 + 0.45 * lit)[..., None]
    if np.any(gloss):
        fresnel = gloss + (1 - gloss) * 0.5 * (1 - n[..., 2]) ** 5
        colour = colour + fresnel[..., None] * env
    if metal is not None:
        m = metal[..., None] if np.ndim(metal) else metal
        colour = colour * (1 - m) + env * albedo * m * 1.1
    return np.clip(colour, 0, 1)


def supersampled_grid(size, s, centre, k):
    """Sample coordinates (x, y) in panel units relative to centre over a part size units
    wide drawn at scale k, s samples per pixel."""
    coords = (np.arange(int(size * k) * s) + 0.5) / (s * k)
    xs, ys = np.meshgrid(coords - centre[0], coords - centre[1])
    return xs, ys


def smooth_step(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0, 1)
    return t * t * (3 - 2 * t)


def rounded_profile(depth, width):
    """Quarter-round edge: 0 at the outline, 1 once depth (inside distance) >= width."""
    t = np.clip(depth / width, 0, 1)
    return np.sqrt(1 - (1 - t) ** 2)


def sd_tapered_capsule(u, v, r1, r2, length):
    """Signed distance to the hull of a circle r1 at the origin and a circle r2 at
    (0, length) along v."""
    b = (r1 - r2) / length
    a = math.sqrt(1 - b * b)
    q_u = np.abs(u)
    k = -q_u * b + v * a
    d_bottom = np.hypot(q_u, v) - r1
    d_top = np.hypot(q_u, v - length) - r2
    d_side = q_u * a + v * b - r1
    return np.where(k < 0, d_bottom, np.where(k > a * length, d_top, d_side))


def drop_shadow(coverage, spacing, offset_px, sigma_px, strength):
    """Soft shadow of a silhouette cast away from the light onto the panel."""
    dir_xy = -LIGHT[:2] / np.linalg.norm(LIGHT[:2])
    dx = int(round(dir_xy[0] * offset_px / spacing))
    dy = int(round(dir_xy[1] * offset_px / spacing))
    moved = np.roll(np.roll(coverage, dy, axis=0), dx, axis=1)
    return np.clip(gaussian_blur(moved, sigma_px / spacing) * strength, 0, 1)


def premultiply(rgb, alpha):
    return np.concatenate([rgb * alpha[..., None], alpha[..., None]], axis=-1)


# ---------------------------------------------------------------------------
# Knob: black bakelite chicken-head on a round skirt
# ---------------------------------------------------------------------------

KNOB_SKIRT_R = 14.0
KNOB_TAIL_V, KNOB_TAIL_R = -6.0, 5.2
KNOB_TIP_V, KNOB_TIP_R = 14.4, 1.4


def knob_frame(angle_deg, k):
    """One frame 36 units square, premultiplied RGBA; angle clockwise from twelve o'clock."""
    s = SUPERSAMPLE
    spacing = 1.0 / (s * k)
    xs, ys = supersampled_grid(KNOB_SIZE, s, (KNOB_SIZE / 2, KNOB_SIZE / 2), k)
    th = math.radians(angle_deg)
    # v runs along the pointer, u across it.
    v = xs * math.sin(th) - ys * math.cos(th)
    u = xs * math.cos(th) + ys * math.sin(th)
    r = np.hypot(xs, ys)

    skirt_depth = KNOB_SKIRT_R - r
    skirt = 2.4 * rounded_profile(skirt_depth, 1.8) + 0.7 * smooth_step(0.0, 1.0, skirt_depth - 3.0)
    skirt = np.where(skirt_depth > 0, skirt, 0.0)

    d = sd_tapered_capsule(u, v - KNOB_TAIL_V, KNOB_TAIL_R, KNOB_TIP_R, KNOB_TIP_V - KNOB_TAIL_V)
    along = np.clip((v - KNOB_TAIL_V) / (KNOB_TIP_V - KNOB_TAIL_V), 0, 1)
    crest = 3.0 + 4.8 * (1.0 - 0.45 * along) - 0.25 * (u / KNOB_TAIL_R) ** 2
    head = np.where(d < 0, 2.2 + (crest - 2.2) * rounded_profile(-d, 2.4), 0.0)

    hf = np.maximum(skirt, head)
    line = (np.abs(u) < 0.62 + 0.3 * (1 - along)) & (v > 1.5) & (v < 12.8) & (d < -0.9)

    coverage = ((skirt_depth > 0) | (d < 0)).astype(np.float64)
    albedo = np.empty(hf.shape + (3,))
    albedo[:] = (0.06, 0.055, 0.05)
    albedo[line] = (0.93, 0.90, 0.82)
    specular = np.where(line, 0.25, 0.8)
    colour = shade(hf, spacing, albedo, specular, 24.0, gloss=0.22)

    knob = premultiply(colour, coverage)
    head_cov = (d < 0).astype(np.float64)
    shadow = np.maximum(drop_shadow(coverage, spacing, 1.4, 1.1, 0.55),
                        drop_shadow(head_cov, spacing, 2.0, 1.1, 0.45))
    result = premultiply(np.zeros_like(colour), shadow)
    over_rgba(result, knob)
    return downsample(result, s)


def make_knob(path, k):
    frames = []
    for i in range(KNOB_FRAMES):
        angle = -KNOB_SWEEP_DEG + 2 * KNOB_SWEEP_DEG * i / (KNOB_FRAMES - 1)
        frames.append(knob_frame(angle, k))
    write_png(path, to_rgba8(np.concatenate(frames, axis=0)))


# ---------------------------------------------------------------------------
# Channel switch: chrome bat-lever toggle on a hex nut
# ---------------------------------------------------------------------------

def sd_hexagon(x, y, apothem):
    """Signed distance to a hexagon with flats top and bottom."""
    kx, ky, kz = -0.866025404, 0.5, 0.577350269
    px, py = np.abs(x), np.abs(y)
    dot = np.minimum(kx * px + ky * py, 0.0)
    px, py = px - 2 * dot * kx, py - 2 * dot * ky
    cx = np.clip(px, -kz * apothem, kz * apothem)
    dist = np.hypot(px - cx, py - apothem)
    return dist * np.sign(py - apothem)


def switch_frame(lever_up, k):
    return lever_frame(1 if lever_up else -1, k)


def lever_frame(lean, k):
    """The toggle with its lever up (lean 1), down (-1) or straight out at the viewer (0),
    where only its rounded end shows, over the bushing."""
    s = SUPERSAMPLE
    spacing = 1.0 / (s * k)
    xs, ys = supersampled_grid(SWITCH_SIZE, s, (SWITCH_SIZE / 2, SWITCH_SIZE / 2), k)
    r = np.hypot(xs, ys)

    washer = np.where(r < 11.0, 0.7 * rounded_profile(11.0 - r, 0.8), 0.0)
    hex_d = sd_hexagon(xs, ys, 7.6)
    nut = np.where(hex_d < 0, 0.7 + 2.0 * rounded_profile(-hex_d, 1.3), 0.0)
    bush_depth = 4.6 - r
    thread = 0.25 * np.cos(r * 2 * math.pi / 0.9)
    bushing = np.where(bush_depth > 0, 2.7 + (1.8 + thread * (bush_depth < 2.2)) * rounded_profile(bush_depth, 0.9), 0.0)

    # A bat lever: thin where it leaves the bushing, thicker towards its rounded end.
    # Its lean towards the viewer is left out of the height field: a sloping shaft
    # would mirror the ceiling in one position and the floor in the other, and the
    # lever would all but vanish when it points up.
    if lean:
        v = -ys if lean > 0 else ys
        length = 9.0
        t = np.clip(v / length, 0, 1)
        radius = 1.6 + 0.7 * t
        centre_h = 6.5
        shaft_in = (v > -1.0) & (v < length) & (np.abs(xs) < radius)
        shaft = np.where(shaft_in, centre_h + np.sqrt(np.clip(radius ** 2 - xs ** 2, 0, None)), 0.0)
        ball_r = 2.4
        ball_d2 = xs ** 2 + (v - length) ** 2
        ball = np.where(ball_d2 < ball_r ** 2, 6.5 + np.sqrt(np.clip(ball_r ** 2 - ball_d2, 0, None)), 0.0)
        lever = np.maximum(shaft, ball)
    else:
        ball_r = 3.0
        ball_d2 = xs ** 2 + ys ** 2
        lever = np.where(ball_d2 < ball_r ** 2, 8.0 + np.sqrt(np.clip(ball_r ** 2 - ball_d2, 0, None)), 0.0)

    hf = np.maximum.reduce([washer, nut, bushing, lever])
    coverage = (hf > 0).astype(np.float64)
    albedo = np.empty(hf.shape + (3,))
    albedo[:] = (0.62, 0.62, 0.65)
    albedo[(washer > 0) & (nut == 0)] = (0.36, 0.36, 0.38)
    albedo[lever > 0] = (1.0, 1.0, 1.0)
    metal = np.where(lever > 0, 1.0, 0.85)
    colour = shade(hf, spacing, albedo, 0.9, 60.0, metal=metal)

    part = premultiply(colour, coverage)
    lever_cov = (lever > 0).astype(np.float64)
    shadow = np.maximum(drop_shadow(coverage, spacing, 0.8, 0.8, 0.5),
                        drop_shadow(lever_cov, spacing, 2.2, 1.0, 0.45))
    result = premultiply(np.zeros_like(colour), shadow)
    over_rgba(result, part)
    return downsample(result, s)


def make_switch(path, k):
    frames = [switch_frame(False, k), switch_frame(True, k)]
    write_png(path, to_rgba8(np.concatenate(frames, axis=0)))


def make_quality_switch(path, k):
    """Normal (lever down), High (straight out) and Best (up), in the parameter's order."""
    frames = [lever_frame(-1, k), lever_frame(0, k), lever_frame(1, k)]
    write_png(path, to_rgba8(np.concatenate(frames, axis=0)))



# ---------------------------------------------------------------------------
# Panel parts shared by the background and the about panel
# ---------------------------------------------------------------------------

def render_part(size, build, k):
    """Shade a small round part: build(xs, ys) answers (height, albedo, coverage,
    metal, gloss, specular); the result is premultiplied RGBA with its drop shadow."""
    s = SUPERSAMPLE
    spacing = 1.0 / (s * k)
    xs, ys = supersampled_grid(size, s, (size / 2, size / 2), k)
    hf, albedo, coverage, metal, gloss, specular = build(xs, ys)
    colour = shade(hf, spacing, albedo, specular, 40.0, metal=metal, gloss=gloss)
    part = premultiply(colour, coverage)
    result = premultiply(np.zeros_like(colour), drop_shadow(coverage, spacing, 1.0, 0.9, 0.5))
    over_rgba(result, part)
    return downsample(result, s)


def place(canvas, layer, cx, cy, k, origin=(0, 0)):
    """Composite a square part layer centred on (cx, cy), in the coordinates of a canvas
    whose top left is the panel point origin; the part lands on whole pixels of the panel,
    so a part that two images repeat (the badge) lines up in both."""
    size = layer.shape[0]
    ox, oy = origin
    x0 = int(round((cx + ox) * k - size / 2)) - dev(ox, k)
    y0 = int(round((cy + oy) * k - size / 2)) - dev(oy, k)
    over(canvas[y0:y0 + size, x0:x0 + size], layer)


def jack_part(k):
    def build(xs, ys):
        r = np.hypot(xs, ys)
        washer = np.where(r < 9.5, 0.6 * rounded_profile(9.5 - r, 0.7), 0.0)
        knurl = 0.18 * (np.cos(np.arctan2(ys, xs) * 30) > 0)
        nut = np.where(r < 8.0, 0.6 + (1.6 + knurl * (r > 6.6)) * rounded_profile(8.0 - r, 1.0), 0.0)
        sleeve = np.where(r < 5.2, 2.4 + 0.6 * rounded_profile(5.2 - r, 0.8), 0.0)
        hf = np.maximum.reduce([washer, nut, sleeve])
        hole = r < 3.6
        hf = np.where(hole, 1.0 - 1.5 * rounded_profile(3.6 - r, 1.2), hf)
        albedo = np.empty(hf.shape + (3,))
        albedo[:] = (0.88, 0.88, 0.9)
        albedo[hole] = (0.02, 0.02, 0.02)
        metal = np.where(hole, 0.0, 0.95)
        return hf, albedo, (r < 9.5).astype(np.float64), metal, 0.0, np.where(hole, 0.1, 0.8)
    return render_part(24, build, k)


def screw_part(k):
    def build(xs, ys):
        r = np.hypot(xs, ys)
        head = np.where(r < 3.2, 0.4 + 1.0 * rounded_profile(3.2 - r, 1.6), 0.0)
        c, sn = math.cos(0.5), math.sin(0.5)
        a, b = xs * c + ys * sn, -xs * sn + ys * c
        slot = ((np.abs(a) < 0.45) | (np.abs(b) < 0.45)) & (r < 2.3)
        hf = np.where(slot, 0.5, head)
        albedo = np.empty(hf.shape + (3,))
        albedo[:] = (0.80, 0.78, 0.74)
        return hf, albedo, (r < 3.2).astype(np.float64), 0.9, 0.0, 0.7
    return render_part(8, build, k)


def jewel_part(k, lit=True):
    """Pilot lamp: a faceted red jewel in a chrome bezel, lit from inside (or dark, only
    a faint red in the glass)."""
    def build(xs, ys):
        r = np.hypot(xs, ys)
        bezel = np.where(r < 8.5, 0.6 + 1.4 * rounded_profile(8.5 - r, 1.2), 0.0)
        phi = np.arctan2(ys, xs)
        facet = np.cos((phi - np.round(phi / (math.pi / 4)) * (math.pi / 4)))
        jewel_r = 6.0
        inside = r < jewel_r
        dome = 2.0 + 2.2 * np.sqrt(np.clip(1 - (r * facet / jewel_r) ** 2, 0, 1))
        hf = np.where(inside, dome, bezel)
        albedo = np.empty(hf.shape + (3,))
        albedo[:] = (0.86, 0.86, 0.88)
        albedo[inside] = 0.0
        metal = np.where(inside, 0.0, 0.95)
        return hf, albedo, (r < 8.5).astype(np.float64), metal, np.where(inside, 0.35, 0.0), 0.9
    layer = render_part(20, build, k)
    # Light from inside the jewel adds to whatever the surface reflects.
    s = SUPERSAMPLE
    xs, ys = supersampled_grid(20, s, (10, 10), k)
    r = np.hypot(xs, ys)
    glow = downsample(np.clip(1.0 - r / 6.0, 0, 1) ** 0.7 * (r < 6.0), s)
    if not lit:
        layer[..., 0] += 0.16 * glow ** 2
        return np.clip(layer, 0, 1)
    layer[..., 0] += 0.85 * glow
    layer[..., 1] += 0.12 * glow ** 2
    layer[..., 2] += 0.05 * glow ** 3
    return np.clip(layer, 0, 1)


def bell_path(ctx, cx, cy, size):
    """A hand bell: flared skirt, rounded crown, handle loop and clapper."""
    s = size / 20.0
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(s, s)
    ctx.move_to(-8.5, 6.0)
    ctx.curve_to(-7.0, 4.5, -6.0, 2.0, -5.8, -1.5)
    ctx.curve_to(-5.6, -5.5, -3.5, -7.5, 0.0, -7.5)
    ctx.curve_to(3.5, -7.5, 5.6, -5.5, 5.8, -1.5)
    ctx.curve_to(6.0, 2.0, 7.0, 4.5, 8.5, 6.0)
    ctx.close_path()
    ctx.new_sub_path()
    ctx.arc(0.0, 7.6, 1.7, 0, 2 * math.pi)
    ctx.new_sub_path()
    ctx.rectangle(-1.0, -10.0, 2.0, 3.0)
    ctx.restore()


def badge_part(k):
    """The maker's mark: a round brass badge, black enamel field, raised bell."""
    size = 30
    s = SUPERSAMPLE
    n = int(size * k)

    def bell(ctx):
        bell_path(ctx, size / 2, size / 2 + 0.5, 17.0)
        ctx.set_source_rgba(1, 1, 1, 1)
        ctx.fill()

    relief = cairo_layer(n * s, n * s, lambda ctx: (ctx.scale(s * k, s * k), bell(ctx)))[..., 3]
    relief = gaussian_blur(relief, 0.7 * s * k)

    def build(xs, ys):
        r = np.hypot(xs, ys)
        outer = 14.6
        rim = np.where(r < outer, 1.6 * rounded_profile(outer - r, 1.2), 0.0)
        inner = r < 12.2
        field = 0.8 - 0.6 * rounded_profile(12.2 - r, 0.6)
        hf = np.where(inner, field + 1.1 * relief, rim)
        albedo = np.empty(hf.shape + (3,))
        albedo[:] = (0.92, 0.74, 0.40)
        enamel = inner & (relief < 0.5)
        albedo[enamel] = (0.06, 0.05, 0.05)
        metal = np.where(enamel, 0.0, 0.9)
        gloss = np.where(enamel, 0.25, 0.0)
        return hf, albedo, (r < outer).astype(np.float64), metal, gloss, 0.8
    return render_part(size, build, k)


# ---------------------------------------------------------------------------
# Background: the amplifier front
# ---------------------------------------------------------------------------

PLATE = (7, 7, 425, 91)
GRILLE = (13, 101, 419, 347)
JACK_CENTRE = (112, 50)
JEWEL_CENTRE = (380, 49)
# The unlit lamp's picture covers the lamp part (20 units square) in the panel's coordinates.
LAMP_OFF_SIZE = 20
LAMP_OFF_POS = (JEWEL_CENTRE[0] - LAMP_OFF_SIZE // 2, JEWEL_CENTRE[1] - LAMP_OFF_SIZE // 2)
LABEL_ABOVE_Y = 31.5
GRILLE_LOGO_CENTRE = (300, 164)  # centre of the baseline
LABEL_BELOW_Y = 79.0


def tolex(xs, ys, k):
    """Black pebble-grain vinyl: a bumpy height field lit like the parts."""
    bumps = 0.6 * fbm(xs, ys, 2.6, 2, 101) + 0.4 * fbm(xs, ys, 7.0, 2, 131)
    hf = 1.4 * bumps
    albedo = np.empty(xs.shape + (3,))
    albedo[:] = (0.085, 0.08, 0.078)
    colour = shade(hf, 1.0 / k, albedo, 0.12, 9.0, gloss=0.05, shadow=False)
    return colour


def grille_cloth(rect, k):
    """Oxblood basket weave over the panel rectangle rect (x0, y0, x1, y1 in pixels at
    scale k): every thread has its own shade, and a faint gold thread runs every fifth
    thread both ways. Woven at twice the pixel density and reduced so it does not shimmer."""
    s = 2
    x0, y0, x1, y1 = rect
    gx0, gy0 = GRILLE[:2]
    xs, ys = pixel_grid(x0, y0, x1 - x0, y1 - y0, k, s)
    xs, ys = xs - gx0, ys - gy0
    period = 1.5
    cx, cy = np.floor(xs / period).astype(np.int64), np.floor(ys / period).astype(np.int64)
    fx, fy = xs / period - cx, ys / period - cy
    horizontal_on_top = ((cx // 2 + cy // 2) % 2) == 0
    bright = np.where(horizontal_on_top, np.sin(math.pi * fy), np.sin(math.pi * fx)) ** 0.7
    row_shade = _hash(np.zeros_like(cy), cy + 3000, 71)
    col_shade = _hash(cx + 3000, np.zeros_like(cx), 72)
    shade_of_thread = np.where(horizontal_on_top, row_shade, col_shade)
    gold_thread = np.where(horizontal_on_top, cy % 5 == 2, cx % 5 == 2)
    oxblood = np.array([0.36, 0.11, 0.08])
    gold = np.array([0.55, 0.38, 0.20])
    base = np.where(gold_thread[..., None], gold, oxblood)
    base = base * np.where(horizontal_on_top, 1.0, 0.85)[..., None]
    colour = base * ((0.5 + 0.5 * bright) * (0.85 + 0.3 * shade_of_thread))[..., None]
    return downsample(colour, s)


def speaker_shade(xs, ys):
    """Two speakers behind the cloth show through as slightly darker discs."""
    factor = np.ones(xs.shape)
    for cx in (118.0, 314.0):
        cy = 224.0
        r = np.hypot(xs - cx, ys - cy)
        cone = 0.16 * smooth_step(92.0, 84.0, r) * (0.7 + 0.3 * r / 90.0)
        dust_cap = 0.06 * smooth_step(24.0, 20.0, r)
        rim = 0.10 * np.exp(-((r - 91.0) / 3.0) ** 2)
        factor -= cone + dust_cap + rim
    return factor


def brushed_plate(xs, ys):
    streaks = 0.6 * value_noise(xs, ys, 60.0, 0.7, 301) + 0.4 * value_noise(xs, ys, 15.0, 0.5, 302)
    tone = 0.93 + 0.1 * (streaks - 0.5) + 0.07 * (1 - ys / PANEL_H)
    gold = np.array([0.82, 0.69, 0.45])
    return np.clip(tone[..., None] * gold, 0, 1)


def in_units(draw, k, origin=(0, 0)):
    """draw(ctx) in panel units on a canvas at scale k whose top left is the panel point
    origin (see place); at scale 1 from the panel's corner cairo is left untouched."""
    ox, oy = origin

    def scaled(ctx):
        if k != 1:
            ctx.translate(ox * k - dev(ox, k), oy * k - dev(oy, k))
            ctx.scale(k, k)
        return draw(ctx)
    return scaled


def paint_text(ctx, text, x, y, face, size, slant=cairo.FONT_SLANT_NORMAL,
               weight=cairo.FONT_WEIGHT_NORMAL, align="centre"):
    ctx.select_font_face(face, slant, weight)
    ctx.set_font_size(size)
    ext = ctx.text_extents(text)
    if align == "centre":
        x -= ext.x_advance / 2
    elif align == "right":
        x -= ext.x_advance
    ctx.move_to(x, y)
    ctx.show_text(text)


def control_centre(pos, size, k):
    """Where the middle of a control placed at pos (panel units) ends up at scale k, in
    panel units: its corner snaps to a pixel, its size does not."""
    return tuple((dev(c, k) + size * k / 2) / k for c in pos)


def panel_lettering(ctx, k):
    """Silkscreen on the control plate: border rule, labels and knob scales, centred on
    the controls as the editor places them."""
    ctx.set_source_rgb(*INK)
    x0, y0, x1, y1 = PLATE
    ctx.set_line_width(0.9)
    rounded_rect(ctx, x0 + 4.5, y0 + 4.5, x1 - 4.5, y1 - 4.5, 3)
    ctx.stroke()

    label = dict(face=SERIF_FACE, size=11, slant=cairo.FONT_SLANT_ITALIC, weight=cairo.FONT_WEIGHT_BOLD)
    paint_text(ctx, "Input", JACK_CENTRE[0], LABEL_ABOVE_Y, **label)
    sx = control_centre(SWITCH_POS, SWITCH_SIZE, k)[0]
    paint_text(ctx, "Dirty", sx, LABEL_ABOVE_Y, **label)
    paint_text(ctx, "Clean", sx, LABEL_BELOW_Y, **label)
    for pos, name in zip(KNOB_POSITIONS, KNOB_LABELS):
        cx, cy = control_centre(pos, KNOB_SIZE, k)
        paint_text(ctx, name, cx, LABEL_BELOW_Y, **label)
        for i in range(11):
            a = math.radians(-KNOB_SWEEP_DEG + 2 * KNOB_SWEEP_DEG * i / 10)
            major = i in (0, 5, 10)
            r0, r1 = 15.8, 18.6 if major else 17.8
            ctx.set_line_width(1.1 if major else 0.8)
            ctx.move_to(cx + r0 * math.sin(a), cy - r0 * math.cos(a))
            ctx.line_to(cx + r1 * math.sin(a), cy - r1 * math.cos(a))
            ctx.stroke()
    paint_text(ctx, "On", JEWEL_CENTRE[0], LABEL_BELOW_Y, **label)

    small = dict(face=SERIF_FACE, size=10.5, slant=cairo.FONT_SLANT_ITALIC, weight=cairo.FONT_WEIGHT_BOLD)
    paint_text(ctx, "Two-Channel", 56, 26, **small)
    paint_text(ctx, "Amplifier", 56, 38, **small)
    quality_lettering(ctx, k)


def quality_lettering(ctx, k):
    """The Quality selector's three positions, each named beside where its lever points:
    Best up, High straight out, Normal down."""
    cx, cy = control_centre(QUALITY_POS, SWITCH_SIZE, k)
    legend = dict(face=SERIF_FACE, size=9, slant=cairo.FONT_SLANT_ITALIC, weight=cairo.FONT_WEIGHT_BOLD,
                  align="left")
    for name, dy in zip(QUALITY_LABELS, (12.5, 3.2, -6.5)):
        paint_text(ctx, name, cx + 17, cy + dy, **legend)


def plate_layer(xs, ys, k):
    """Brushed plate with bevelled edges, as premultiplied RGBA over the whole panel."""
    h, w = xs.shape
    x0, y0, x1, y1 = PLATE
    mask = cairo_mask(w, h, in_units(lambda ctx: (rounded_rect(ctx, x0, y0, x1, y1, 4), ctx.fill()), k))
    colour = brushed_plate(xs, ys)
    inner = cairo_mask(w, h, in_units(lambda ctx: (rounded_rect(ctx, x0 + 1.5, y0 + 1.5, x1 - 1.5, y1 - 1.5, 3), ctx.fill()), k))
    edge = mask - inner
    bevel = np.where(ys < (y0 + y1) / 2, 1.25, 0.6)
    colour = colour * (1 - edge[..., None]) + np.clip(colour * bevel[..., None], 0, 1) * edge[..., None]
    return premultiply(colour, mask)


def recess_shadow(w, h, rect, radius, strength, sigma, k):
    """Shade an opening as if its edge sat above the surface inside it."""
    x0, y0, x1, y1 = rect
    outside = 1.0 - cairo_mask(w, h, in_units(lambda ctx: (rounded_rect(ctx, x0, y0, x1, y1, radius), ctx.fill()), k))
    dx, dy = int(round(1 * k)), int(round(2 * k))
    shifted = np.roll(np.roll(outside, dy, axis=0), dx, axis=1)
    return 1.0 - strength * gaussian_blur(shifted, sigma * k) * (1 - outside)


def piping_layer(w, h, rect, radius, k):
    """Cream welt piping around the grille: a lit cord over a dark seam."""
    x0, y0, x1, y1 = rect

    def draw(ctx):
        rounded_rect(ctx, x0, y0, x1, y1, radius)
        ctx.set_source_rgba(0, 0, 0, 0.8)
        ctx.set_line_width(4.2)
        ctx.stroke_preserve()
        ctx.set_source_rgb(0.72, 0.64, 0.48)
        ctx.set_line_width(2.6)
        ctx.stroke()
        rounded_rect(ctx, x0 - 0.5, y0 - 0.5, x1 - 0.5, y1 - 0.5, radius)
        ctx.set_source_rgba(1.0, 0.96, 0.86, 0.7)
        ctx.set_line_width(0.9)
        ctx.stroke()
    return cairo_layer(w, h, in_units(draw, k))


def cabinet_shading(xs, ys):
    """Rounded cabinet edges: light catches the top edge, the others fall off."""
    w, h = PANEL_W, PANEL_H
    edge = np.minimum.reduce([xs + 0.5, w - 0.5 - xs, h - 0.5 - ys])
    factor = 0.75 + 0.25 * smooth_step(0.0, 5.0, edge)
    top = np.exp(-(ys / 1.6) ** 2)
    return factor + 0.5 * top


def grille_logo(w, h, k):
    """The product's script logo on the cloth, rising slightly as old amplifier logos do."""
    return cairo_layer(w, h, in_units(lambda ctx: script_logo(ctx, "Orvanne", *GRILLE_LOGO_CENTRE, 54, -6.0), k))


def make_background(path, k):
    write_png(path, to_rgb8(np.clip(background_canvas(k, jewel_part(k)), 0, 1)))


def make_lamp_off(path, k):
    """The panel where the editor puts the unlit lamp's picture, painted with the lamp
    unlit; only the glow differs from the background, so the picture covers it wherever
    the whole pixels of the two fall."""
    x0, y0 = dev(LAMP_OFF_POS[0], k), dev(LAMP_OFF_POS[1], k)
    size = int(LAMP_OFF_SIZE * k)
    canvas = background_canvas(k, jewel_part(k, lit=False))
    write_png(path, to_rgb8(np.clip(canvas[y0:y0 + size, x0:x0 + size], 0, 1)))


def background_canvas(k, lamp):
    w, h = dev(PANEL_W, k), dev(PANEL_H, k)
    xs, ys = pixel_grid(0, 0, w, h, k)
    canvas = tolex(xs, ys, k)

    gx0, gy0, gx1, gy1 = GRILLE
    cloth_rect = tuple(dev(c, k) for c in GRILLE)
    cx0, cy0, cx1, cy1 = cloth_rect
    cloth = grille_cloth(cloth_rect, k) * speaker_shade(xs[cy0:cy1, cx0:cx1], ys[cy0:cy1, cx0:cx1])[..., None]
    cloth_full = np.zeros((h, w, 3))
    cloth_full[cy0:cy1, cx0:cx1] = cloth
    cloth_mask = cairo_mask(w, h, in_units(lambda ctx: (rounded_rect(ctx, gx0, gy0, gx1, gy1, 6), ctx.fill()), k))
    cloth_full *= recess_shadow(w, h, GRILLE, 6, 0.7, 2.0, k)[..., None]
    over(canvas, premultiply(cloth_full, cloth_mask))
    over(canvas, piping_layer(w, h, GRILLE, 6, k))

    shadow = gaussian_blur(cairo_mask(w, h, in_units(lambda ctx: (rounded_rect(ctx, PLATE[0] + 1, PLATE[1] + 2, PLATE[2] + 1, PLATE[3] + 2, 4), ctx.fill()), k)), 1.5 * k)
    over(canvas, premultiply(np.zeros((h, w, 3)), 0.7 * shadow))
    over(canvas, plate_layer(xs, ys, k))
    over(canvas, cairo_layer(w, h, in_units(lambda ctx: panel_lettering(ctx, k), k)))

    place(canvas, jack_part(k), *JACK_CENTRE, k)
    place(canvas, lamp, *JEWEL_CENTRE, k)
    screw = screw_part(k)
    for sx, sy in [(PLATE[0] + 10, PLATE[1] + 10), (PLATE[2] - 10, PLATE[1] + 10),
                   (PLATE[0] + 10, PLATE[3] - 10), (PLATE[2] - 10, PLATE[3] - 10)]:
        place(canvas, screw, sx, sy, k)

    lx0, ly0, lx1, ly1 = LOGO_RECT
    place(canvas, badge_part(k), (lx0 + lx1) / 2, (ly0 + ly1) / 2, k)

    def maker_name(ctx):
        ctx.select_font_face(SCRIPT_FACE, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
        ctx.set_font_size(22)
        ctx.move_to(lx1 + 7, ly1 - 8)
        ctx.text_path("Bellwright")
        ctx.set_source_rgba(0, 0, 0, 0.6)
        ctx.save()
        ctx.translate(0.8, 1.2)
        ctx.fill_preserve()
        ctx.restore()
        ctx.new_path()
        ctx.move_to(lx1 + 7, ly1 - 8)
        ctx.text_path("Bellwright")
        ctx.set_source_rgb(0.86, 0.72, 0.45)
        ctx.fill()
    over(canvas, cairo_layer(w, h, in_units(maker_name, k)))
    over(canvas, grille_logo(w, h, k))

    canvas *= cabinet_shading(xs, ys)[..., None]
    return canvas




def script_logo(ctx, text, cx, baseline, size, angle_deg=0.0):
    """Cream script lettering with a dark keyline and a cast shadow."""
    ctx.save()
    ctx.select_font_face(SCRIPT_FACE, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(size)
    ext = ctx.text_extents(text)
    ctx.translate(cx, baseline)
    ctx.rotate(math.radians(angle_deg))
    ctx.move_to(-ext.x_advance / 2, 0)
    ctx.text_path(text)
    path = ctx.copy_path()
    ctx.new_path()
    ctx.save()
    ctx.translate(size * 0.028, size * 0.046)
    ctx.append_path(path)
    ctx.set_source_rgba(0, 0, 0, 0.55)
    ctx.set_line_width(size * 0.046)
    ctx.stroke_preserve()
    ctx.fill()
    ctx.restore()
    ctx.append_path(path)
    ctx.set_source_rgb(0.20, 0.12, 0.05)
    ctx.set_line_width(size * 0.037)
    ctx.stroke_preserve()
    grad = cairo.LinearGradient(0, -size * 0.62, 0, size * 0.1)
    grad.add_color_stop_rgb(0.0, 1.0, 0.97, 0.88)
    grad.add_color_stop_rgb(0.6, 0.90, 0.83, 0.66)
    grad.add_color_stop_rgb(1.0, 0.74, 0.64, 0.46)
    ctx.set_source(grad)
    ctx.fill()
    ctx.restore()


def about_lettering(ctx, version):
    w, h = ABOUT_W, ABOUT_H
    gold = (0.86, 0.72, 0.45)
    ctx.set_source_rgb(*gold)
    ctx.set_line_width(1.0)
    rounded_rect(ctx, 6.5, 6.5, w - 6.5, h - 6.5, 4)
    ctx.stroke()
    ctx.set_line_width(0.6)
    rounded_rect(ctx, 9.5, 9.5, w - 9.5, h - 9.5, 3)
    ctx.stroke()

    script_logo(ctx, "Orvanne", w / 2, 66, 50)

    ctx.set_source_rgb(*gold)
    body = dict(face=SERIF_FACE, size=13, slant=cairo.FONT_SLANT_ITALIC)
    paint_text(ctx, "Two-channel guitar amplifier", w / 2, 94, **body)
    paint_text(ctx, "Clean / Dirty", w / 2, 112, **body)
    paint_text(ctx, "Version " + version, w / 2, 130, face=SERIF_FACE, size=11)

    ctx.set_line_width(0.8)
    ctx.move_to(w / 2 - 70, 143.5)
    ctx.line_to(w / 2 + 70, 143.5)
    ctx.stroke()
    paint_text(ctx, "Design and DSP: the Orvanne team", w / 2, 162, face=SERIF_FACE, size=11,
               slant=cairo.FONT_SLANT_ITALIC)

    ctx.select_font_face(SCRIPT_FACE, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(22)
    ctx.move_to(ABOUT_LOGO[2] + 7, ABOUT_LOGO[3] - 8)
    ctx.show_text("Bellwright")

    ctx.set_source_rgb(0.62, 0.55, 0.42)
    paint_text(ctx, "click to close", w - 18, h - 17, face=SERIF_FACE, size=10,
               slant=cairo.FONT_SLANT_ITALIC, align="right")


def make_about(path, version, k):
    """The information panel; drawn in its own units (0, 0 at its corner), placed by the
    editor at ABOUT_POS, so at 150 % its pixels are the panel's from dev(ABOUT_POS)."""
    w, h = ABOUT_W, ABOUT_H
    ax, ay = ABOUT_POS
    x0, y0 = dev(ax, k), dev(ay, k)
    pw, ph = dev(ax + w, k) - x0, dev(ay + h, k) - y0
    xs, ys = pixel_grid(x0, y0, pw, ph, k)
    xs, ys = xs - ax, ys - ay
    bumps = fbm(xs, ys, 2.0, 2, 401)
    albedo = np.empty((ph, pw, 3))
    albedo[:] = (0.075, 0.062, 0.055)
    canvas = shade(0.5 * bumps, 1.0 / k, albedo, 0.06, 8.0, gloss=0.06, shadow=False)
    glow = np.exp(-(((xs - w / 2) / (w * 0.45)) ** 2 + ((ys - 70) / (h * 0.5)) ** 2))
    canvas += 0.05 * glow[..., None] * np.array([1.0, 0.8, 0.55])

    over(canvas, cairo_layer(pw, ph, in_units(lambda ctx: about_lettering(ctx, version), k, ABOUT_POS)))
    screw = screw_part(k)
    for sx, sy in [(18, 18), (w - 18, 18), (w - 18, h - 36)]:
        place(canvas, screw, sx, sy, k, ABOUT_POS)
    lx0, ly0, lx1, ly1 = ABOUT_LOGO
    place(canvas, badge_part(k), (lx0 + lx1) / 2, (ly0 + ly1) / 2, k, ABOUT_POS)

    edge = np.minimum.reduce([xs + 0.5, w - 0.5 - xs, ys + 0.5, h - 0.5 - ys])
    canvas *= (0.6 + 0.4 * smooth_step(0.0, 3.0, edge))[..., None]
    write_png(path, to_rgb8(np.clip(canvas, 0, 1)), [("Version", version)])


ICON_SIZE = 256


def make_icon(path):
    """The desktop icon of the standalone program: the maker's bell badge, large, on a
    rounded square of the cabinet's black, flat enough to read at 16 pixels."""
    n = ICON_SIZE

    def draw(ctx):
        rounded_rect(ctx, 8, 8, n - 8, n - 8, 44)
        ctx.set_source_rgb(0.09, 0.075, 0.065)
        ctx.fill()
        brass = cairo.RadialGradient(n * 0.38, n * 0.34, 8, n / 2, n / 2, n * 0.46)
        brass.add_color_stop_rgb(0.0, 1.0, 0.88, 0.58)
        brass.add_color_stop_rgb(1.0, 0.62, 0.45, 0.20)
        ctx.arc(n / 2, n / 2, n * 0.40, 0, 2 * math.pi)
        ctx.set_source(brass)
        ctx.fill()
        ctx.arc(n / 2, n / 2, n * 0.33, 0, 2 * math.pi)
        ctx.set_source_rgb(0.06, 0.05, 0.05)
        ctx.fill()
        bell_path(ctx, n / 2, n / 2 + 4, n * 0.46)
        ctx.set_source(brass)
        ctx.fill()

    write_png(path, to_rgba8(cairo_layer(n, n, draw)))


def check_png(path, width, height, colour_type, k):
    """The plug-in trusts these files blindly, so re-read what was written."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    w, h, depth, ctype = struct.unpack(">IIBB", data[16:26])
    assert (w, h, depth, ctype) == (width, height, 8, colour_type), (path, w, h, depth, ctype)
    assert len(data) < 200 * 1024 * k * k, (path, len(data))


def project_version(root):
    """The version in project(... VERSION x.y.z ...) of the top-level CMakeLists.txt."""
    with open(os.path.join(root, "CMakeLists.txt")) as f:
        found = re.search(r"project\s*\(\s*\w+\s+VERSION\s+(\d+\.\d+\.\d+)", f.read())
    if not found:
        sys.exit("make_artwork: no project(... VERSION x.y.z) in CMakeLists.txt")
    return found.group(1)


def check_fonts():
    """Fontconfig quietly substitutes a missing face, which would change the lettering
    without a word; refuse to run instead."""
    for face in (SCRIPT_FACE, SERIF_FACE):
        found = subprocess.run(["fc-match", "-f", "%{family}", face],
                               capture_output=True, text=True).stdout
        if face not in found.split(","):
            sys.exit("make_artwork: font %s not found (install fonts-urw-base35)" % face)


def main():
    check_fonts()
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    version = project_version(root)
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "orvanne", "img")
    os.makedirs(out, exist_ok=True)
    for k, suffix in SCALES:
        n = lambda size: int(size * k)
        ax, ay = ABOUT_POS
        images = [
            ("background", lambda path: make_background(path, k), dev(PANEL_W, k), dev(PANEL_H, k), 2),
            ("orvanne_switch", lambda path: make_switch(path, k), n(SWITCH_SIZE), 2 * n(SWITCH_SIZE), 6),
            ("orvanne_quality", lambda path: make_quality_switch(path, k), n(SWITCH_SIZE), 3 * n(SWITCH_SIZE), 6),
            ("orvanne_knob", lambda path: make_knob(path, k), n(KNOB_SIZE), KNOB_FRAMES * n(KNOB_SIZE), 6),
            ("orvanne_about", lambda path: make_about(path, version, k),
             dev(ax + ABOUT_W, k) - dev(ax, k), dev(ay + ABOUT_H, k) - dev(ay, k), 2),
            ("orvanne_lamp_off", lambda path: make_lamp_off(path, k), n(LAMP_OFF_SIZE), n(LAMP_OFF_SIZE), 2),
        ]
        for name, make, width, height, colour_type in images:
            path = os.path.join(out, name + suffix + ".png")
            make(path)
            check_png(path, width, height, colour_type, k)
    icon = os.path.join(out, "orvanne_icon.png")
    make_icon(icon)
    check_png(icon, ICON_SIZE, ICON_SIZE, 6, 1)


if __name__ == "__main__":
    main()
