#!/usr/bin/env bash
# The Debian package CPack makes from the install rules: its name, the files it installs under
# /usr (the prefix install's, with Debian's compressed manual page, copyright and changelog),
# computed library dependencies, and no lintian error.
#   debian-package.sh <build-dir> <project-version>
set -euo pipefail
BUILD="$1"; VERSION="$2"

work="$(mktemp -d)"
trap 'rm -rf -- "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$(dirname "$0")/shipped-files.sh"

cpack --config "$BUILD/CPackConfig.cmake" -B "$work" > "$work/log" 2>&1 || fail "cpack: $(cat "$work/log")"
deb="$work/orvanne_${VERSION}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$work")"

expected="$(shipped_files "$BUILD" debian | sed 's|^|usr/|')"
actual="$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' | LC_ALL=C sort)"
[ "$actual" = "$expected" ] || fail "package files differ from the list: $(diff <(echo "$expected") <(echo "$actual"))"

depends="$(dpkg-deb --field "$deb" Depends)"
for lib in libc6 libpng16-16 libsndfile1 libjack; do
    grep -q "$lib" <<< "$depends" || fail "Depends lacks $lib: $depends"
done
[ "$(dpkg-deb --field "$deb" Version)" = "$VERSION" ] || fail "Version: $(dpkg-deb --field "$deb" Version)"
dpkg-deb --field "$deb" Maintainer | grep -q '^Bellwright <' || fail "Maintainer: $(dpkg-deb --field "$deb" Maintainer)"

# Every file in the package is stripped of its debugging sections.
dpkg-deb -x "$deb" "$work/root"
while IFS= read -r -d '' file; do
    if file -b "$file" | grep -q '^ELF' && readelf -S "$file" | grep -q '\.debug_'; then
        fail "$file is not stripped"
    fi
done < <(find "$work/root" -type f -print0)
gzip -dc "$work/root/usr/share/doc/orvanne/changelog.gz" | head -1 | grep -q "^orvanne ($VERSION)" ||
    fail "changelog.gz does not begin with this version"
grep -q 'none chosen yet' "$work/root/usr/share/doc/orvanne/copyright" || fail "copyright does not say no licence was chosen"

# lintian exits non-zero on an error; warnings are listed in the log only.
lintian "$deb" > "$work/lintian" 2>&1 || fail "lintian: $(cat "$work/lintian")"
echo "debian-package: ok"
grep -E '^[WE]:' "$work/lintian" || true
