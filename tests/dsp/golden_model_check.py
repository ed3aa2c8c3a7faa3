#!/usr/bin/env python3
"""Recomputes the amp's golden renders from a separate, plain model of the sound and requires
every sample to match bit for bit.

The golden files pin the sound against later changes, but they are written by the plug-in itself:
a regrouped expression, a misplaced 1e-20 or a changed design constant would simply be written
into new goldens. This model is written independently, one sample at a time in double precision
with the same maths library functions (glibc's sin, cos, sinh, exp, pow, log, sqrt, which Python's
math module calls), so on the native build's platform it must agree exactly.

    golden_model_check.py GOLDEN_DIR
"""
import math
import struct
import sys

TINY = 1e-20
RATE = 44100.0
FRAMES = 3000
# The low shelf's two constants are single-precision figures widened to double.
SHELF_COS_SCALE = struct.unpack("f", struct.pack("f", 0.41))[0]
SHELF_Q = struct.unpack("f", struct.pack("f", 1.41))[0]
LEVEL_NORM = 1.0 / (1.0 - math.exp(-3.0))


def design(kind, f0, bandwidth, gain_db, rate):
    A = math.pow(10.0, gain_db / 40.0)
    w0 = 2.0 * math.pi * f0 / rate
    sn = math.sin(w0)
    cs = math.cos(w0)
    if kind in ("lowpass", "highpass", "peak"):
        alpha = sn * math.sinh(math.log(2.0) / 2.0 * bandwidth * w0 / sn)
    if kind == "lowpass":
        b = ((1 - cs) / 2, 1 - cs, (1 - cs) / 2)
        a = (1 + alpha, -2 * cs, 1 - alpha)
    elif kind == "highpass":
        b = ((1 + cs) / 2, -(1 + cs), (1 + cs) / 2)
        a = (1 + alpha, -2 * cs, 1 - alpha)
    elif kind == "peak":
        b = (1 + alpha * A, -2 * cs, 1 - alpha * A)
        a = (1 + alpha / A, -2 * cs, 1 - alpha / A)
    elif kind == "highshelf":
        h = math.sqrt(2 * A) * sn
        b = (A * ((A + 1) + (A - 1) * cs + h), -2 * A * ((A - 1) + (A + 1) * cs),
             A * ((A + 1) + (A - 1) * cs - h))
        a = ((A + 1) - (A - 1) * cs + h, 2 * ((A - 1) - (A + 1) * cs), (A + 1) - (A - 1) * cs - h)
    else:  # lowshelf
        c = math.cos(SHELF_COS_SCALE * w0)
        l = math.sqrt(A) * sn / SHELF_Q
        b = (A * ((A + 1) - (A - 1) * c + l), 2 * A * ((A - 1) - (A + 1) * c),
             A * ((A + 1) - (A - 1) * c - l))
        a = ((A + 1) + (A - 1) * c + l, -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - l)
    return [b[0] / a[0], b[1] / a[0], b[2] / a[0], a[1] / a[0], a[2] / a[0]]


FIXED = {
    0: ("lowpass", 650, 1.4, 0), 1: ("lowpass", 2000, 1.4, 0), 2: ("highshelf", 3100, 0, 12),
    3: ("highpass", 730, 1.4, 0), 4: ("lowpass", 650, 1.4, 0), 5: ("highshelf", 9000, 0, -24),
    11: ("lowshelf", 700, 0, 9), 12: ("peak", 60, 1, 19), 13: ("peak", 3000, 1.8, 16.5),
    14: ("peak", 750, 1, 5.7), 15: ("peak", 1200, 0.5, 2.7), 16: ("peak", 3500, 0.4, 2.4),
    17: ("peak", 200, 2, 10), 18: ("peak", 430, 1.4, -4.5), 19: ("highpass", 120, 1.4, 0),
    20: ("lowpass", 6150, 1.4, 0), 21: ("highshelf", 3100, 0, 18.9),
}


def soft_clip(d):
    if abs(d) < 0.2:
        return (1.0 - abs(d) / 0.4) * d * 0.5 * 10.0
    return 0.5 if d >= 0 else -0.5


