#!/usr/bin/env bash
# State chunks move between the three builds unchanged: the same values give the same bytes
# in each, and a chunk saved by any build restores exactly in the others. Also compares the
# builds' 64-bit output on the same input.
#   chunk-exchange.sh WORKDIR WINE_RUN NATIVE_HOST NATIVE_PLUGIN WIN64_BUILD WIN32_BUILD
# Exits 77 (skipped) when a Windows build has not been made.
set -euo pipefail

work="$1" wine_run="$2" native_host="$3" native_plugin="$4" w64="$5" w32="$6"
w64_host="$w64/tools/vsthost/vsthost.exe" w64_plugin="$w64/orvanne/Orvanne_x64.dll"
w32_host="$w32/tools/vsthost/vsthost.exe" w32_plugin="$w32/orvanne/Orvanne_x86.dll"
for f in "$w64_host" "$w64_plugin" "$w32_host" "$w32_plugin"; do
    [ -f "$f" ] || { echo "skipped: $f not built"; exit 77; }
done
mkdir -p "$work"
prefix="$w64/wineprefix"

fail() { echo "FAIL: $*" >&2; exit 1; }
# run BUILD OPTIONS COMMANDS...: the host of that build with its plug-in (OPTIONS one word,
# possibly empty), output without carriage returns.
run() {
    local build="$1" options="$2"; shift 2
    local opts=()
    [ -n "$options" ] && opts=("$options")
    local out rc=0
    # Through a file: a wineserver that Wine starts inherits the output and lingers after the
    # host, and a pipe would wait for it.
    case "$build" in
        native) "$native_host" "${opts[@]}" "$native_plugin" "$@" >"$work/.host-output" 2>&1 || rc=$? ;;
        x64) "$wine_run" "$prefix" "$w64_host" "${opts[@]}" "$w64_plugin" "$@" >"$work/.host-output" 2>&1 || rc=$? ;;
        x86) "$wine_run" "$prefix" "$w32_host" "${opts[@]}" "$w32_plugin" "$@" >"$work/.host-output" 2>&1 || rc=$? ;;
    esac
    out=$(<"$work/.host-output")
    out=${out//$'\r'/}
    [ "$rc" -eq 0 ] || { echo "$out" >&2; fail "$build host exited with $rc: $*"; }
    printf '%s\n' "$out"
}

builds=(native x64 x86)
values=(set:0:0.123 set:1:0.77 set:2:0.31 set:3:0.9 set:4:0)
for b in "${builds[@]}"; do
    run "$b" "" "${values[@]}" save:"$work/$b.bank" >/dev/null
    [ "$(stat -c %s "$work/$b.bank")" -eq 84 ] || fail "$b chunk is not 84 bytes"
done
cmp "$work/native.bank" "$work/x64.bank" || fail "native and x64 chunks differ"
cmp "$work/native.bank" "$work/x86.bank" || fail "native and x86 chunks differ"

# Restoring and saving again must give the very same bytes in every other build.
for from in "${builds[@]}"; do
    for to in "${builds[@]}"; do
        [ "$from" = "$to" ] && continue
        out=$(run "$to" "" load:"$work/$from.bank" save:"$work/$from-in-$to.bank")
        grep -qx 'chunk.loaded=1' <<<"$out" || fail "$to refused the chunk of $from"
        cmp "$work/$from.bank" "$work/$from-in-$to.bank" || fail "$from chunk changed in $to"
    done
done

run native "" tone:"$work/in.wav":20000:2 >/dev/null
for b in "${builds[@]}"; do
    run "$b" --double load:"$work/native.bank" process:"$work/in.wav":"$work/$b-out.wav" >/dev/null
done
for b in x64 x86; do
    out=$(run native "" compare:"$work/native-out.wav":"$work/$b-out.wav":1e-6) || fail "$b output differs from native"
    echo "native vs $b: $out"
done
echo "chunk-exchange: all checks passed"
