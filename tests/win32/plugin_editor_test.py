#!/usr/bin/env python3
"""The built plug-in's editor in a host window under Wine: each scenario runs the test host's
editor mode (vsthost --log PLUGIN editor:SCRIPT) with a script of real input, then checks the parameters, the host callbacks and
screenshots. Any failure (including a host that cannot start) fails the test; nothing is skipped."""

import argparse
import glob
import os
import re
import struct
import subprocess
import sys
import zlib

# Panel geometry of the product (editor pixels).
LEVEL = (195, 47)       # centre of the Level knob, 177,29 .. 213,65
DRIVE = (235, 47)
SWITCH = (154, 50)      # channel switch, 139,35 .. 169,65
LOGO = (39, 297)        # inside the logo, 24,282 .. 54,312
ABOUT = (19, 97, 410, 318)
PANEL = (432, 357)

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what)


def read_png(path):
    """8-bit RGB or RGBA, non-interlaced: what the raster kit writes. Returns (w, h, rows)."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, w = 8, b"", 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, path
            bpp = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(w)])
        prev = line
    return w, h, rows


def differing(a, b, box=None):
    """Pixels that differ between two pictures, inside `box` (or everywhere) and outside it."""
    inside = outside = 0
    for y in range(len(a)):
        for x in range(len(a[0])):
            if a[y][x] != b[y][x]:
                if box and box[0] <= x < box[2] and box[1] <= y < box[3]:
                    inside += 1
                else:
                    outside += 1
    return inside, outside


class Run:
    def __init__(self, name, out):
        self.name, self.lines = name, out.splitlines()

    def values(self, marker=None):
        """Parameter values printed after the `print marker` line (up to the next marker)."""
        started = marker is None
        result = {}
        for line in self.lines:
            if line.startswith("editor.print "):
                if started and marker is not None:
                    break
                started = line == "editor.print " + marker
                continue
            m = re.match(r"param\.(\d+)\.value=([-0-9.]+)$", line)
            if started and m:
                result[int(m.group(1))] = float(m.group(2))
        return result

    def callbacks(self):
        """The edit gestures and automation the host received, in order."""
        kinds = ("callback beginEdit ", "callback automate ", "callback endEdit ")
        return [l[len("callback "):] for l in self.lines if l.startswith(kinds)]

    def entries(self):
        return [l for l in self.lines if l.startswith("editor.entry")]


def compare_with_snapshots(args, run):
    """The open editor's screenshot equals the headless snapshot of the same state."""
    if not os.access(args.render, os.X_OK):
        print("FAIL: no native orvanne-render at %s (build the native tree first, or configure "
              "with -DORV_NATIVE_RENDER=...)" % args.render)
        return 1
    # name, host commands before the editor, the script before the screenshot, orvanne-render's
    # arguments for the same state, a line the host must print about the size (or None).
    states = [
        ("default", [], "", [], None),
        ("turned", ["set:0:0.25", "set:1:1", "set:3:0", "set:4:0"], "",
         ["--set", "Level=0.25", "--set", "Drive=1", "--set", "High=0", "--set", "Channel=Clean"], None),
        ("about", [], "click %d %d\n" % LOGO, ["--about"], None),
        # The host's scale hint before the editor opens: the rectangle and the window are 200 %.
        ("hinted", ["scale:2"], "", ["--scale", "2"], "editor.rect=0,0,714,864"),
        # The hint to the open editor: it grows and asks the host to grow its window.
        ("resized", [], "scale 2\n", ["--scale", "2"], "callback sizeWindow width=864 height=714"),
        # 1.25 lies halfway between two sizes: the larger one.
        ("between", [], "scale 1.25\n", ["--scale", "1.5"], "callback sizeWindow width=648 height=536"),
    ]
    for name, host_cmds, script, render_args, size_line in states:
        shot = os.path.join(args.work, "screen-%s.png" % name)
        snap = os.path.join(args.work, "snapshot-%s.png" % name)
        for f in (shot, snap):
            if os.path.exists(f):
                os.remove(f)
        r = run("snapshot-" + name, script + "screenshot %s\n" % shot, host_cmds)
        if size_line:
            check(size_line in r.lines, "%s: no '%s'" % (name, size_line))
        p = subprocess.run([args.render, "--snapshot", snap] + render_args,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        check(p.returncode == 0, "%s: orvanne-render failed: %s" % (name, p.stderr[-300:]))
        try:
            a, b = read_png(shot), read_png(snap)
            check(a[:2] == b[:2], "%s: sizes %s and %s" % (name, a[:2], b[:2]))
            inside, outside = (0, 0) if a[2] == b[2] else differing(a[2], b[2])
            check(inside + outside == 0, "%s: %d pixels differ from the snapshot" % (name, inside + outside))
        except (OSError, AssertionError, zlib.error) as e:
            check(False, "%s: pictures unreadable: %s" % (name, e))
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("screenshots equal the headless snapshots")
    return 0


def main():
    ap = argparse.ArgumentParser()
    for a in ("--run-gui", "--prefix", "--host", "--plugin", "--work"):
        ap.add_argument(a, required=True)
    ap.add_argument("--render", help="native orvanne-render: compare screenshots with its "
                    "--snapshot pictures instead of running the input scenarios")
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)

    def run(name, script, before=()):
        path = os.path.join(args.work, name + ".txt")
        with open(path, "w") as f:
            f.write(script.replace("$W", args.work))
        p = subprocess.run([args.run_gui, args.prefix, args.host, "--log", args.plugin]
                           + list(before) + ["editor:" + path],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=240)
        with open(os.path.join(args.work, name + ".log"), "w") as f:
            f.write(p.stdout + "\n--- stderr\n" + p.stderr)
        check(p.returncode == 0, "%s: host exited with %d: %s" % (name, p.returncode, p.stderr[-500:]))
        return Run(name, p.stdout)

    if args.render:
        return compare_with_snapshots(args, run)

    # Dragging Level up twice the knob's height from 0.5 turns it fully up in one gesture.
    r = run("drag", "drag %d %d 0 -72 9\nprint after\nparams\n" % LEVEL)
    check(r.values("after").get(0) == 1.0, "drag: Level is %s, wanted 1.0" % r.values("after").get(0))
    cb = [c.split()[0] for c in r.callbacks()]
    check(cb[:1] == ["beginEdit"] and cb[-1:] == ["endEdit"] and "automate" in cb
          and set(cb[1:-1]) == {"automate"}, "drag: callbacks %s" % cb)
    check(all("index=0" in c for c in r.callbacks()), "drag: callbacks for other parameters")

    # The wheel turns Drive by 0.01 a notch; a double click restores the first shown value.
    r = run("wheel", "wheel %d %d 240\nprint wheel\nparams\ndblclick %d %d\nprint dbl\nparams\n"
            % (DRIVE + DRIVE))
    check(abs(r.values("wheel").get(1, -1) - 0.52) < 1e-6, "wheel: Drive %s" % r.values("wheel").get(1))
    check(abs(r.values("dbl").get(1, -1) - 0.5) < 1e-6, "dblclick: Drive %s" % r.values("dbl").get(1))

    # The logo opens the information panel and a click on it closes it; the switch toggles Channel.
    r = run("overlay", """screenshot $W/before.png
click %d %d
screenshot $W/open.png
click 200 200
screenshot $W/closed.png
click %d %d
print once
params
click %d %d
print twice
params
""" % (LOGO + SWITCH + SWITCH))
    try:
        before = read_png(os.path.join(args.work, "before.png"))
        opened = read_png(os.path.join(args.work, "open.png"))
        closed = read_png(os.path.join(args.work, "closed.png"))
        check(before[:2] == PANEL, "screenshot size %s" % (before[:2],))
        inside, outside = differing(before[2], opened[2], ABOUT)
        check(inside > 1000 and outside == 0,
              "overlay: %d pixels changed inside the panel, %d outside" % (inside, outside))
        check(differing(before[2], closed[2]) == (0, 0), "overlay: closing does not restore the panel")
    except (OSError, AssertionError, zlib.error) as e:
        check(False, "overlay: screenshots unreadable: %s" % e)
    check(r.values("once").get(4) == 0.0 and r.values("twice").get(4) == 1.0,
          "switch: Channel %s then %s" % (r.values("once").get(4), r.values("twice").get(4)))

    # Right click on a knob: an edit box over it; typing a value and Enter sets it. On the switch
    # a list offering Clean and Dirty, the current one selected; picking Clean sets it.
    r = run("entry", """click %d %d right
entry
click-entry
key end
key backspace 12
type 0.25
key return
entry
print typed
params
click %d %d right
entry
pick-entry 0
entry
print picked
params
""" % (LEVEL + SWITCH))
    e = r.entries()
    check(len(e) >= 1 and e[0].startswith("editor.entry class=Edit x=177 y=29 w=36 h=36 text="),
          "entry: edit box %s" % e[:1])
    check(len(e) >= 2 and e[1] == "editor.entry none", "entry: box still open after Enter")
    check(abs(r.values("typed").get(0, -1) - 0.25) < 1e-6, "entry: Level %s" % r.values("typed").get(0))
    combo = [l for l in e if "ComboBox" in l or ".item." in l or "selected" in l]
    check(any(l.startswith("editor.entry class=ComboBox x=122 y=50 w=64") for l in combo)
          and "editor.entry.item.0=Clean" in combo and "editor.entry.item.1=Dirty" in combo
          and "editor.entry.selected=1" in combo, "entry: list %s" % combo)
    check(e[-1:] == ["editor.entry none"], "entry: list still open after the pick")
    check(r.values("picked").get(4) == 0.0, "entry: Channel %s" % r.values("picked").get(4))

    # Closing and reopening keeps the state; closing with a box open leaves nothing behind.
    r = run("reopen", """wheel %d %d -1200
print turned
params
reopen
print reopened
params
click %d %d right
click-entry
reopen
entry
click %d %d right
entry
""" % (LEVEL + LEVEL + LEVEL))
    turned, reopened = r.values("turned"), r.values("reopened")
    check(abs(turned.get(0, -1) - 0.4) < 1e-6 and turned == reopened,
          "reopen: %s then %s" % (turned, reopened))
    e = r.entries()
    check(len(e) == 2 and e[0] == "editor.entry none" and e[1].startswith("editor.entry class=Edit"),
          "reopen with a box open: %s" % e)
    check(all(l == "editor.closed children=0" for l in r.lines if l.startswith("editor.closed")),
          "reopen: a window is left after effEditClose")

    # The size menu: a right click on the plate shows the sizes as a list like the value entry's;
    # picking 200 % grows the panel at once and asks the host for the room. The choice becomes
    # the player's default in the prefix's settings file, removed again before and after.
    settings = glob.glob(os.path.join(args.prefix, "drive_c", "users", "*", "AppData", "Roaming",
                                      "Orvanne", "settings"))
    for f in settings:
        os.remove(f)
    r = run("menu", "click 300 200 right\nentry\npick-entry 2\nentry\n")
    e = r.entries()
    check(any(l.startswith("editor.entry class=ComboBox x=300 y=200 ") for l in e)
          and "editor.entry.item.0=100 %" in e and "editor.entry.item.2=200 %" in e
          and "editor.entry.selected=0" in e, "menu: list %s" % e)
    check("callback sizeWindow width=864 height=714" in r.lines, "menu: no sizeWindow to 864 x 714")
    check(e[-1:] == ["editor.entry none"], "menu: list still open after the pick")
    settings = glob.glob(os.path.join(args.prefix, "drive_c", "users", "*", "AppData", "Roaming",
                                      "Orvanne", "settings"))
    check(len(settings) == 1 and open(settings[0]).read() == "scale=200\n",
          "menu: settings file %s" % settings)
    for f in settings:
        os.remove(f)

    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all editor scenarios passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
