#!/usr/bin/env bash
# The built Orvanne.vst3 through the VST3 test host, held against the VST 2 build of the same
# tree through its test host: the same parameters, texts and programs, the same sound bit for bit
# in both precisions (also with changes at sample offsets inside a block), and state chunks that
# each build's loader takes from the other.
#   orvanne-e2e.sh WORKDIR VST3HOST BUNDLE VSTHOST VST2PLUGIN VERSION [RUNNER...]
# RUNNER, if given, runs the Windows hosts (scripts/wine-run <prefix>).
set -euo pipefail

work="$1" host3="$2" bundle="$3" host2="$4" plugin2="$5" version="$6"
shift 6
runner=("$@")
mkdir -p "$work"

. "$(dirname "$0")/../support/host-checks.sh"
v3() { run_host "$host3" "${opts3[@]}" "$bundle" "$@"; }
v2() { run_host "$host2" "${opts2[@]}" "$plugin2" "$@"; }
opts3=() opts2=()
# The value of "key=value" in the output.
value_of() { sed -n "s/^$2=//p" <<<"$1" | head -n 1; }

echo "== factory, class, instance, buses, parameters and programs as the VST 2 build has them"
out3=$(v3 classes dump)
out=$out3
expect "$out" factory.vendor=Bellwright classes=1 class.0.name=Orvanne "class.0.category=Audio Module Class" \
    class.0.cid=4277727462776F764F7276616E6E6533 class.0.subCategories=Fx\|Distortion class.0.vendor=Bellwright \
    "class.0.version=$version"

out2=$(v2 dump)
# Every parameter of the VST 2 build, in its order.
params=$(value_of "$out2" numParams)
expect "$out3" split=0 "bus.audio.in.0=Input channels=2 type=0 flags=1" \
    "bus.audio.out.0=Output channels=2 type=0 flags=1" buses.event.in=0 sample32=1 sample64=1 \
    programLists=1 "programList.0=Programs id=1 count=16"
for ((i = 0; i < params; ++i)); do
    name=$(value_of "$out2" "param.$i.name")
    expect "$out3" "param.$i.id=$i" "param.$i.title=$name" "param.$i.units=$(value_of "$out2" "param.$i.label")" \
        "param.$i.value=$(value_of "$out2" "param.$i.value")" "param.$i.display=$(value_of "$out2" "param.$i.display")"
done
expect "$out3" param.4.stepCount=1 param.0.stepCount=0
# The program parameter ('Prog'): a list of the 16 programs that selects them.
n=$(sed -n 's/^param\.\([0-9]*\)\.id=1349676903$/\1/p' <<<"$out3")
[ -n "$n" ] || fail "no program parameter"
expect "$out3" "param.$n.stepCount=15"
flags=$(value_of "$out3" "param.$n.flags")
(( (flags & 0x8000) && (flags & 0x8) )) || fail "the program parameter's flags are $flags"
# The bypass parameter ('Byps'): a switch the host's bypass drives.
bypass=1115254899
n=$(sed -n "s/^param\\.\\([0-9]*\\)\\.id=$bypass\$/\\1/p" <<<"$out3")
[ -n "$n" ] || fail "no bypass parameter"
expect "$out3" "param.$n.stepCount=1" "param.$n.display=Off"
flags=$(value_of "$out3" "param.$n.flags")
(( flags & 0x10000 )) || fail "the bypass parameter's flags are $flags"
for p in 0 1 2 15; do
    expect "$out3" "program.$p=$(value_of "$out2" "programs.$p")"
done

echo "== latency: the VST 2 build's initial delay at every quality, announced to the host"
for q in 0 0.5 1; do
    delay=$(value_of "$(v2 set:5:$q resume dump)" initialDelay)
    opts3=(--log)
    out=$(v3 set:5:$q dump)
    opts3=()
    expect "$out" "latency=$delay"
    if [ "$delay" != 0 ]; then expect "$out" "callback restartComponent flags=8"; fi
done
quality=$(sed -n 's/^param\.5\.flags=//p' <<<"$(v3 dump)")
(( !(quality & 1) )) || fail "Quality can be automated (flags $quality)"

echo "== value texts: the VST 2 display of the same value, and read back"
# One run per build: the VST 2 host reports every display after each value it sets, the VST3
# host answers each question with one line.
cmds2=() cmds3=() pairs=()
for ((i = 0; i < params; ++i)); do
    for v in 0 0.125 0.5 0.75 1; do
        cmds2+=(set:$i:$v params) cmds3+=(text:$i:$v) pairs+=("$i")
    done
done
out2=$(v2 "${cmds2[@]}")
mapfile -t texts < <(v3 "${cmds3[@]}")
for k in "${!pairs[@]}"; do
    i=${pairs[$k]}
    d2=$(grep "^param\.$i\.display=" <<<"$out2" | sed -n "$((k + 1))p")
    [ "${texts[$k]}" = "text.$i=${d2#*=} result=0" ] || fail "value text ${cmds3[$k]}: '${texts[$k]}', VST 2 '${d2#*=}'"
done
out=$(v3 parse:4:Clean parse:4:Dirty parse:4:Neither)
expect "$out" "parse.4=0.000000 result=0" "parse.4=1.000000 result=0"
grep -q '^parse.4=none result=[^0]' <<<"$out" || fail "an unknown list text was read as a value: $out"
d=$(value_of "$(v3 text:1:0.25)" text.1)
d=${d% result=0}
expect "$(v3 "parse:1:$d")" "parse.1=0.250000 result=0"

