#!/usr/bin/env bash
# Starts the real program again and again on a 1280 x 1024 Xvfb screen, first with no window
# manager and then under openbox, and checks every time that once the window has settled its
# outer frame is centred on the screen. A window manager frames a window some time after it is
# mapped, later on a busy machine, so one launch proves little.
#   PlacementTest.sh PROGRAM PROBE LAUNCHES
set -euo pipefail
program=$1
probe=$2
launches=$3
title="Kelzamor Photograph Resizer"

if [[ "${KZM_PLACEMENT_INSIDE_XVFB:-}" != 1 ]]; then
  for tool in xvfb-run openbox xprop xwininfo; do
    if ! command -v "$tool" > /dev/null; then
      echo "$tool is missing (scripts/install-deps.sh installs it)"
      exit 77
    fi
  done
  export KZM_PLACEMENT_INSIDE_XVFB=1
  # -noreset: by default the server resets when its last client leaves, and a client that
  # connects during that reset is refused, so a program started just as the one before it
  # ended would fail now and then.
  exec xvfb-run -a -s "-noreset -screen 0 1280x1024x24" "$0" "$@"
fi

export QT_QPA_PLATFORM=xcb
# In a sanitizer build, the X11 platform's system libraries (see SmokeTest.sh).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/XcbSystemLibraries.supp"

failures=0
# Launches the program $launches times; $1 says under what, $2 is "framed" when the window
# manager must have drawn a frame around the window.
launch_all() {
  local under=$1 framed=$2
  for launch in $(seq "$launches"); do
    "$program" &
    local pid=$!
    local seen
    # The frame and the client area, once neither has moved for a second.
    if ! seen=$("$probe" "$title" --settle 1000 --frame --timeout 30); then
      echo "$under, launch $launch: the window did not appear"
      kill "$pid" 2> /dev/null || true
      wait "$pid" || true
      failures=$((failures + 1))
      continue
    fi
    read -r left top width height client_left client_top client_width client_height <<< "$seen"
    local want_left=$(((1280 - width) / 2)) want_top=$(((1024 - height) / 2))
    if [[ $left != "$want_left" || $top != "$want_top" ]]; then
      echo "$under, launch $launch: frame at $left $top, $width x $height; centred it is at $want_left $want_top"
      failures=$((failures + 1))
    fi
    if [[ $client_width != 632 || $client_height != 446 ]]; then
      echo "$under, launch $launch: the window is $client_width x $client_height, not 632 x 446"
      failures=$((failures + 1))
    fi
    if [[ $framed == framed && $width -le $client_width && $height -le $client_height ]]; then
      echo "$under, launch $launch: no frame around the window: the window manager did not manage it"
      failures=$((failures + 1))
    fi
    if [[ $framed == framed && $launch == 1 ]]; then
      # A window of fixed size: the window manager offers no maximise and no resize for it.
      local id actions
      id=$(xwininfo -name "$title" | awk '/Window id:/ { print $4 }')
      actions=$(xprop -id "$id" _NET_WM_ALLOWED_ACTIONS)
      echo "$under: $actions"
      if [[ $actions != *_NET_WM_ACTION_CLOSE* || $actions == *MAXIMIZE* || $actions == *RESIZE* ]]; then
        echo "$under: the window manager offers maximise or resize, or no close"
        failures=$((failures + 1))
      fi
    fi
    "$probe" "$title" --close --timeout 5 > /dev/null || true
    wait "$pid" || { echo "$under, launch $launch: the program ended with status $?"; failures=$((failures + 1)); }
  done
  echo "$under: $launches launches"
}

launch_all "no window manager" unframed

wm_log=$(mktemp)
openbox > "$wm_log" 2>&1 &
wm=$!
trap 'kill "$wm" 2> /dev/null || true; rm -f "$wm_log"' EXIT
for _ in $(seq 300); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id' && break
  kill -0 "$wm" 2> /dev/null || break
  sleep 0.1
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id'; then
  echo "openbox did not start; it said:"
  cat "$wm_log"
  exit 1
fi
launch_all "openbox" framed

echo "off centre or wrong: $failures"
[[ $failures -eq 0 ]]
