#!/usr/bin/env bash
# The built Orvanne.so's editor in the test host's X11 editor mode (run under run-xvfb): the
# screenshots vsthost takes equal orvanne-render's snapshots of the same states byte for byte
# (both write the same opaque PNG), and scripted input reaches the parameters and the host.
#   vsthost-editor.sh WORKDIR HOST PLUGIN RENDER FIXTURES (the 1.0 states, tests/state/fixtures-1.0)
set -euo pipefail

work="$1" host="$2" plugin="$3" render="$4" fixtures="$5"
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
# ---- The panel's sizes ----
settings="$XDG_CONFIG_HOME/orvanne/settings"
[ ! -e "$settings" ] || fail "a settings file before any choice"
"$render" --snapshot "$work/snap-150.png" --force --scale 1.5
"$render" --snapshot "$work/snap-200.png" --force --scale 2

# The host's hint before the editor opens: the rectangle and the window are at 200 %.
run hinted "screenshot $work/shot-hinted.png" 25 scale:2
has hinted "scale=1"
has hinted "editor.rect=0,0,714,864"
same_picture shot-hinted.png snap-200.png

# The hint to the open editor: it grows, and asks the host to grow its window.
run resized "scale 2
screenshot $work/shot-resized.png" 25
has resized "editor.scale=1"
has resized "callback sizeWindow width=864 height=714"
same_picture shot-resized.png snap-200.png

# The screen's resolution (Xft.dpi 192 = 200 %) when no one else chose: the editor opens at 200 %.
echo "Xft.dpi: 192" | xrdb -merge
run screen "screenshot $work/shot-screen.png" 25
has screen "callback sizeWindow width=864 height=714"
same_picture shot-screen.png snap-200.png
# A host's hint beats the screen.
run screen-hinted "screenshot $work/shot-screen-hinted.png" 25 scale:1
same_picture shot-screen-hinted.png snap-default.png

# The player's menu (the editor opened at the screen's 200 %): a right click on the plate lists
# the sizes; 150 % takes effect at once,
# and becomes the default of the next instances, which it beats the screen for.
run menu "click 300 200 right
entry
pick-entry 1 3
entry
screenshot $work/shot-menu.png" 25
grep -q '^editor.entry class=ComboBox x=300 y=200 w=[0-9]* h=108 text=200 %$' "$work/menu.log" ||
    fail "menu: no list of sizes at the click"
has menu "callback sizeWindow width=648 height=536"
[ "$(grep -c '^editor.entry none$' "$work/menu.log")" = 1 ] || fail "menu: the list stayed open"
same_picture shot-menu.png snap-150.png
grep -qx "scale=150" "$settings" || fail "menu: the settings file holds '$(cat "$settings")'"
run default-150 "screenshot $work/shot-default-150.png" 25
has default-150 "editor.rect=0,0,536,648"
same_picture shot-default-150.png snap-150.png
xrdb -remove
# A malformed settings file is ignored: the 100 % defaults apply.
printf 'scale=15O\n\x00\xff garbage\n' >"$settings"
run malformed "screenshot $work/shot-malformed.png" 25
has malformed "editor.rect=0,0,357,432"
rm -f "$settings"

# The size chosen in the menu is part of the instance's state: a session saved after it reopens
# at it (without any default), a fresh instance does not; a 1.0 state carries no size and opens at
# the host's.
printf 'click 300 200 right\npick-entry 1 3\n' >"$work/chosen.txt"
"$host" "$plugin" "editor:$work/chosen.txt:25" "save:$work/chosen.state" >"$work/chosen.log" 2>&1 ||
    { cat "$work/chosen.log" >&2; fail "chosen: the host failed"; }
rm -f "$settings"
"$host" "$plugin" "load:$work/chosen.state" rect >"$work/reopened.log" 2>&1
has reopened "editRect=0,0,536,648"
"$host" "$plugin" rect >"$work/fresh.log" 2>&1
has fresh "editRect=0,0,357,432"
"$host" "$plugin" scale:2 "load:$fixtures/dirty.state" rect >"$work/old.log" 2>&1
has old "chunk.loaded=1"
has old "editRect=0,0,714,864"

# A full turn takes the same pointer travel on the screen at every size: the same drag in the
# panel's own pixels moves Level by the same amount.
for scale in 1 1.5 2; do
    case "$scale" in 1) dy=-36 x=195 y=47 ;; 1.5) dy=-54 x=293 y=71 ;; 2) dy=-72 x=390 y=94 ;; esac
    run "drag-$scale" "drag $x $y 0 $dy 6
params" 25 "scale:$scale" set:0:0.5
    has "drag-$scale" "param.0.value=0.750000"
done

# Value entry at 200 %: the field covers the knob at its size, and a typed value applies.
run entry-200 "click 390 94 right
entry
type 0.25
key return
entry
params" 25 scale:2
has entry-200 "editor.entry class=Edit x=354 y=58 w=72 h=72 text=0.500"
has entry-200 "param.0.value=0.250000"
echo "vsthost editor: all checks passed"
