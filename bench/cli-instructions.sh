#!/usr/bin/env bash
# Counts the instructions of `sorvane-files preview`, `tidy --yes` and `undo last` on a
# generated flat folder against the floors of bench/CliFloor.cpp, whole process under
# callgrind (start-up and every thread included), and prints them side by side with their
# ratio, the count per item and the goal per item (on 10,000 files: preview 30 k, tidy 90 k,
# undo 60 k). Unlike times, instruction counts do not drift with the load
# of the machine; the kernel's share of a run is not in them (bench/cli.sh counts system
# calls and times the whole).
#
#   bench/cli-instructions.sh [COUNT]   (COUNT 10000 files by default)
#
# Needs valgrind: apt-get install valgrind
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORV_BUILD_DIR:-$root/build}"
count="${1:-10000}"
command -v valgrind >/dev/null || { echo "valgrind is missing: apt-get install valgrind" >&2; exit 1; }
"$root/scripts/build" >/dev/null
cli="$build/Sources/sorvane-files/sorvane-files"
floor="$build/bench/CliFloor"

work="$(mktemp -d "${TMPDIR:-/tmp}/sorv-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" SORVANE_FILES_DATA="$work/data" LC_ALL=C.UTF-8
mkdir -p "$HOME"
dir="$HOME/Bench"
fresh() { rm -rf "$dir" && "$floor" make "$dir" "$count"; }

instructions() { # name, command...
  local name="$1"; shift
  valgrind --tool=callgrind --callgrind-out-file="$work/$name.out" "$@" >/dev/null 2>"$work/$name.log"
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/$name.log" >"$work/$name.ir"
}

fresh
instructions preview "$cli" preview "$dir"
instructions tidy "$cli" tidy "$dir" --yes
instructions undo "$cli" undo last
fresh
instructions preview-floor "$floor" list "$dir"
instructions tidy-floor "$floor" move "$dir"
instructions undo-floor "$floor" back "$dir"

echo
printf '%-8s %16s %16s %9s %12s %12s %12s\n' command instructions floor ratio "per item" "floor/item" "goal/item"
for name in preview tidy undo; do
  case "$name" in preview) goal=30000 ;; tidy) goal=90000 ;; undo) goal=60000 ;; esac
  awk -v name="$name" -v n="$count" -v c="$(cat "$work/$name.ir")" -v f="$(cat "$work/$name-floor.ir")" \
    -v goal="$goal" \
    'BEGIN {printf "%-8s %16d %16d %8.1fx %12.0f %12.0f %12d\n", name, c, f, c / f, c / n, f / n, goal}'
done
