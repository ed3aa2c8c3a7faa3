# What the scripts that drive the test hosts share. run_host needs `work` (a folder for the
# host's output) and `runner` (an array, empty natively; scripts/wine-run <prefix> for Windows).

fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs a host; its output without carriage returns. A non-zero exit (an overrun, a failed
# command) fails the check. The output goes through a file: a wineserver that Wine starts
# inherits the host's output and lingers after it, and a pipe would wait for it.
run_host() {
    local out rc=0
    "${runner[@]}" "$@" >"$work/.host-output" 2>&1 || rc=$?
    out=$(<"$work/.host-output")
    out=${out//$'\r'/}
    [ "$rc" -eq 0 ] || { echo "$out" >&2; fail "host exited with $rc: $*"; }
    printf '%s\n' "$out"
}

# Fails unless each line stands, whole, in the output.
expect() {
    local out="$1"; shift
    local line
    for line in "$@"; do
        grep -qxF -- "$line" <<<"$out" || { echo "$out" >&2; fail "missing line '$line'"; }
    done
}
