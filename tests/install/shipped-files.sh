# Sourced by the install tests. shipped_files BUILD-DIR plain|debian prints the files an install
# of that build tree holds, relative to its prefix, one a line, sorted: the plain list of
# cmake --install, or the Debian package's, which carries the manual pages gzipped and adds the
# copyright and changelog.
shipped_files() {
    local build="$1" kind="$2" man=share/man/man1
    local list="bin/orvanne
bin/orvanne-render
lib/vst/Orvanne.so
share/applications/orvanne.desktop
share/doc/orvanne/README
share/icons/hicolor/256x256/apps/orvanne.png"
    if [ "$kind" = debian ]; then
        list+=$'\n'"$man/orvanne.1.gz"$'\n'"$man/orvanne-render.1.gz"
        list+=$'\n'share/doc/orvanne/changelog.gz$'\n'share/doc/orvanne/copyright
    else
        list+=$'\n'"$man/orvanne.1"$'\n'"$man/orvanne-render.1"
    fi
    local bundle="$build/orvanne/Orvanne.lv2"
    if [ -d "$bundle" ]; then
        list+=$'\n'"$(cd "$bundle" && find . -type f | sed 's|^\./|lib/lv2/Orvanne.lv2/|')"
    fi
    bundle="$build/orvanne/Orvanne.vst3"
    if [ -d "$bundle" ]; then
        list+=$'\n'"$(cd "$bundle" && find . -type f | sed 's|^\./|lib/vst3/Orvanne.vst3/|')"
    fi
    LC_ALL=C sort <<< "$list"
}
