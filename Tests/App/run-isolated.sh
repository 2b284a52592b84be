#!/usr/bin/env bash
# Runs one app test in a world of its own: a fresh home, XDG folders and data folder,
# English and UTC, the offscreen platform, and a private D-Bus session bus (so stand-in
# desktop services can own their names without meeting the user's).
set -euo pipefail
world="$(mktemp -d "${TMPDIR:-/tmp}/sorvane-app-test-XXXXXX")"
trap 'rm -rf "$world"' EXIT
mkdir -p -m 0700 "$world/home" "$world/runtime" "$world/config" "$world/data" "$world/cache"
export HOME="$world/home" XDG_RUNTIME_DIR="$world/runtime" XDG_CONFIG_HOME="$world/config"
export XDG_DATA_HOME="$world/data" XDG_CACHE_HOME="$world/cache" XDG_DATA_DIRS="/usr/local/share:/usr/share"
export SORVANE_FILES_DATA="$world/home/Sorvane Files"
export LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 TZ=UTC
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" QT_QUICK_BACKEND=software
unset SORVANE_FILES_APPEARANCE XDG_ACTIVATION_TOKEN DESKTOP_STARTUP_ID
exec dbus-run-session -- "$@"
