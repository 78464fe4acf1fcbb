#!/usr/bin/env bash
# Window start: from launching the game to its "first frame presented" log line (the menu's first
# frame swapped to the screen), and to the end of that one-frame run (its exit included); N runs,
# a fresh store each, median and minimum in ms. The headless start is timed the same way, its runs
# taking turns with the windowed ones (a windowed run straight after another finds the X server
# still busy with the last window). Needs a display; without one it runs itself under xvfb-run -a
# (one X server for every run, its start not counted). With a second game (another build) both
# are timed, their runs taking turns, so that the machine's load falls on both alike. When built,
# build/default/bench/window_floor (bench/floor) takes its turn too: SDL, the window, its context,
# a clear and a swap, nothing of the game, i.e. what SDL and the driver take before the game can
# do anything.
#   bench/window_start.sh [RUNS] [GAME] [OTHER_GAME]   (defaults: 21, build/default/apps/candlelight/candlelight)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-21}"
game="${2:-$root/build/default/apps/candlelight/candlelight}"
other="${3:-}"
floor="$root/build/default/bench/window_floor"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$runs" "$game" ${other:+"$other"}
fi
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# Microseconds since $1 (an $EPOCHREALTIME).
since() {
  local now=$EPOCHREALTIME
  echo $(( ${now/./} - ${1/./} ))
}

# One run of GAME with the given arguments: appends its times (µs) to $tmp/LABEL.first and
# $tmp/LABEL.whole.
time_run() {
  local label=$1 game=$2 t0 first
  shift 2
  rm -f "$tmp/s.sqlite3"
  t0=$EPOCHREALTIME
  # The log line is timed as it arrives through the pipe.
  first=$("$game" --frames 1 --store "$tmp/s.sqlite3" "$@" 2>&1 >/dev/null |
    while IFS= read -r line; do
      case $line in *"first frame "*) since "$t0" ;; esac
    done)
  since "$t0" >>"$tmp/$label.whole"
  if [ -z "$first" ]; then
    echo "no first frame from: $game --frames 1 $*" >&2
    exit 1
  fi
  echo "$first" >>"$tmp/$label.first"
}

# "median min" in ms of the numbers (µs) in file $1.
summary() {
  sort -n "$1" | awk '{t[NR] = $1} END {printf "median %6.1f  min %6.1f", t[int((NR + 1) / 2)] / 1000, t[1] / 1000}'
}

labels=(window headless)
[ -n "$other" ] && labels+=(window2 headless2)
[ -x "$floor" ] && labels+=(floor)
echo "load: $(uptime | sed 's/.*load average: //')"
for ((i = 0; i < runs; ++i)); do
  time_run window "$game"
  time_run headless "$game" --headless
  if [ -n "$other" ]; then
    time_run window2 "$other"
    time_run headless2 "$other" --headless
  fi
  [ -x "$floor" ] && time_run floor "$floor"
done
for label in "${labels[@]}"; do
  printf '%-9s first frame: %s   whole run: %s   (%d runs)\n' "$label" "$(summary "$tmp/$label.first")" \
    "$(summary "$tmp/$label.whole")" "$runs"
done
[ -n "$other" ] && echo "window, headless: $game; window2, headless2: $other"
[ -x "$floor" ] && echo "floor: $floor"
echo "load: $(uptime | sed 's/.*load average: //')"
