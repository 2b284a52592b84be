#!/usr/bin/env bash
# Measures `sorvane-files preview`, `tidy --yes` and `undo last` on a generated flat folder
# against plain system-call floors (bench/CliFloor.cpp), start-up included, and prints side
# by side:
#  - each command's mean time, its floor's and the ratio (goals: preview 1.5x, tidy and
#    undo 2x);
#  - system calls per item of the whole process (strace -f -c) for each command and floor
#    (budgets: preview 3.5, tidy 7, undo 6); unlike times they do not drift with the load
#    of the machine;
#  - peak memory of a tidy and an undo of a folder of 100,000 files (goal: under 250 MB).
#
#   bench/cli.sh [COUNT [BIG]]   (COUNT 10000, BIG 100000 files by default)
#
# Needs hyperfine, strace and GNU time: apt-get install hyperfine strace time
# bench/cli-instructions.sh counts the same commands' instructions, which load does not move.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORV_BUILD_DIR:-$root/build}"
count="${1:-10000}"
big="${2:-100000}"
for tool in hyperfine strace /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: apt-get install hyperfine strace time" >&2; exit 1; }
done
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

# System calls of the whole process, divided by the number of items.
calls() { # name, command...
  local name="$1"; shift
  strace -f -c -o "$work/$name.strace" "$@" >/dev/null
  awk -v n="$count" '$NF == "total" {printf "%.2f", $4 / n}' "$work/$name.strace" >"$work/$name.calls"
}
rm -rf "$work/data" && bash -c "$fresh"
calls preview "$cli" preview "$dir"
calls tidy "$cli" tidy "$dir" --yes
calls undo "$cli" undo last
bash -c "$fresh"
calls preview-floor "$floor" list "$dir"
calls tidy-floor "$floor" move "$dir"
calls undo-floor "$floor" back "$dir"

# Peak memory (maximum resident set) of a tidy and an undo of the big folder.
peak() { # name, command...
  local name="$1"; shift
  /usr/bin/time -f %M -o "$work/$name.rss" "$@" >/dev/null
}
rm -rf "$work/data" "$dir" && "$floor" make "$dir" "$big"
peak tidy "$cli" tidy "$dir" --yes
peak undo "$cli" undo last

echo
printf '%-8s %10s %10s %7s %5s   %10s %10s %7s\n' command "mean (s)" "floor (s)" ratio goal \
  "calls/item" "floor" budget
for name in preview tidy undo; do
  case "$name" in preview) goal=1.5 budget=3.5 ;; tidy) goal=2.0 budget=7 ;; undo) goal=2.0 budget=6 ;; esac
  awk -F, -v name="$name" -v goal="$goal" -v budget="$budget" \
    -v c="$(cat "$work/$name.calls")" -v f="$(cat "$work/$name-floor.calls")" \
    'NR==2 {m=$2} NR==3 {fl=$2}
     END {printf "%-8s %10.4f %10.4f %6.2fx %4.1fx   %10s %10s %7s\n", name, m, fl, m/fl, goal, c, f, budget}' \
    "$work/$name.csv"
done
echo
printf '%-8s %22s %8s\n' command "peak memory, $big files" goal
for name in tidy undo; do
  awk -v name="$name" '{printf "%-8s %19.1f MB %8s\n", name, $1 / 1024, "250 MB"}' "$work/$name.rss"
done
