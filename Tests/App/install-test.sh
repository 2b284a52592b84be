#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what the desktop reads: the
# desktop entries validate, the rule files' type compiles into a MIME database that
# knows "*.sorvrules", and the installed resources are all there. Argument: the build.
set -euo pipefail
build="$1"
prefix="$(mktemp -d "${TMPDIR:-/tmp}/sorvane-install-XXXXXX")"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
share="$prefix/share"
for f in "$share/applications/sorvane-files.desktop" "$share/kio/servicemenus/sorvane-files-tidy.desktop"; do
    desktop-file-validate "$f"
done
grep -qx 'Exec=SorvaneFiles %U' "$share/applications/sorvane-files.desktop"
# The link scheme and the rule files only: claiming folders would make the app the
# desktop's folder opener wherever no default is set.
grep -qx 'MimeType=x-scheme-handler/sorvanefiles;application/x-sorvane-rules;' \
    "$share/applications/sorvane-files.desktop"
update-mime-database "$share/mime"
grep -q 'application/x-sorvane-rules:\*\.sorvrules' "$share/mime/globs2"
test -x "$prefix/bin/SorvaneFiles"
# The command-line tool Help tells users to run, and it runs from there.
test -x "$prefix/bin/sorvane-files"
"$prefix/bin/sorvane-files" --help >/dev/null
# Dolphin ignores a service menu without its run bit.
test -x "$share/kio/servicemenus/sorvane-files-tidy.desktop"
test -x "$share/nautilus/scripts/Tidy with Sorvane File"
test -f "$share/icons/hicolor/512x512/apps/sorvane-files.png"
test -f "$share/sorvane-files/Fonts/PlusJakartaSans-Bold.ttf"
test -f "$share/sorvane-files/Fonts/OFL.txt"
[ "$(ls "$share/sorvane-files/Brand"/*.png | wc -l)" -eq 5 ]
[ "$(ls "$share/sorvane-files/Symbols"/*.svg | wc -l)" -gt 60 ]
test -f "$share/sorvane-files/Symbols/LICENSE-lucide.txt"
echo "installed into a temporary prefix; desktop entries and the MIME type validate"
