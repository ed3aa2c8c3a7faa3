#!/usr/bin/env bash
# scripts/install and --uninstall in a throw-away home directory: what lands where, that the
# installed CLI finds the installed plug-in, that files the script did not install are neither
# replaced nor removed without --force, and that uninstalling leaves the home as it was.
#   user-install.sh <source-dir> <build-dir> <project-version>
set -euo pipefail
SRC="$1"; BUILD="$2"; VERSION="$3"
INSTALL="$SRC/scripts/install"

work="$(mktemp -d)"
trap 'rm -rf -- "$work"' EXIT
# A space in the home directory's name catches unquoted paths.
export HOME="$work/home dir"
mkdir -p "$HOME/.vst"
echo "another plug-in" > "$HOME/.vst/Other.so"

fail() { echo "FAIL: $*" >&2; exit 1; }
tree() { (cd "$HOME" && find . | LC_ALL=C sort); }
before="$(tree)"

"$INSTALL" --build-dir "$BUILD" > "$work/out" || fail "install: $(cat "$work/out")"
for f in .vst/Orvanne.so .local/bin/orvanne-render .local/share/man/man1/orvanne-render.1 \
         .local/bin/orvanne .local/share/man/man1/orvanne.1 .local/share/applications/orvanne.desktop \
         .local/share/icons/hicolor/256x256/apps/orvanne.png .local/share/orvanne/install-manifest; do
    [ -f "$HOME/$f" ] || fail "install did not write ~/$f"
done
[ -x "$HOME/.local/bin/orvanne-render" ] || fail "orvanne-render is not executable"
[ "$("$HOME/.local/bin/orvanne" --version)" = "orvanne $VERSION" ] || fail "orvanne --version"
if [ -d "$BUILD/orvanne/Orvanne.lv2" ]; then
    [ -f "$HOME/.lv2/Orvanne.lv2/manifest.ttl" ] || fail "install did not write the LV2 bundle"
    LV2_PATH="$HOME/.lv2" lv2ls | grep -qi orvanne || fail "lv2ls does not list the installed bundle"
fi
if [ -d "$BUILD/orvanne/Orvanne.vst3" ]; then
    for f in Contents/x86_64-linux/Orvanne.so Contents/Resources/moduleinfo.json; do
        [ -f "$HOME/.vst3/Orvanne.vst3/$f" ] || fail "install did not write ~/.vst3/Orvanne.vst3/$f"
    done
fi
[ "$("$HOME/.local/bin/orvanne-render" --version)" = "orvanne-render $VERSION" ] || fail "--version"
# From ~/.local/bin the CLI loads ~/.vst/Orvanne.so.
"$HOME/.local/bin/orvanne-render" --list > "$work/list" 2>&1 || fail "installed CLI: $(cat "$work/list")"
grep -q '^Orvanne: 6 parameters' "$work/list" || fail "unexpected --list output: $(cat "$work/list")"
[ "$(cat "$HOME/.vst/Other.so")" = "another plug-in" ] || fail "install touched another plug-in"

# Installing again over its own files is an update, not a conflict.
"$INSTALL" --build-dir "$BUILD" > "$work/out" || fail "reinstall: $(cat "$work/out")"

# A changed file is the user's now: uninstalling refuses and changes nothing...
echo "# edited" >> "$HOME/.local/share/man/man1/orvanne-render.1"
if "$INSTALL" --uninstall 2> "$work/err"; then fail "uninstall removed a changed file"; fi
grep -q 'orvanne-render.1' "$work/err" || fail "uninstall did not name the changed file: $(cat "$work/err")"
[ -f "$HOME/.vst/Orvanne.so" ] || fail "a refused uninstall removed files"
# ...and --force removes it all the same.
"$INSTALL" --uninstall --force > /dev/null || fail "forced uninstall"
[ "$(tree)" = "$before" ] || fail "uninstall left the home changed: $(diff <(echo "$before") <(tree))"
if "$INSTALL" --uninstall 2>/dev/null; then fail "uninstall without an install succeeded"; fi

# Someone else's Orvanne.so is not replaced without --force, and nothing else is written.
echo "not ours" > "$HOME/.vst/Orvanne.so"
before_foreign="$(tree)"
if "$INSTALL" --build-dir "$BUILD" 2> "$work/err"; then fail "install replaced a foreign file"; fi
grep -q '.vst/Orvanne.so' "$work/err" || fail "install did not name the foreign file: $(cat "$work/err")"
[ "$(cat "$HOME/.vst/Orvanne.so")" = "not ours" ] || fail "the foreign file changed"
[ "$(tree)" = "$before_foreign" ] || fail "a refused install wrote files"
"$INSTALL" --build-dir "$BUILD" --force > /dev/null || fail "forced install"
"$HOME/.local/bin/orvanne-render" --list > /dev/null || fail "CLI after a forced install"
"$INSTALL" --uninstall > /dev/null || fail "uninstall after a forced install"
[ ! -e "$HOME/.vst/Orvanne.so" ] || fail "uninstall kept the plug-in"
[ "$(tree)" = "$before" ] || fail "uninstall left files behind"
echo "user-install: ok"