class Amp:
    def __init__(self, level, drive, low, high, dirty):
        self.coef = {k: design(*d, RATE) for k, d in FIXED.items()}
        self.coef[8] = design("lowshelf", 500, 0, 12 * low - 6, RATE)
        self.coef[10] = design("peak", 6000, 2, 18 * high - 9, RATE)
        self.mem = {k: [0.0, 0.0, 0.0, 0.0] for k in self.coef}  # x1, x2, y1, y2
        self.poles = {}
        for name, fc in (("A0", 723.431), ("A1", 2000), ("A2", 2700),
                         ("B0", 720.484), ("B1", 720.484), ("B2", 723.431)):
            p = math.exp(-2.0 * math.pi * fc / RATE)
            self.poles[name] = [1.0 - p, -p, 0.0]
        self.level_gain = 1.0 - (1.0 - math.exp(-3.0 * (1.0 - level / 4.0))) * LEVEL_NORM
        self.drive = drive
        self.dirty = dirty

    def step(self, k, x):
        b0, b1, b2, a1, a2 = self.coef[k]
        x1, x2, y1, y2 = self.mem[k]
        y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        self.mem[k] = [x, x1, y, y1]
        return y

    def pole(self, name, x):
        p = self.poles[name]
        p[2] = p[0] * x - p[1] * p[2]
        return p[2]

    def clip_stage(self, x, gain):
        u = self.step(1, x) + TINY
        l = self.pole("B0", u)
        q = soft_clip((u - l + TINY) * gain)
        y = self.step(2, self.pole("A0", u + q) + TINY)
        return y + TINY if self.dirty else 3 * y + 3 * TINY

    def double_clip_stage(self, x):
        w = self.pole("A1", x) + TINY
        l = self.pole("B1", w)
        q = soft_clip(soft_clip((3 + 75 * self.drive) * (w - l + TINY)))
        p = self.pole("A2", q) + TINY
        n = self.pole("B2", q)
        return ((q - n + TINY) * (-0.07) + p) * 0.6

    def high_gain_stage(self, s):
        y = self.step(3, s) + TINY
        y = self.step(4, y)
        y = self.step(5, soft_clip((500 * self.drive) * (y + TINY)))
        return (y + TINY) * 2.55

    def clean_direct_stage(self, s):
        y = self.step(19, s) + TINY
        y = self.step(20, y) + TINY
        y = self.step(21, y)
        return (y + TINY) * 10

    def sample(self, in0, in1):
        s = in1 + in0
        f = self.step(0, s) + TINY
        if self.dirty:
            a = self.high_gain_stage(s)
            b = self.clip_stage(f, 32.4)
            c = self.double_clip_stage(f)
            m = ((b + a) + c) * self.level_gain
        else:
            d = self.clean_direct_stage(s)
            b = self.clip_stage(f, 1 + 3.8 * self.drive)
            m = (b + d) * self.level_gain
        t = self.step(8, m) + TINY
        t = self.step(10, t) + TINY
        for k in range(11, 19):
            t = self.step(k, t) + TINY
        return t


def phrase(channel, i):
    t = i / RATE
    if 1800 <= i < 2100:
        return 0.0
    age = (i - (0 if i < 1800 else 2100)) / RATE
    env = math.exp(-age * 9.0)
    if channel == 0:
        return 0.6 * env * (math.sin(2 * math.pi * 196.0 * t) + 0.4 * math.sin(2 * math.pi * 588.0 * t))
    return 0.25 * env * math.sin(2 * math.pi * 246.94 * t + 0.3)


# File, Level, Drive, Low, High, Channel (1 Dirty), silent frames before the phrase: the programs
# and settings the renders use. In the silent lead-in only the 1e-20 floors reach the output, so
# there every place where one is added (or not) shows in the bits.
CASES = [
    ("preset0-dirty.f64", 0.5, 0.3, 0.5, 0.5, 1, 0),
    ("preset1-clean.f64", 0.5, 0.1, 0.5, 0.5, 0, 0),
    ("preset2-init.f64", 0.5, 0.5, 0.5, 0.5, 1, 0),
    ("dirty-extremes.f64", 1.0, 1.0, 0.0, 1.0, 1, 0),
    ("clean-extremes.f64", 1.0, 1.0, 1.0, 0.0, 0, 0),
    ("dirty-lead-in.f64", 0.5, 0.3, 0.5, 0.5, 1, 400),
    ("clean-lead-in.f64", 0.5, 0.1, 0.5, 0.5, 0, 400),
]


def source(channel, i, lead_in):
    return 0.0 if i < lead_in else phrase(channel, i - lead_in)


def main(golden_dir):
    failed = False
    for name, level, drive, low, high, channel, lead_in in CASES:
        with open(f"{golden_dir}/{name}", "rb") as f:
            golden = struct.unpack(f"<{FRAMES}d", f.read())
        amp = Amp(level, drive, low, high, channel == 1)
        differing = [i for i in range(FRAMES)
                     if amp.sample(source(0, i, lead_in), source(1, i, lead_in)) != golden[i]]
        if differing:
            failed = True
            print(f"{name}: {len(differing)} samples differ from the model, first at {differing[0]}")
        else:
            print(f"{name}: all {FRAMES} samples equal the model")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
