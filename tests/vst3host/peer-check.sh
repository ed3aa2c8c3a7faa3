#!/usr/bin/env bash
# The VST3 test host against a third-party VST3 plug-in from Debian (zam-plugins' ZamEQ2, a
# split component and controller with an X11 editor), so that a fault the host shows in Orvanne
# is Orvanne's and not the host's. Run under run-xvfb for the editor.
#   peer-check.sh WORKDIR HOST
# Exits 77 (skipped) when the package is not installed.
set -euo pipefail
work="$1" host="$2"
bundle=/usr/lib/vst3/ZamEQ2.vst3
[ -d "$bundle" ] || { echo "skipped: $bundle is not installed"; exit 77; }
mkdir -p "$work"
. "$(dirname "$0")/../support/host-checks.sh"
# What the peer leaks (its editor keeps allocations it never frees, in a module the host has
# unloaded by the time LeakSanitizer looks) is not ours to report; every other check stays on.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# The peer asserts on stderr about things our host does not send (it is a debug build's
# message, not an error); only the exit status and stdout count.
run() {
    local out rc=0
    out=$("$host" "$@" 2>"$work/stderr") || rc=$?
    [ "$rc" -eq 0 ] || { echo "$out"; cat "$work/stderr"; fail "host exited with $rc: $*"; } >&2
    printf '%s\n' "$out"
}

echo "== factory, split instance, parameters"
out=$(run "$bundle" classes dump)
expect "$out" classes=2 "class.0.category=Audio Module Class" "class.1.category=Component Controller Class" \
    class.0.name=ZamEQ2 split=1 "bus.audio.in.0=Audio Input channels=1 type=0 flags=1" sample64=0 \
    "param.3.title=Boost/Cut 1" param.3.units=dB

echo "== processing, and a state that gives the same sound in a new instance"
run "$bundle" tone:"$work/in.wav":8000:1 >/dev/null
out=$(run "$bundle" set:3:0.9 process:"$work/in.wav":"$work/a.wav" save:"$work/eq.state" get:3)
grep -q '^processed frames=8000 channels=1 precision=32 .*nonfinite=0$' <<<"$out" || fail "processing: $out"
expect "$out" value.3=0.900000
out=$(run "$bundle" load:"$work/eq.state" get:3 process:"$work/in.wav":"$work/b.wav" \
    compare:"$work/a.wav":"$work/b.wav":0)
expect "$out" state.loaded=0 value.3=0.900000
out=$(run "$bundle" process:"$work/in.wav":"$work/c.wav")
if "$host" "$bundle" compare:"$work/a.wav":"$work/c.wav":0 >/dev/null 2>&1; then fail "the boost changed nothing"; fi

echo "== the editor through the host's frame and run loop"
printf 'screenshot %s\n' "$work/editor.png" >"$work/script.txt"
out=$(run "$bundle" editor:"$work/script.txt")
expect "$out" "editor.size=633,225 resizable=0" editor.attached=0 \
    "editor.closed children=0 handlers=0 timers=0 frameRefs=0 viewRefs=0"
# A panel, not the host window's black background.
[ "$(stat -c %s "$work/editor.png")" -gt 20000 ] || fail "the editor showed nothing"
echo "peer-check: passed"
