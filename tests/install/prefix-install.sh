#!/usr/bin/env bash
# cmake --install into a temporary prefix: exactly the shipped files, no path back into the build
# tree, an installed CLI that reports the project version and loads the installed plug-in, the
# standalone program with its version, manual pages that render, a valid desktop entry, and an
# LV2 bundle that lilv finds.
#   prefix-install.sh <build-dir> <project-version>
set -euo pipefail
BUILD="$1"; VERSION="$2"

work="$(mktemp -d)"
trap 'rm -rf -- "$work"' EXIT
P="$work/prefix"
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$(dirname "$0")/shipped-files.sh"

cmake --install "$BUILD" --prefix "$P" > "$work/log" || fail "cmake --install: $(cat "$work/log")"

expected="$(shipped_files "$BUILD" plain)"
actual="$(cd "$P" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)"
[ "$actual" = "$expected" ] || fail "installed files differ from the list: $(diff <(echo "$expected") <(echo "$actual"))"

# Installed binaries must not look for libraries in the build tree.
while IFS= read -r -d '' file; do
    if file -b "$file" | grep -q '^ELF'; then
        if readelf -d "$file" | grep -Eq 'RPATH|RUNPATH'; then
            fail "$file carries a library search path: $(readelf -d "$file" | grep -E 'RPATH|RUNPATH')"
        fi
    fi
done < <(find "$P" -type f -print0)

[ "$("$P/bin/orvanne-render" --version)" = "orvanne-render $VERSION" ] || fail "--version says '$("$P/bin/orvanne-render" --version)'"
# P/bin/orvanne-render finds P/lib/vst/Orvanne.so, and only that one: without it the program
# must not fall back to the build tree's copy.
"$P/bin/orvanne-render" --list > "$work/list" 2>&1 || fail "installed CLI: $(cat "$work/list")"
grep -q '^Orvanne: 6 parameters' "$work/list" || fail "unexpected --list output: $(cat "$work/list")"
mv "$P/lib/vst/Orvanne.so" "$work/away.so"
if "$P/bin/orvanne-render" --list > /dev/null 2>&1; then fail "the CLI found a plug-in outside the prefix"; fi
mv "$work/away.so" "$P/lib/vst/Orvanne.so"

[ "$("$P/bin/orvanne" --version)" = "orvanne $VERSION" ] || fail "orvanne --version says '$("$P/bin/orvanne" --version)'"

# Each page renders without a warning, and its options are the program's.
check_man_page() {
    local page="$1"; shift
    MANWIDTH=80 man --warnings -l "$P/share/man/man1/$page" > "$work/man" 2> "$work/man.err" ||
        fail "man -l $page: $(cat "$work/man.err")"
    [ ! -s "$work/man.err" ] || fail "man -l $page warns: $(cat "$work/man.err")"
    for option in "$@"; do
        grep -q -- "$option" "$work/man" || fail "the manual page $page lacks $option"
    done
}
check_man_page orvanne-render.1 --version --plugin --snapshot --out-dir
check_man_page orvanne.1 --version --name --no-connect --headless --preset --set --state

# The menu entry starts the installed program by name and shows the installed icon.
desktop-file-validate "$P/share/applications/orvanne.desktop" || fail "the desktop entry is not valid"
grep -qx 'Exec=orvanne' "$P/share/applications/orvanne.desktop" || fail "the desktop entry does not run orvanne"
grep -qx 'Icon=orvanne' "$P/share/applications/orvanne.desktop" || fail "the desktop entry names another icon"

if [ -d "$BUILD/orvanne/Orvanne.lv2" ]; then
    # lilv takes every directory in an LV2_PATH entry for a bundle; P/lib/lv2 holds only ours.
    LV2_PATH="$P/lib/lv2" lv2ls > "$work/lv2ls" || fail "lv2ls failed"
    [ "$(grep -c . "$work/lv2ls")" = 1 ] && grep -qi orvanne "$work/lv2ls" || fail "lv2ls lists: $(cat "$work/lv2ls")"
fi
echo "prefix-install: ok"
