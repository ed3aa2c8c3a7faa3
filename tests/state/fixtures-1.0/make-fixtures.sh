#!/usr/bin/env bash
# Writes the files of this directory: what Orvanne 1.0 saved for a few settings of both channels,
# and what 1.0 rendered from them. Later versions must load every one of them to the same sound,
# bit for bit; tests/state/fixtures.sh checks that. Only a 1.0 build may write them, so this is
# kept as the record of how they were made, with a build of release 1.0.0 (commit 61b7894):
#   git archive 61b7894 | tar -x -C /tmp/orvanne-1.0 && cmake -S /tmp/orvanne-1.0 -B /tmp/b -G Ninja
#   ninja -C /tmp/b vsthost Orvanne orvanne-render && tests/state/fixtures-1.0/make-fixtures.sh /tmp/b
set -euo pipefail
build="$(cd "$1" && pwd)"
render="$build/tools/orvanne-render/orvanne-render"
host="$build/tools/vsthost/vsthost"
plugin="$build/orvanne/Orvanne.so"
cd "$(dirname "$0")"
rm -f ./*.state ./*.fxp ./*.fxb ./*.wav

# The input: two sines and a step (the test host's tone), mono, 64-bit float.
"$host" "$plugin" tone:in.wav:2048:1 >/dev/null

# Dirty with every knob moved, set on a fresh instance; Clean from its program, then edited.
dirty=(--set Level=0.4 --set Drive=0.8 --set Low=0.3 --set High=0.65 --set Channel=Dirty)
clean=(--preset Clean --set Level=0.62 --set Drive=0.25 --set Low=0.7 --set High=0.35)
# The bank chunk (effGetChunk 0), the current program's chunk (effGetChunk 1) and the .fxp.
"$render" "${dirty[@]}" --save-state dirty.state --save-fxp dirty.fxp
"$host" "$plugin" program:1 set:0:0.62 set:1:0.25 set:2:0.7 set:3:0.35 save:clean-program.state:program >/dev/null
"$render" "${clean[@]}" --save-fxp clean.fxp
# Banks: edits made after selecting a program are stored into it (the current program is 1);
# edits on a fresh instance are not, which is how 1.0 lost them: that bank holds the factory
# programs and loads as "Dirty".
"$render" "${clean[@]}" --save-fxb clean-edited.fxb
"$render" --set Level=0.4 --set Channel=Clean --save-fxb fresh-edits.fxb

out=(--bits float --force)
"$render" in.wav -o dirty.wav --state dirty.state "${out[@]}"
"$render" in.wav -o clean.wav --fxp clean.fxp "${out[@]}"
"$render" in.wav -o clean-edited.wav --fxb clean-edited.fxb "${out[@]}"
"$render" in.wav -o fresh-edits.wav --fxb fresh-edits.fxb "${out[@]}"
# The test host renders in stereo: its renders of the two chunks, for the Windows builds.
"$host" "$plugin" load:dirty.state process:in.wav:dirty-host.wav >/dev/null
"$host" "$plugin" load:clean-program.state process:in.wav:clean-host.wav >/dev/null
