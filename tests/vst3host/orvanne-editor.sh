#!/usr/bin/env bash
# The editor view of the built Orvanne.vst3 in the VST3 test host's X11 window, the host being its
# frame and run loop (run under run-xvfb): what the view shows equals orvanne-render's snapshot of
# the same state byte for byte, input reaches the parameters and the host as edits, and closing
# the view leaves no window, handler, timer or reference behind.
#   orvanne-editor.sh WORKDIR HOST BUNDLE RENDER
set -euo pipefail

work="$1" host="$2" bundle="$3" render="$4"
mkdir -p "$work/config"
# The player's size setting lives in the user's configuration: a fresh one, not the machine's.
export XDG_CONFIG_HOME="$work/config"
fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs one script in the editor; extra arguments are host commands before the editor, and
# `options` the host's options.
options=()
run() {
    local name="$1" script="$2"; shift 2
    printf '%s\n' "$script" >"$work/$name.txt"
    "$host" --log "${options[@]}" "$bundle" "$@" "editor:$work/$name.txt" >"$work/$name.log" 2>&1 ||
        { cat "$work/$name.log" >&2; fail "$name: the host failed"; }
}
has() { grep -qxF -- "$2" "$work/$1.log" || { cat "$work/$1.log" >&2; fail "$1: no line '$2'"; }; }
same_picture() { cmp -s "$work/$1" "$work/$2" || fail "$1 differs from $2"; }

"$render" --snapshot "$work/snap-default.png" --force
"$render" --snapshot "$work/snap-turned.png" --force --set Level=0.25 --set Drive=1 --set High=0 \
    --set Channel=Clean

run default "screenshot $work/shot-default.png"
has default "editor.attached=0"
has default "editor.closed children=0 handlers=0 timers=0 frameRefs=0 viewRefs=0"
grep -q '^editor.open handlers=[1-9][0-9]* timers=[1-9]' "$work/default.log" ||
    fail "the view registered no event handler or no timer with the run loop"
same_picture shot-default.png snap-default.png

# Values set before the view opens; the state a host loads while it is open.
run turned "screenshot $work/shot-turned.png" set:0:0.25 set:1:1 set:3:0 set:4:0
same_picture shot-turned.png snap-turned.png

# Level dragged up by twice the knob's height from 0.5: fully up, in one gesture the host hears.
run drag "drag 195 47 0 -72 9
params" set:0:0.5
has drag "param.0.value=1.000000"
gestures=$(sed -n 's/^callback \(beginEdit\|performEdit\|endEdit\) id=0.*/\1/p' "$work/drag.log" | uniq | tr '\n' ' ')
[ "$gestures" = "beginEdit performEdit endEdit " ] || fail "drag: gestures $gestures"
# A host on a scaled screen gives the view its scale before it asks for the size: the panel drawn
# at that size, as orvanne-render draws it.
for scale in 1.5 2; do
    "$render" --snapshot "$work/snap-$scale.png" --force --scale "$scale"
    options=(--scale "$scale")
    run "scale-$scale" "screenshot $work/shot-$scale.png"
    has "scale-$scale" "editor.scale=$scale result=0"
    same_picture "shot-$scale.png" "snap-$scale.png"
done
# The scale given to the open view, as when the host's window moves to another screen: the view
# asks the frame for its new size and draws the panel at it, and back.
options=()
run rescale "scale 1.5
screenshot $work/shot-open-1.5.png
scale 1
screenshot $work/shot-open-1.png"
has rescale "editor.resize=648,536"
has rescale "editor.resize=432,357"
same_picture shot-open-1.5.png snap-1.5.png
same_picture shot-open-1.png snap-default.png
echo "orvanne-editor: all checks passed"
