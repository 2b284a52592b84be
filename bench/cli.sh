#!/usr/bin/env bash
# Times `sorvane-files preview`, `tidy --yes` and `undo last` on a generated flat folder of
# 10,000 files against plain system-call floors (bench/CliFloor.cpp), start-up included,
# and prints each ratio. Goal: every ratio within 2x.
#
#   bench/cli.sh [COUNT]      (needs hyperfine: apt-get install hyperfine)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORV_BUILD_DIR:-$root/build}"
count="${1:-10000}"
command -v hyperfine >/dev/null || { echo "hyperfine is missing: apt-get install hyperfine" >&2; exit 1; }
"$root/scripts/build" >/dev/null
cli="$build/Sources/sorvane-files/sorvane-files"
floor="$build/bench/CliFloor"

work="$(mktemp -d "${TMPDIR:-/tmp}/sorv-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" SORVANE_FILES_DATA="$work/data" LC_ALL=C.UTF-8
mkdir -p "$HOME"
dir="$HOME/Bench"
fresh="rm -rf '$dir' && '$floor' make '$dir' $count"

run() { # name, hyperfine options and commands...
  local name="$1"; shift
  hyperfine --style basic --export-csv "$work/$name.csv" "$@" >&2
}

run preview --warmup 1 --runs 10 --prepare "test -d '$dir' || $fresh" \
  "'$cli' preview '$dir'" "'$floor' list '$dir'"
run tidy --runs 5 --prepare "$fresh" "'$cli' tidy '$dir' --yes" "'$floor' move '$dir'"
run undo --runs 5 --prepare "$fresh && '$cli' tidy '$dir' --yes >/dev/null" "'$cli' undo last" \
  --prepare "$fresh && '$floor' move '$dir'" "'$floor' back '$dir'"

echo
printf '%-10s %12s %12s %8s\n' command "mean (s)" "floor (s)" ratio
for name in preview tidy undo; do
  awk -F, -v name="$name" 'NR==2 {m=$2} NR==3 {f=$2} END {printf "%-10s %12.4f %12.4f %7.2fx\n", name, m, f, m/f}' \
    "$work/$name.csv"
done
