#!/usr/bin/env bash
# Runs a test program on the real X11 platform, on a 1280 x 1024 screen of its own (Xvfb) with no
# window manager.
#   UnderXvfb.sh PROGRAM [ARGUMENTS...]
set -euo pipefail
if ! command -v xvfb-run > /dev/null; then
  echo "xvfb-run is missing (scripts/install-deps.sh installs it)"
  exit 77
fi
export QT_QPA_PLATFORM=xcb
# In a sanitizer build: the X11 platform's system libraries, which the offscreen tests never load,
# trip two checks that say nothing about the program's own code (see SmokeTest.sh).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/XcbSystemLibraries.supp"
# -noreset: a client that connects while the server resets is refused (see PlacementTest.sh).
exec xvfb-run -a -s "-noreset -screen 0 1280x1024x24" "$@"
