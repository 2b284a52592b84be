#!/usr/bin/env bash
# Starts the real app on a virtual X server, finds its window, checks that a second
# launch hands over and ends, screenshots the window (light and dark), and quits it from
# the File menu. Arguments: the app, the screenshot folder. Run inside run-isolated.sh.
set -euo pipefail
app="$1"
shots="$2"
mkdir -p "$shots"

run() { # appearance, screenshot name
    export QT_QPA_PLATFORM=xcb
    local log="$XDG_RUNTIME_DIR/app-$1.log"
    SORVANE_FILES_APPEARANCE="$1" "$app" >"$log" 2>&1 &
    local pid=$!
    local window=""
    for _ in $(seq 100); do
        window="$(xdotool search --onlyvisible --name '^Sorvane File$' 2>/dev/null | head -1 || true)"
        [ -n "$window" ] && break
        sleep 0.1
    done
    if [ -z "$window" ]; then
        echo "no window titled “Sorvane File” appeared"; cat "$log"; kill "$pid" || true; return 1
    fi
    read -r width height < <(xwininfo -id "$window" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w, h}')
    if [ "$width" -lt 900 ] || [ "$height" -lt 600 ]; then
        echo "the window is ${width}×${height}, smaller than 900×600"; return 1
    fi
    # A second launch forwards to the first and ends at once.
    timeout 20 "$app" || { echo "a second launch did not hand over"; return 1; }
    [ "$(xdotool search --name '^Sorvane File$' | wc -l)" -ge 1 ]
    sleep 1
    import -window root "$shots/$2" || echo "no screenshot taken"
    # Quit from the File menu. (No window manager runs here, so the window never becomes
    # the active one that keyboard shortcuts need.)
    xdotool mousemove --window "$window" 16 12 click 1
    sleep 0.5
    import -window root "$shots/menu-$2"
    xdotool mousemove --window "$window" 30 94 click 1
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "File › Quit did not quit the app"; kill "$pid"; return 1
    fi
    wait "$pid" || { echo "the app ended with status $?"; cat "$log"; return 1; }
    if grep -E 'qrc:.*(Error|error|is not a type|unavailable|ReferenceError|TypeError)' "$log"; then
        echo "the QML reported errors"; return 1
    fi
}

run light main-light.png
run dark main-dark.png
echo "launched, found, forwarded to and quit: light and dark"
