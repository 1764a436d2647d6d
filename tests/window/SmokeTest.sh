#!/usr/bin/env bash
# Starts the real program under Xvfb on a 1280 x 1024 screen, checks that its window appears at
# its size and centred, closes it as the close box does, and checks that the program then ends
# with exit status 0.
#   SmokeTest.sh PROGRAM PROBE
set -euo pipefail
program=$1
probe=$2
title="Kelzamor Photograph Resizer"

if [[ "${KZM_SMOKE_INSIDE_XVFB:-}" != 1 ]]; then
  if ! command -v xvfb-run > /dev/null; then
    echo "xvfb-run is missing (scripts/install-deps.sh installs it)"
    exit 77
  fi
  export KZM_SMOKE_INSIDE_XVFB=1
  # -noreset: a client that connects while the server resets is refused (see PlacementTest.sh).
  exec xvfb-run -a -s "-noreset -screen 0 1280x1024x24" "$0" "$@"
fi

# The real display, whatever the test environment chose for the other tests.
export QT_QPA_PLATFORM=xcb
# In a sanitizer build: libxkbcommon-x11 hands strndup a counted buffer without a terminating
# zero (valid C, but strict_string_checks objects), and libdbus keeps one buffer to the end.
# Neither is the program's own code, which the offscreen tests check with every option on.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/XcbSystemLibraries.supp"
"$program" &
pid=$!
trap 'kill "$pid" 2> /dev/null || true' EXIT

geometry=$("$probe" "$title" --timeout 30) || { echo "the window did not appear"; exit 1; }
echo "window: $geometry"
# No window manager runs under Xvfb, so the frame is the client area: (1280 - 632) / 2 = 324,
# (1024 - 446) / 2 = 289.
if [[ "$geometry" != "324 289 632 446" ]]; then
  echo "expected the window at 324 289, 632 x 446"
  exit 1
fi

"$probe" "$title" --close --timeout 5 > /dev/null
status=0
for _ in $(seq 100); do
  kill -0 "$pid" 2> /dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2> /dev/null; then
  echo "the program did not end when its window was closed"
  exit 1
fi
wait "$pid" || status=$?
trap - EXIT
echo "exit status: $status"
[[ $status -eq 0 ]]
