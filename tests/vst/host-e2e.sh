#!/usr/bin/env bash
# End-to-end checks of one built plug-in binary, driven only through the test host.
#   host-e2e.sh WORKDIR HOST PLUGIN FLAGS VERSION [RUNNER...]
# FLAGS is the effect record's expected flags (0x1019 with a window-capable editor, 0x1018
# without), VERSION the project version in decimal (10100 for 1.1.0). RUNNER, if given, runs
# the Windows host (scripts/wine-run <prefix>).
set -euo pipefail

work="$1" host="$2" plugin="$3" flags="$4" version="$5"
shift 5
runner=("$@")
mkdir -p "$work"

. "$(dirname "$0")/../support/host-checks.sh"
run() { run_host "$host" "$@"; }

refuse() {
    local out="$1" pattern="$2"
    if grep -qE -- "$pattern" <<<"$out"; then echo "$out" >&2; fail "unexpected '$pattern'"; fi
}

echo "== identity, texts, programs, capabilities"
out=$(run "$plugin" dump)
expect "$out" magic=0x56737450 numPrograms=16 numParams=6 numInputs=2 numOutputs=2 "flags=$flags" \
    initialDelay=0 uniqueID=bwov "version=$version" callbacks=111111 effectName=Orvanne vendor=Bellwright \
    product= "vendorVersion=$version" vstVersion=2400 category=1 program=0 programName=Dirty \
    param.0.name=Level param.1.name=Drive param.2.name=Low param.3.name=High param.4.name=Channel \
    param.4.display=Dirty param.4.value=1.000000 param.1.value=0.500000 \
    programs.0=Dirty programs.1=Clean programs.2=Init programs.15=Init \
    canDo.receiveVstTimeInfo=1 canDo.sendVstEvents=0 canDo.receiveVstMidiEvent=0 \
    "input.0=Input 1 flags=3 result=1" "input.1=Input 2 flags=1 result=1" \
    "output.0=Output 1 flags=3 result=1" "output.1=Output 2 flags=1 result=1"
refuse "$out" '^overrun'
if [ "${#runner[@]}" -eq 0 ]; then
    # A bare file name means the file in the working directory, not one on the library path.
    out=$(cd "$(dirname "$plugin")" && run "$(basename "$plugin")" dump)
    expect "$out" effectName=Orvanne
fi
out=$(run --entry main "$plugin" set:4:0 set:1:0.25 params)
expect "$out" param.4.display=Clean param.1.value=0.250000

echo "== quality: a setting the host sees and sets, not automated, with its latency announced"
out=$(run --log "$plugin" set:5:1 dump)
expect "$out" "callback ioChanged" param.5.name=Quality param.5.display=Best param.4.automatable=1 \
    param.5.automatable=0 initialDelay=46
out=$(run "$plugin" set:5:0.5 program:1 params)
expect "$out" param.5.display=High param.4.display=Clean

echo "== programs: the factory program survives a fresh instance's bank save"
out=$(run "$plugin" save:"$work/fresh.bank" program:1 get:1 program:0 get:1)
expect "$out" program=1 param.1.value=0.100000 program=0 param.1.value=0.300000
out=$(run "$plugin" program:0 set:1:0.75 program:1 program:0 get:1)
expect "$out" param.1.value=0.750000

echo "== host identification and automation"
out=$(run --log --product "REAPER" --version 60000 "$plugin" set:0:0.3 get:0)
expect "$out" "callback getProductString" "callback getVendorVersion" param.0.value=0.300000
refuse "$out" 'callback automate'
out=$(run --log --product "" "$plugin")
expect "$out" "callback getProductString"
refuse "$out" 'callback getVendorVersion'

echo "== state chunk"
out=$(run "$plugin" set:0:0.2 set:1:0.7 set:4:0 save:"$work/state.bank" save:"$work/state.program":program)
expect "$out" chunk.saved=84
[ "$(od -An -tx1 -N12 "$work/state.bank" | tr -s ' ')" = " 74 66 66 70 00 01 01 00 05 00 00 00" ] || fail "chunk header"
cmp -s "$work/state.bank" "$work/state.program" || fail "bank and program chunks differ"
out=$(run "$plugin" load:"$work/state.bank" params)
expect "$out" chunk.loaded=1 param.0.value=0.200000 param.1.value=0.700000 param.4.display=Clean
head -c 40 "$work/state.bank" > "$work/short.bank"
out=$(run "$plugin" load:"$work/short.bank" params)
expect "$out" chunk.loaded=0 param.0.value=0.500000 param.4.display=Dirty

echo "== audio in 32 and 64 bits, any block size"
run "$plugin" tone:"$work/in.wav":20000:2 tone:"$work/mono.wav":5000:1 >/dev/null
out=$(run "$plugin" process:"$work/in.wav":"$work/out32.wav")
grep -q '^processed frames=20000 channels=2 precision=32 block=512 .*nonfinite=0$' <<<"$out" ||
    fail "32-bit processing: $out"
grep -q 'peak=0\.' <<<"$out" || fail "32-bit output silent or too loud: $out"
run --double "$plugin" process:"$work/in.wav":"$work/out64.wav" >/dev/null
for block in 1 37 4096; do
    run --double --block "$block" "$plugin" process:"$work/in.wav":"$work/out64-$block.wav" \
        compare:"$work/out64.wav":"$work/out64-$block.wav":0 >/dev/null
done
# Lengths that change from call to call, some beyond the announced block size.
run --double --vary 7 --block 64 "$plugin" process:"$work/in.wav":"$work/out64-vary.wav" \
    compare:"$work/out64.wav":"$work/out64-vary.wav":0 >/dev/null
run --vary 11 --block 100 "$plugin" process:"$work/in.wav":"$work/out32-vary.wav" \
    compare:"$work/out32.wav":"$work/out32-vary.wav":0 >/dev/null
run "$plugin" compare:"$work/out32.wav":"$work/out64.wav":1e-5 >/dev/null
out=$(run "$plugin" process:"$work/mono.wav":"$work/mono-out.wav")
grep -q 'channels=2 .*nonfinite=0$' <<<"$out" || fail "mono input"

echo "== sample-rate changes between blocks of one session"
run --rate 96000 "$plugin" tone:"$work/in96.wav":9600:2 >/dev/null
run --rate 8000 "$plugin" tone:"$work/in8.wav":800:2 >/dev/null
out=$(run "$plugin" process:"$work/in.wav":"$work/r1.wav" process:"$work/in96.wav":"$work/r2.wav" \
    process:"$work/in8.wav":"$work/r3.wav" process:"$work/in.wav":"$work/r4.wav")
[ "$(grep -c 'peak=0\..*nonfinite=0$' <<<"$out")" -eq 4 ] || { echo "$out" >&2; fail "rate changes"; }
# Back at the first rate the output is what a fresh instance gives.
run --double "$plugin" process:"$work/in96.wav":"$work/r5.wav" process:"$work/in.wav":"$work/r6.wav" \
    compare:"$work/out64.wav":"$work/r6.wav":0 >/dev/null

echo "== processing before effOpen stays finite"
out=$(run --no-open "$plugin" process:"$work/in.wav":"$work/noopen.wav")
grep -q 'nonfinite=0$' <<<"$out" || fail "processing before effOpen"

echo "host-e2e: all checks passed"
