#!/usr/bin/env bash
# Window start: wall time from launching the game to the end of a one-frame windowed run (the menu's
# first frame presented, then the exit), N runs with a fresh store each, median and minimum in ms.
# The headless start is timed the same way. Needs a display; without one it runs itself under
# xvfb-run -a (one X server for every run, its start not counted).
#   bench/window_start.sh [RUNS] [GAME]      (defaults: 21, build/default/apps/candlelight/candlelight)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-21}"
game="${2:-$root/build/default/apps/candlelight/candlelight}"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a "$0" "$runs" "$game"
fi
store="$(mktemp -d)"
trap 'rm -rf "$store"' EXIT

# Prints "median MS min MS" over the runs of the game with the given arguments.
time_runs() {
  local times=() t0 t1 i
  for ((i = 0; i < runs; ++i)); do
    rm -f "$store/s.sqlite3"
    t0=$EPOCHREALTIME
    if ! "$game" --frames 1 --store "$store/s.sqlite3" "$@" >/dev/null 2>&1; then
      echo "the game failed: $game --frames 1 $*" >&2
      exit 1
    fi
    t1=$EPOCHREALTIME
    times+=("$(( (${t1/./} - ${t0/./}) / 100 ))")  # tenths of a millisecond
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{t[NR] = $1} END {
    printf "median %.1f ms  min %.1f ms  max %.1f ms  (%d runs)\n", t[int((NR + 1) / 2)] / 10, t[1] / 10, t[NR] / 10, NR }'
}

echo "load: $(uptime | sed 's/.*load average: //')"
echo "window:   $(time_runs)"
echo "headless: $(time_runs --headless)"
