#!/usr/bin/env bash
# The built Orvanne.so's editor in the test host's X11 editor mode (run under run-xvfb): the
# screenshots vsthost takes equal orvanne-render's snapshots of the same states byte for byte
# (both write the same opaque PNG), and scripted input reaches the parameters and the host.
#   vsthost-editor.sh WORKDIR HOST PLUGIN RENDER
set -euo pipefail

work="$1" host="$2" plugin="$3" render="$4"
mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs one script in the editor mode; extra arguments are host commands before the editor.
run() {
    local name="$1" script="$2" idle="$3"; shift 3
    printf '%s\n' "$script" >"$work/$name.txt"
    "$host" --log "$plugin" "$@" "editor:$work/$name.txt:$idle" >"$work/$name.log" 2>&1 ||
        { cat "$work/$name.log" >&2; fail "$name: the host failed"; }
}
has() { grep -qxF -- "$2" "$work/$1.log" || { cat "$work/$1.log" >&2; fail "$1: no line '$2'"; }; }
same_picture() {
    cmp -s "$work/$1" "$work/$2" || fail "$1 differs from $2"
}

"$render" --snapshot "$work/snap-default.png" --force
"$render" --snapshot "$work/snap-turned.png" --force --set Level=0.25 --set Drive=1 --set High=0 \
    --set Channel=Clean
"$render" --snapshot "$work/snap-about.png" --force --about

run default "screenshot $work/shot-default.png" 25
has default "editor.open=1"
has default "editor.closed children=0"
same_picture shot-default.png snap-default.png

run turned "screenshot $work/shot-turned.png" 15 set:0:0.25 set:1:1 set:3:0 set:4:0
same_picture shot-turned.png snap-turned.png

# A host that never idles the editor still sees the panel.
run noidle "screenshot $work/shot-noidle.png" 0 set:0:0.25 set:1:1 set:3:0 set:4:0
same_picture shot-noidle.png snap-turned.png

run about "click 39 297
screenshot $work/shot-about.png" 60
same_picture shot-about.png snap-about.png

# Level dragged up by twice the knob's height from 0.5: fully up, in one gesture.
run drag "drag 195 47 0 -72 9
print after
params" 25 set:0:0.5
has drag "param.0.value=1.000000"
gestures=$(grep -E '^callback (beginEdit|automate|endEdit)' "$work/drag.log" | cut -d' ' -f2 | uniq | tr '\n' ' ')
[ "$gestures" = "beginEdit automate endEdit " ] || fail "drag: gestures $gestures"

# Value entry: a typed number on a knob, a picked text on the switch.
run entry "click 195 47 right
entry
type 0.25
key return
entry
click 154 50 right
entry
pick-entry 0
entry
params" 25 set:4:1
grep -q '^editor.entry class=Edit x=177 y=29 w=36 h=36 text=.' "$work/entry.log" ||
    fail "entry: no edit box over Level"
grep -q '^editor.entry class=ComboBox x=122 y=50 w=64 h=36 text=Dirty$' "$work/entry.log" ||
    fail "entry: no list over the switch"
[ "$(grep -c '^editor.entry none$' "$work/entry.log")" = 2 ] || fail "entry: a box stayed open"
has entry "param.0.value=0.250000"
has entry "param.4.value=0.000000"
echo "vsthost editor: all checks passed"
