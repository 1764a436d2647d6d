#!/usr/bin/env bash
# The window's Resize of 20 real 12-24 MP photographs: with one reader thread and with the default
# (one per processor), against kzmresize-batch on the same list, and the window's peak memory above
# its idle size (build/kzm-bench-window, which drives the real window on the offscreen platform).
#
#   bench/window-resize.sh [ROUNDS]      (default 7 paired rounds, after one warm-up round)
#
# The photographs are the 12-24 MP ones of ../shared/photos, copied into a temporary folder under
# five names each (the copies are written there too; the shared folder is only read).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-7}
shared="$root/../shared/photos"
photos=(camera-2912x4368 camera-4288x2848 camera-4640x3480 camera-5760x3840)
for photo in "${photos[@]}"; do
  [[ -f "$shared/$photo.jpg" ]] || { echo "missing $shared/$photo.jpg" >&2; exit 1; }
done

(cd "$root" && cmake --preset release > /dev/null)
cmake --build "$root/build" -j "$(nproc)" --target kzm-bench-window kzmresize-batch > /dev/null

work=$(mktemp -d /tmp/kzm-window-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
list=()
for copy in 1 2 3 4 5; do
  for photo in "${photos[@]}"; do
    cp "$shared/$photo.jpg" "$work/$photo-$copy.jpg"
    list+=("$work/$photo-$copy.jpg")
  done
done
QT_QPA_PLATFORM=offscreen "$root/build/kzm-bench-window" --rounds "$rounds" "${list[@]}"
