#!/usr/bin/env bash
# The Windows downloads, built from the two Windows build trees: the zip's contents, and the
# installer under Wine in a prefix of its own. A silent install puts each DLL into the VST 2
# folder of its width and the VST3 bundle into the common VST3 folder of each width, the test
# host of that width loads the DLL from there, and the silent
# uninstall removes the files and the Add/Remove Programs entry; /D= and /VST32= choose the
# folders. Exits 77 (skipped) when a Windows build is missing.
#   windows-installer.sh <source-dir> <win64-build> <win32-build> <project-version>
set -euo pipefail
SRC="$1" WIN64="$2" WIN32="$3" VERSION="$4"
IFS=. read -r major minor patch <<< "$VERSION"
DECIMAL_VERSION=$((major * 10000 + minor * 100 + patch))

dll64="$WIN64/orvanne/Orvanne_x64.dll" dll86="$WIN32/orvanne/Orvanne_x86.dll"
bundle64="$WIN64/orvanne/Orvanne.vst3" bundle86="$WIN32/orvanne/Orvanne.vst3"
vst3_64="$bundle64/Contents/x86_64-win/Orvanne.vst3" vst3_86="$bundle86/Contents/x86-win/Orvanne.vst3"
host64="$WIN64/tools/vsthost/vsthost.exe" host86="$WIN32/tools/vsthost/vsthost.exe"
for f in "$dll64" "$dll86" "$vst3_64" "$vst3_86" "$bundle64/Contents/Resources/moduleinfo.json" "$host64" "$host86"; do
    [ -f "$f" ] || { echo "skipped: no $f (build both Windows trees)"; exit 77; }
done

