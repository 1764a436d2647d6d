#!/usr/bin/env bash
# Takes the AppStream screenshot (resources/desktop/screenshots/window.png): the release build's
# window under Xvfb with two photographs named on its command line, captured without decorations.
# Publish the file at the address the metainfo gives for it.
#   tools/screenshot.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
# ImageMagick draws the photographs and captures the window; xwininfo finds it.
scripts/install-packages.sh imagemagick x11-utils xvfb
build=$(realpath "${1:-build}")
out=$PWD/resources/desktop/screenshots/window.png
work=$(mktemp -d)
display=:$((100 + RANDOM % 100))
cleanup() {
  [[ -n ${app:-} ]] && kill "$app" 2> /dev/null || true
  [[ -n ${server:-} ]] && kill "$server" 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Two photographs with plain names; their folder is shown in the list as it is.
mkdir -p "$work/Pictures"
convert -size 1200x1600 gradient:'#6a9bd8'-'#f0d9a0' "$work/Pictures/beach.jpg"
convert -size 1600x1200 gradient:'#2f6b2f'-'#d8e070' "$work/Pictures/garden.jpg"

Xvfb "$display" -noreset -screen 0 1024x768x24 -nolisten tcp > /dev/null 2>&1 &
server=$!
sleep 1.5
(cd "$work/Pictures" && DISPLAY=$display QT_QPA_PLATFORM=xcb exec "$build/kzmresize" beach.jpg garden.jpg) > /dev/null 2>&1 &
app=$!
for _ in $(seq 50); do
  window=$(DISPLAY=$display xwininfo -root -tree | awk '/"Kelzamor Photograph Resizer"/ { print $1; exit }')
  [[ -n $window ]] && break
  sleep 0.2
done
[[ -n $window ]] || { echo "the window did not appear"; exit 1; }
sleep 1
DISPLAY=$display import -window "$window" -strip png24:"$out"
identify "$out"
