#!/usr/bin/env bash
# The installed program as a user meets it: installed into a temporary prefix, started on
# a virtual X server under a window manager with a fresh home (run inside run-isolated.sh
# and xvfb-run). It finds the window, hands a second launch over, opens Settings and the
# folder chooser from their menu items and by their keys, quits by Ctrl+Q and from the
# File menu, and screenshots the window light and dark. Arguments: the build folder, the
# screenshot folder.
set -euo pipefail
build="$1"
shots="$2"
mkdir -p "$shots"
prefix="$(mktemp -d "${TMPDIR:-/tmp}/sorvane-launch-XXXXXX")"
wm=""
trap '[ -n "$wm" ] && kill "$wm" 2>/dev/null; rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
app="$prefix/bin/SorvaneFiles"
export PATH="$prefix/bin:$PATH" QT_QPA_PLATFORM=xcb

# A window manager: it gives the keyboard focus to the active window, as on a desktop.
openbox --sm-disable >"$XDG_RUNTIME_DIR/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || { echo "openbox did not start"; exit 1; }

fail() { echo "$1"; cat "$log"; kill "$pid" 2>/dev/null || true; exit 1; }

# The id of a shown window whose title is exactly $1, waiting up to 10 s; empty if none.
window_named() {
    local found=""
    for _ in $(seq 100); do
        found="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)"
        [ -n "$found" ] && break
        sleep 0.1
    done
    echo "$found"
}
# Waits up to 10 s until no window titled exactly $1 is shown.
gone() {
    for _ in $(seq 100); do
        [ -z "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true)" ] && return 0
        sleep 0.1
    done
    return 1
}
activate() {
    xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
    sleep 0.3
}
# Opens the File menu and clicks the entry $1 pixels from the window's top.
file_menu() {
    activate "$window"
    xdotool mousemove --window "$window" 16 12 click 1
    sleep 0.5
    xdotool mousemove --window "$window" 40 "$1" click 1
}
# Closes the active window the way a user does (openbox binds Alt+F4).
close_active() {
    xdotool key --clearmodifiers alt+F4
}

start() { # appearance
    log="$XDG_RUNTIME_DIR/app-$1.log"
    SORVANE_FILES_APPEARANCE="$1" "$app" >"$log" 2>&1 &
    pid=$!
    window="$(window_named 'Sorvane File')"
    [ -n "$window" ] || fail "no window titled “Sorvane File” appeared"
}

ended() {
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then return 1; fi
    wait "$pid" || fail "the app ended with status $?"
    if grep -E 'qrc:.*(Error|error|is not a type|unavailable|ReferenceError|TypeError)|Ambiguous' "$log"; then
        fail "the QML reported errors"
    fi
}

# Where the File menu's entries lie: Add Folder…, Settings…, (a separator,) Quit.
add_folder_y=38
settings_y=62
quit_y=94

run() { # appearance, screenshot name
    start "$1"
    read -r width height < <(xwininfo -id "$window" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w, h}')
    if [ "$width" -lt 900 ] || [ "$height" -lt 600 ]; then
        fail "the window is ${width}×${height}, smaller than 900×600"
    fi
    # A second launch forwards to the first and ends at once.
    timeout 20 "$app" || fail "a second launch did not hand over"
    sleep 1
    import -window root "$shots/$2" || echo "no screenshot taken"

    # Settings: by Ctrl+, and from File › Settings…
    activate "$window"
    xdotool key --clearmodifiers ctrl+comma
    settings="$(window_named Settings)"
    [ -n "$settings" ] || fail "Ctrl+, did not open Settings"
    import -window "$settings" "$shots/settings-window-$2" || true
    activate "$settings"
    close_active
    gone Settings || fail "Settings did not close"
    file_menu "$settings_y"
    [ -n "$(window_named Settings)" ] || fail "File › Settings… did not open Settings"
    activate "$(window_named Settings)"
    close_active
    gone Settings || fail "Settings did not close"

    # The folder chooser: by Ctrl+N and from File › Add Folder…; Escape closes it.
    activate "$window"
    xdotool key --clearmodifiers ctrl+n
    [ -n "$(window_named 'Choose a folder to tidy')" ] || fail "Ctrl+N did not open the folder chooser"
    xdotool key --clearmodifiers Escape
    gone 'Choose a folder to tidy' || fail "Escape did not close the folder chooser"
    file_menu "$add_folder_y"
    [ -n "$(window_named 'Choose a folder to tidy')" ] || fail "File › Add Folder… did not open the folder chooser"
    xdotool key --clearmodifiers Escape
    gone 'Choose a folder to tidy' || fail "Escape did not close the folder chooser"

    # Quit by Ctrl+Q.
    activate "$window"
    xdotool key --clearmodifiers ctrl+q
    ended || fail "Ctrl+Q did not quit the app"

    # Quit from the File menu.
    start "$1"
    sleep 0.5
    file_menu "$quit_y"
    ended || fail "File › Quit did not quit the app"
}

run light main-light.png
run dark main-dark.png
echo "installed, launched under a window manager, forwarded to; Settings and the folder chooser opened by menu and key; quit by Ctrl+Q and by menu: light and dark"