work="$(mktemp -d)"
prefix="$work/wineprefix"
cleanup() {
    WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
    rm -rf -- "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$SRC/scripts/make-windows-packages" "$work/dist" "$VERSION" "$dll64" "$dll86" "$bundle64" "$bundle86" > "$work/log" 2>&1 ||
    fail "make-windows-packages: $(cat "$work/log")"
zip="$work/dist/Orvanne-$VERSION-windows.zip" setup="$work/dist/Orvanne-$VERSION-setup.exe"
[ -f "$setup" ] || fail "no $(basename "$setup")"

[ "$(unzip -Z1 "$zip" | grep -v '/$' | LC_ALL=C sort | tr '\n' ' ')" = "Orvanne.vst3/Contents/Resources/moduleinfo.json Orvanne.vst3/Contents/x86-win/Orvanne.vst3 Orvanne.vst3/Contents/x86_64-win/Orvanne.vst3 Orvanne_x64.dll Orvanne_x86.dll README.txt " ] ||
    fail "zip holds: $(unzip -Z1 "$zip")"
unzip -q "$zip" -d "$work/zip"
cmp -s "$work/zip/Orvanne_x64.dll" "$dll64" && cmp -s "$work/zip/Orvanne_x86.dll" "$dll86" || fail "zip DLLs differ"
# The bundle's files as the two builds made them.
same_bundle() {
    cmp -s "$1/Contents/x86_64-win/Orvanne.vst3" "$vst3_64" && cmp -s "$1/Contents/x86-win/Orvanne.vst3" "$vst3_86" &&
        cmp -s "$1/Contents/Resources/moduleinfo.json" "$bundle64/Contents/Resources/moduleinfo.json"
}
same_bundle "$work/zip/Orvanne.vst3" || fail "the zip's VST3 bundle differs from the builds'"
# Every line of the README ends in CR LF, and it tells which DLL goes where.
[ "$(grep -c $'\r$' "$work/zip/README.txt")" = "$(wc -l < "$work/zip/README.txt")" ] || fail "README.txt is not CRLF"
grep -q "Orvanne_x64.dll  for 64-bit hosts" "$work/zip/README.txt" || fail "README.txt does not place the DLLs"

"$SRC/scripts/wine-run" "$prefix" --init
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY || true
WINE32=$(command -v wine)
drive="$prefix/drive_c"

# Runs a Windows program and waits for every process it started (the uninstaller re-launches
# itself from a temporary copy and returns at once).
run_windows() {
    "$WINE32" "$@" > "$work/wine.log" 2>&1 || fail "$* exited with $?: $(cat "$work/wine.log")"
    wineserver -w
}
# The Add/Remove Programs entry's values; fails when there is none.
uninstall_key() {
    local out
    out="$("$WINE32" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvanne' /reg:64 2>&1)" || return 1
    tr -d '\r' <<< "$out"
}
loads() {
    local host="$1" dll="$2" out
    out="$("$SRC/scripts/wine-run" "$prefix" "$host" "$dll" dump 2>&1 | tr -d '\r')" || fail "vsthost cannot load $dll: $out"
    grep -qx 'effectName=Orvanne' <<< "$out" && grep -qx "version=$DECIMAL_VERSION" <<< "$out" || fail "vsthost on $dll: $out"
}

vst64="$drive/Program Files/Steinberg/VSTPlugins" vst86="$drive/Program Files (x86)/Steinberg/VSTPlugins"
app="$drive/Program Files/Bellwright/Orvanne"

echo "== silent install into the shared VST 2 folders (${SECONDS}s)"
run_windows "$setup" /S
cmp -s "$vst64/Orvanne_x64.dll" "$dll64" || fail "no Orvanne_x64.dll in the 64-bit VST folder"
cmp -s "$vst86/Orvanne_x86.dll" "$dll86" || fail "no Orvanne_x86.dll in the 32-bit VST folder"
[ -f "$app/Uninstall.exe" ] || fail "no uninstaller"
vst3_64dir="$drive/Program Files/Common Files/VST3" vst3_86dir="$drive/Program Files (x86)/Common Files/VST3"
same_bundle "$vst3_64dir/Orvanne.vst3" || fail "no VST3 bundle in the 64-bit common VST3 folder"
same_bundle "$vst3_86dir/Orvanne.vst3" || fail "no VST3 bundle in the 32-bit common VST3 folder"
entry="$(uninstall_key)" || fail "no Add/Remove Programs entry"
grep -q "DisplayVersion.*$VERSION" <<< "$entry" || fail "Add/Remove Programs entry: $entry"
grep -q 'Publisher.*Bellwright' <<< "$entry" || fail "Add/Remove Programs entry: $entry"
loads "$host64" 'C:\Program Files\Steinberg\VSTPlugins\Orvanne_x64.dll'
loads "$host86" 'C:\Program Files (x86)\Steinberg\VSTPlugins\Orvanne_x86.dll'
# Another plug-in in the shared folder must outlive the uninstall.
echo other > "$vst64/Other.dll"

echo "== silent uninstall (${SECONDS}s)"
run_windows 'C:\Program Files\Bellwright\Orvanne\Uninstall.exe' /S
[ ! -e "$vst64/Orvanne_x64.dll" ] && [ ! -e "$vst86/Orvanne_x86.dll" ] || fail "the uninstaller left a DLL"
[ ! -e "$vst3_64dir/Orvanne.vst3" ] && [ ! -e "$vst3_86dir/Orvanne.vst3" ] || fail "the uninstaller left a VST3 bundle"
[ ! -e "$app" ] && [ ! -e "$drive/Program Files/Bellwright" ] || fail "the uninstaller left $(find "$drive/Program Files/Bellwright")"
if uninstall_key > /dev/null; then fail "the Add/Remove Programs entry is still there"; fi
[ -f "$vst64/Other.dll" ] || fail "the uninstaller removed another plug-in"

echo "== chosen folders (${SECONDS}s)"
run_windows "$setup" /S '/VST32=C:\Hosts32\VST' '/D=C:\Hosts64\VST'
cmp -s "$drive/Hosts64/VST/Orvanne_x64.dll" "$dll64" || fail "/D= did not place the 64-bit DLL"
cmp -s "$drive/Hosts32/VST/Orvanne_x86.dll" "$dll86" || fail "/VST32= did not place the 32-bit DLL"
[ ! -e "$vst64/Orvanne_x64.dll" ] || fail "the 64-bit DLL went into the default folder too"
run_windows 'C:\Program Files\Bellwright\Orvanne\Uninstall.exe' /S
[ ! -e "$drive/Hosts64/VST/Orvanne_x64.dll" ] && [ ! -e "$drive/Hosts32/VST/Orvanne_x86.dll" ] ||
    fail "the uninstaller left a DLL in a chosen folder"
echo "windows-installer: ok"
