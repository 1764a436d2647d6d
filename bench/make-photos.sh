#!/usr/bin/env bash
# Writes the generated benchmark photographs into a folder (made when missing) and prints their
# paths. The pictures are deterministic: the same bytes on every run and machine with the same
# libjpeg release.
#
#   bench/make-photos.sh BUILD_DIR OUT_DIR [all]
#
# Without "all": the photographs of the speed comparison: generated 12 MP and 24 MP ones, generated
# 1-3 MP ones (1280x960 4:2:0, 1600x1200 4:2:2, 2048x1536 4:2:0) and, when ../shared/photos is
# present, camera photographs reduced to 1-3 MP as a phone's "share" or a messenger sends them
# (decoded at 1/4, 3/8 or 1/2 scale by libjpeg, encoded again at quality 85, 4:2:0).
# Both: camera photographs of 4 to 6 MP in each chroma layout cameras write (4:2:2, 4:2:0, 4:4:4
# with a restart marker every row of blocks, as many cameras write it, and 4:4:0), made from the
# shared ones by libjpeg (scaled decoding, then cjpeg -sample at quality 95); named layout-LAYOUT-WxH.
# With "all": the 12 MP and 24 MP ones and the smaller variants the output check needs (every EXIF
# orientation, gray, progressive, 4:4:4); the 1-3 MP ones are left out.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
shared="$here/../../shared/photos"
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

# A camera photograph as it arrives after being shared: libjpeg's own scaled decoding (exact and
# the same on every run), then cjpeg's defaults at quality 85.
reduce_photo() {  # name source scale
  local file="$out/$1" source="$shared/$2"
  [[ -s "$source" ]] || return 0
  if [[ ! -s "$file" ]]; then
    djpeg -scale "$3" "$source" | cjpeg -quality 85 > "$file.tmp"
    mv "$file.tmp" "$file"
  fi
  echo "$file"
}

# A camera photograph re-encoded in one chroma layout: scaled by libjpeg's own decoding (exact and
# the same on every run), then cjpeg at quality 95 with the layout's sampling factors.
layout_photo() {  # layout source scale
  local source="$shared/$2" sampling restart=()
  [[ -s "$source" ]] || return 0
  case $1 in
    422) sampling=2x1 ;;
    420) sampling=2x2 ;;
    444r) sampling=1x1; restart=(-restart 1) ;;
    440) sampling=1x2 ;;
  esac
  local name pixels="$out/scaled-$2-${3/\//of}.ppm"
  [[ -s "$pixels" ]] || { djpeg -scale "$3" "$source" > "$pixels.tmp" && mv "$pixels.tmp" "$pixels"; }
  name=$(sed -n 2p "$pixels" | tr ' ' x)  # a PPM's second line is "WIDTH HEIGHT"
  local file="$out/layout-$1-$name.jpg"
  if [[ ! -s "$file" ]]; then
    cjpeg -quality 95 -sample "$sampling" "${restart[@]}" "$pixels" > "$file.tmp"
    mv "$file.tmp" "$file"
  fi
  echo "$file"
}

make_photo gen-4000x3000-12mp.jpg 4000 3000 92 420 1
make_photo gen-6000x4000-24mp.jpg 6000 4000 92 422 1
for layout in 422 420 444r 440; do
  layout_photo "$layout" camera-4640x3480.jpg 1/2   # 2320 x 1740, 4.0 MP
  layout_photo "$layout" camera-5760x3840.jpg 1/2   # 2880 x 1920, 5.5 MP
  layout_photo "$layout" camera-2912x4368.jpg 5/8   # 1820 x 2730, 5.0 MP, portrait
done
if [[ "$what" != all ]]; then
  make_photo gen-1280x960-420.jpg 1280 960 90 420 1
  make_photo gen-1600x1200-422.jpg 1600 1200 90 422 1
  make_photo gen-2048x1536-420.jpg 2048 1536 90 420 1
  reduce_photo reduced-1160x870.jpg camera-4640x3480.jpg 1/4
  reduce_photo reduced-1440x960.jpg camera-5760x3840.jpg 1/4
  reduce_photo reduced-1092x1638.jpg camera-2912x4368.jpg 3/8
  reduce_photo reduced-1740x1305.jpg camera-4640x3480.jpg 3/8
  reduce_photo reduced-2144x1424.jpg camera-4288x2848.jpg 1/2
  exit 0
fi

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
