#!/usr/bin/env bash
# Debian's Ardour 7 with the built Orvanne.vst3, in a temporary home, cache and plug-in path
# (never the machine's own folders):
#   ardour.sh scan   WORKDIR BUNDLE VST3HOST
#       ardour-vst3-scanner lists the bundle as Orvanne's effect class.
#   ardour.sh render WORKDIR BUNDLE VST3HOST VSTHOST VST2PLUGIN LUA_DIR
#       a headless session (ardour7-lua, Dummy backend) renders a tone through the bundle with
#       Drive at 0.8125 and the Clean channel, and the result equals the VST 2 build's render of
#       the same input bit for bit (Ardour renders 32-bit samples); the session saved and loaded
#       again renders the same settings from the plug-in state Ardour kept.
# Exits 77 (skipped) when Ardour is not installed.
set -euo pipefail

mode="$1" work="$2" bundle="$3" host3="$4"
scanner=/usr/lib/ardour7/ardour-vst3-scanner
command -v ardour7-lua >/dev/null && [ -x "$scanner" ] || { echo "skipped: Ardour 7 is not installed"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/home" "$work/cache" "$work/config/ardour7/scripts" "$work/vst3"
export HOME="$work/home" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/home/data"
export VST3_PATH="$work/vst3"
# A copy of the bundle, dated in the past: Ardour takes a cache entry only when it is newer than
# the module, and the scanner stamps it with the current second.
cp -r "$bundle" "$work/vst3/Orvanne.vst3"
find "$work/vst3" -exec touch -h -d @1577836800 {} +

out=$(LD_LIBRARY_PATH=/usr/lib/ardour7 timeout -k 5 60 "$scanner" -v -f "$work/vst3/Orvanne.vst3" 2>&1) ||
    { echo "$out" >&2; fail "the scanner failed"; }
grep -q '<VST3Info uid="4277727462776F764F7276616E6E6533" name="Orvanne" vendor="Bellwright" category="Fx|Distortion"' \
    <<<"$out" || { echo "$out" >&2; fail "the scanner does not list Orvanne"; }
grep -q 'n_inputs="2" n_outputs="2"' <<<"$out" || { echo "$out" >&2; fail "the scanner sees other buses"; }
ls "$work/cache/ardour7/vst/"*.v3i >/dev/null 2>&1 || fail "the scanner wrote no cache entry"
if [ "$mode" = scan ]; then
    echo "ardour scan: passed"
    exit 0
fi

host2="$5" plugin2="$6" lua="$7"
# The Dummy backend is hidden unless the configuration asks for it.
cat >"$work/config/ardour7/config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
</Ardour>
XML
cp "$lua/ardour-tone.lua" "$work/config/ardour7/scripts/"
out=$(timeout -k 5 120 ardour7-lua "$lua/ardour-render.lua" "$work/session" Orvanne 1 0.8125 4 0 2>&1) ||
    { echo "$out" >&2; fail "the Ardour session failed"; }
grep -q '^ardour-render: rendered 48000 frames' <<<"$out" || { echo "$out" >&2; fail "no render"; }
out=$(timeout -k 5 120 ardour7-lua "$lua/ardour-render.lua" "$work/session" reload 2>&1) ||
    { echo "$out" >&2; fail "the saved session did not load and render"; }
files="$work/session/interchange/session/audiofiles"
"$host3" "$bundle" join:"$work/in.wav":"$files/input%L.wav":"$files/input%R.wav" \
    join:"$work/ardour.wav":"$files/output%L.wav":"$files/output%R.wav" \
    join:"$work/reloaded.wav":"$files/reloaded%L.wav":"$files/reloaded%R.wav" >/dev/null
"$host2" "$plugin2" set:1:0.8125 set:4:0 process:"$work/in.wav":"$work/vst2.wav" >/dev/null
"$host2" "$plugin2" process:"$work/in.wav":"$work/vst2-default.wav" >/dev/null
out=$("$host3" "$bundle" compare:"$work/vst2.wav":"$work/ardour.wav":0) ||
    { echo "$out" >&2; fail "Ardour's render differs from the VST 2 build's"; }
echo "Ardour vs VST 2: $out"
if "$host3" "$bundle" compare:"$work/vst2-default.wav":"$work/ardour.wav":0 >/dev/null; then
    fail "Ardour's render does not show the settings it made"
fi
# The loaded session ran the plug-in on silence in real time before its render, which moves the
# amp's state by about 1e-12 (it settles only after a second or so): the settings are what is
# compared here, a wrong one differs by far more.
out=$("$host3" "$bundle" compare:"$work/vst2.wav":"$work/reloaded.wav":1e-9) ||
    { echo "$out" >&2; fail "the reloaded session does not render the saved settings"; }
echo "reloaded session vs VST 2: $out"
echo "ardour render: passed"
