#!/usr/bin/env bash
# Runs one scenario against the installed program, as a user would meet it: the build is
# installed into a temporary prefix, and the program runs there with a fresh home and XDG
# folders, on a virtual X server with a window manager, a private session bus and the
# accessibility bus, so the scenario can drive it by keyboard, mouse or the accessibility
# tree. Arguments: the build folder, the scenario (a Python file using atspi.py), the
# screenshot folder.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ "${1:-}" = "--inside" ]; then
    shift
    scenario="$1"
    openbox --sm-disable >"$SORV_WORLD/openbox.log" 2>&1 &
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$SORV_WORLD/atspi.log" 2>&1 &
    for _ in $(seq 50); do
        dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
            >/dev/null 2>&1 && break
        sleep 0.1
    done
    status=0
    PYTHONPATH="$here" /usr/bin/python3 -u "$scenario" || status=$?
    kill %1 %2 2>/dev/null || true
    exit "$status"
fi

build="$1"
scenario="$2"
shots="${3:-$build/screenshots}"
mkdir -p "$shots"
world="$(mktemp -d "${TMPDIR:-/tmp}/sorvane-installed-XXXXXX")"
trap 'rm -rf "$world"' EXIT
cmake --install "$build" --prefix "$world/prefix" >/dev/null
mkdir -p -m 0700 "$world/home" "$world/runtime" "$world/config" "$world/data" "$world/cache"
export HOME="$world/home" XDG_RUNTIME_DIR="$world/runtime" XDG_CONFIG_HOME="$world/config"
export XDG_DATA_HOME="$world/data" XDG_CACHE_HOME="$world/cache"
export XDG_DATA_DIRS="$world/prefix/share:/usr/local/share:/usr/share"
export LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 TZ=UTC
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
export SORV_WORLD="$world" SORV_PREFIX="$world/prefix" SORV_SHOTS="$shots"
export SORV_APP="$world/prefix/bin/SorvaneFiles"
if [ -x "$world/prefix/bin/sorvane-files" ]; then
    export SORV_CLI="$world/prefix/bin/sorvane-files"
else
    export SORV_CLI="$build/Sources/sorvane-files/sorvane-files"
fi
unset SORVANE_FILES_DATA SORVANE_FILES_APPEARANCE XDG_ACTIVATION_TOKEN DESKTOP_STARTUP_ID
update-mime-database "$world/prefix/share/mime" >/dev/null 2>&1 || true
status=0
xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- "$0" --inside "$scenario" || status=$?
if [ "$status" -ne 0 ]; then
    echo "---- the program's output"
    cat "$world"/app-*.log 2>/dev/null | tail -60 || true
fi
exit "$status"
