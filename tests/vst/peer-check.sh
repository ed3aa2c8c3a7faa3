#!/usr/bin/env bash
# The test host against third-party VST 2.4 plug-ins from Debian (zam-plugins, dpf-plugins-vst),
# so that a fault the host shows in Orvanne is Orvanne's and not the host's.
#   peer-check.sh WORKDIR HOST
# Exits 77 (skipped) when neither package is installed.
set -euo pipefail
work="$1" host="$2"
mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

checked=0
for name in ZamTube 3BandEQ; do
    plugin="/usr/lib/vst/$name-vst.so"
    [ -f "$plugin" ] || continue
    # These plug-ins write parameter texts longer than the 8 bytes hosts give them; the host
    # reports that (exit 3) and carries on, which is what it must do.
    rc=0
    out=$("$host" "$plugin" dump tone:"$work/in.wav":8000:2 process:"$work/in.wav":"$work/$name.wav" \
        set:1:0.8 get:1 2>&1) || rc=$?
    [ "$rc" -eq 0 ] || [ "$rc" -eq 3 ] || { echo "$out" >&2; fail "$name: host exited with $rc"; }
    grep -qx 'magic=0x56737450' <<<"$out" || fail "$name: no effect record"
    grep -qx "effectName=$( [ $name = 3BandEQ ] && echo '3 Band EQ' || echo $name )" <<<"$out" || fail "$name: name"
    grep -q '^processed frames=8000 .*nonfinite=0$' <<<"$out" || fail "$name: processing"
    grep -qx 'param.1.value=0.800000' <<<"$out" || fail "$name: parameter round trip"
    checked=$((checked + 1))
done
[ "$checked" -gt 0 ] || { echo "skipped: no third-party VST plug-ins installed"; exit 77; }
echo "peer-check: $checked plug-ins passed"
