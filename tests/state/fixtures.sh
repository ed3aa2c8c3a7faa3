#!/usr/bin/env bash
# What Orvanne 1.0 saved keeps loading to the sound 1.0 made from it (fixtures-1.0/ holds the
# files and 1.0's renders; make-fixtures.sh there says how they were made).
#   fixtures.sh WORKDIR HOST PLUGIN RENDER            natively: orvanne-render and the test host
#   fixtures.sh WORKDIR HOST PLUGIN - RUNNER...       a Windows build, its test host under RUNNER
# Natively every file must reproduce its 1.0 render bit for bit. A Windows build computes its
# filters with another maths library, so there a chunk must sound exactly as the same values
# set through the parameters do, and like 1.0's render to within 1e-6.
set -euo pipefail

work="$1" host="$2" plugin="$3" render="$4"
shift 4
runner=("$@")
fixtures="$(cd "$(dirname "$0")/fixtures-1.0" && pwd)"
mkdir -p "$work"
rm -f "$work"/*.wav

fail() { echo "FAIL: $*" >&2; exit 1; }
run_host() {
    local out rc=0
    out=$("${runner[@]}" "$host" "$plugin" "$@" 2>&1) || rc=$?
    out=${out//$'\r'/}
    [ "$rc" -eq 0 ] || { echo "$out" >&2; fail "host exited with $rc: $*"; }
    printf '%s\n' "$out"
}
# The values of fixtures-1.0/make-fixtures.sh, as the test host sets them.
dirty=(set:0:0.4 set:1:0.8 set:2:0.3 set:3:0.65 set:4:1)
clean=(program:1 set:0:0.62 set:1:0.25 set:2:0.7 set:3:0.35)

# The state chunks through effSetChunk: each sounds as its values set one by one do. They carry
# no Quality, so one loaded into an instance at Best (parameter 5 at 1) brings it back to Normal.
for c in "dirty.state dirty" "clean-program.state clean"; do
    read -r chunk name <<<"$c"
    declare -n values="$name"
    out=$(run_host set:5:1 load:"$fixtures/$chunk" process:"$fixtures/in.wav":"$work/$chunk.wav")
    grep -qx 'chunk.loaded=1' <<<"$out" || fail "$chunk refused"
    run_host "${values[@]}" process:"$fixtures/in.wav":"$work/$name-set.wav" >/dev/null
    run_host compare:"$work/$chunk.wav":"$work/$name-set.wav":0 >/dev/null || fail "$chunk sounds unlike its values"
    tolerance=0
    [ "${#runner[@]}" -gt 0 ] && tolerance=1e-6
    run_host compare:"$work/$chunk.wav":"$fixtures/$name-host.wav":"$tolerance" >/dev/null ||
        fail "$chunk sounds unlike 1.0's render"
done

[ "$render" = "-" ] && exit 0

# Every file through orvanne-render, as --state, --fxp and --fxb read them.
check() {
    local option="$1" file="$2" expected="$3"
    "$render" "$fixtures/in.wav" -o "$work/render-$file.wav" "$option" "$fixtures/$file" --bits float ||
        fail "orvanne-render refused $file"
    cmp "$work/render-$file.wav" "$fixtures/$expected" || fail "$file does not render as 1.0 did"
}
check --state dirty.state dirty.wav
check --state clean-program.state clean.wav
check --fxp dirty.fxp dirty.wav
check --fxp clean.fxp clean.wav
check --fxb clean-edited.fxb clean-edited.wav
check --fxb fresh-edits.fxb fresh-edits.wav
echo "fixtures: all load as 1.0 saved them"