echo "== programs"
out2=$(v2 program:1 params)
out3=$(v3 program:1 params)
expect "$out3" program=1
for ((i = 0; i < params; ++i)); do
    expect "$out3" "param.$i.value=$(value_of "$out2" "param.$i.value")"
done

echo "== sound: bit for bit the VST 2 build's, in both precisions, with changes at sample offsets"
# Values a VST 2 host can send as they are: its parameters are 32-bit floats, the VST3 host's
# doubles, so 0.8 would be two different settings. One run per build renders every case in turn
# (each process command starts the plug-in's processing afresh, the values stay as the case before
# left them, and a value set once the amp has been heard glides to its target in both builds);
# each change really changes its parameter. The first case is a fresh instance's. The VST 2 host cuts its blocks where a change falls;
# the VST3 host keeps 512-frame blocks and passes the offsets: the first sample of a block, the
# middle, its last sample, just past a block's start, two changes in one block.
v3 tone:"$work/in.wav":12000:2 tone:"$work/mono.wav":3000:1 >/dev/null
# BYPASS stands for the host's bypass switch: the bypass parameter for the VST3 build, effSetBypass
# for the VST 2 build (both take the soft bypass, which fades).
cases=("set:1:0.8125 set:3:0.1875" "" "set:4:0 set:0:0.875 set:2:0.125"
       "at:0:0:0.25" "at:300:0:0.875" "at:511:1:0.0625" "at:513:4:1" "at:700:0:0.25 at:701:1:0.9375 at:4000:4:0"
       "at:1200:BYPASS:1" "at:5000:BYPASS:0 at:5001:1:0.25"
       "set:5:0.5 at:3000:BYPASS:1" "set:5:1 at:100:BYPASS:0 at:2000:0:0.875")
for precision in 32 64; do
    opts3=() opts2=()
    [ "$precision" = 64 ] && opts3=(--double) opts2=(--double)
    cmds2=() cmds3=() compares=()
    for c in "${!cases[@]}"; do
        # shellcheck disable=SC2206
        words2=(${cases[$c]//BYPASS/bypass}) words3=(${cases[$c]//BYPASS/$bypass})
        cmds2+=("${words2[@]}" process:"$work/in.wav":"$work/v2-$precision-$c.wav")
        cmds3+=("${words3[@]}" process:"$work/in.wav":"$work/v3-$precision-$c.wav")
        compares+=(compare:"$work/v2-$precision-$c.wav":"$work/v3-$precision-$c.wav":0)
    done
    v2 "${cmds2[@]}" >/dev/null
    v3 "${cmds3[@]}" >/dev/null
    v3 "${compares[@]}" >/dev/null
    # Other block sizes, and lengths that change from call to call, from a fresh instance.
    opts3+=(--block 37)
    v3 set:1:0.8125 set:3:0.1875 process:"$work/in.wav":"$work/v3b.wav" \
        compare:"$work/v2-$precision-0.wav":"$work/v3b.wav":0 >/dev/null
    opts3+=(--vary 5)
    v3 set:1:0.8125 set:3:0.1875 process:"$work/in.wav":"$work/v3v.wav" \
        compare:"$work/v2-$precision-0.wav":"$work/v3v.wav":0 >/dev/null
done
opts3=() opts2=()
out=$(v3 process:"$work/mono.wav":"$work/v3-mono.wav" at:300:0:0.875 process:"$work/in.wav":"$work/at300.wav")
grep -q '^processed frames=3000 channels=1 ' <<<"$out" || fail "a mono file is not processed as mono: $out"
# The same change one frame later is a different render: the offset is not rounded to a block.
if "${runner[@]}" "$host3" "$bundle" process:"$work/mono.wav":"$work/v3-mono.wav" \
    at:301:0:0.875 process:"$work/in.wav":"$work/at301.wav" compare:"$work/at300.wav":"$work/at301.wav":0 \
    >/dev/null 2>&1; then
    fail "a change one frame later gave the same output"
fi

echo "== state: each build's chunk loads in the other"
values=(set:0:0.125 set:1:0.75 set:2:0.3125 set:3:0.875 set:4:0)
v3 "${values[@]}" save:"$work/v3.state" >/dev/null
out=$(v2 "${values[@]}" save:"$work/v2.bank" load:"$work/v3.state" params save:"$work/v3-in-v2.bank" \
    process:"$work/in.wav":"$work/state2.wav" set:1:0.4 set:4:1 save:"$work/v2b.bank")
expect "$out" chunk.loaded=1 param.0.value=0.125000 param.1.value=0.750000 param.4.display=Clean
cmp "$work/v3.state" "$work/v2.bank" || fail "the two builds save different bytes for the same values"
cmp "$work/v3.state" "$work/v3-in-v2.bank" || fail "the VST 2 build changed the VST3 state"
head -c 20 "$work/v3.state" >"$work/short.state"
# A loaded state sounds as the values it carries; a chunk cut short is refused and changes nothing.
out=$(v3 load:"$work/v2b.bank" get:1 get:4 save:"$work/v2-in-v3.state" load:"$work/v3.state" \
    process:"$work/in.wav":"$work/state3.wav" compare:"$work/state2.wav":"$work/state3.wav":0 \
    set:1:0.9 load:"$work/short.state" get:1)
expect "$out" state.loaded=0 value.1=0.400000 display.4=Dirty value.1=0.900000
grep -q '^state.loaded=[^0]' <<<"$out" || fail "a cut chunk was taken: $out"
cmp "$work/v2b.bank" "$work/v2-in-v3.state" || fail "the VST3 build changed the VST 2 chunk"
echo "orvanne-e2e: all checks passed"
