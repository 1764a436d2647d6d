#!/usr/bin/env bash
# Writes the generated benchmark photographs into a folder (made when missing) and prints their
# paths. The pictures are deterministic: the same bytes on every run and machine with the same
# libjpeg release.
#
#   bench/make-photos.sh BUILD_DIR OUT_DIR [all]
#
# Without "all": the 12 MP and 24 MP photographs of the speed comparison. With "all": also the
# smaller variants the output check needs (every EXIF orientation, gray, progressive, 4:4:4).
set -euo pipefail
build=${1:?usage: make-photos.sh BUILD_DIR OUT_DIR [all]}
out=${2:?usage: make-photos.sh BUILD_DIR OUT_DIR [all]}
what=${3:-}
maker="$build/kzm-make-photo"
[[ -x "$maker" ]] || { echo "make-photos.sh: $maker is missing; build the bench targets first" >&2; exit 2; }
mkdir -p "$out"

make_photo() {  # name width height quality sampling orientation
  local file="$out/$1"
  [[ -s "$file" ]] || "$maker" "$2" "$3" "$file.tmp" "$4" "$5" "$6"
  [[ -s "$file" ]] || mv "$file.tmp" "$file"
  echo "$file"
}

make_photo gen-4000x3000-12mp.jpg 4000 3000 92 420 1
make_photo gen-6000x4000-24mp.jpg 6000 4000 92 422 1
[[ "$what" == all ]] || exit 0

make_photo gen-6000x4000-444-orient6.jpg 6000 4000 95 444 6
for orientation in 2 3 4 5 6 7 8; do
  make_photo "gen-1001x803-orient$orientation.jpg" 1001 803 90 420 "$orientation"
done
make_photo gen-417x1203.jpg 417 1203 90 422 1
make_photo gen-2400x401.jpg 2400 401 90 420 1
make_photo gen-640x400.jpg 640 400 90 420 1
if [[ ! -s "$out/gen-1500x1100-gray.jpg" ]]; then
  "$maker" 1500 1100 "$out/gray-source.jpg" 90 444 1
  djpeg -grayscale "$out/gray-source.jpg" | cjpeg -grayscale -quality 90 > "$out/gen-1500x1100-gray.jpg"
  rm -f "$out/gray-source.jpg"
fi
echo "$out/gen-1500x1100-gray.jpg"
if [[ ! -s "$out/gen-1800x1200-progressive.jpg" ]]; then
  "$maker" 1800 1200 "$out/progressive-source.jpg" 90 420 1
  jpegtran -progressive "$out/progressive-source.jpg" > "$out/gen-1800x1200-progressive.jpg"
  rm -f "$out/progressive-source.jpg"
fi
echo "$out/gen-1800x1200-progressive.jpg"
