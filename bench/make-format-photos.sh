#!/usr/bin/env bash
# Writes the benchmark photographs of the formats other than JPEG and HEIF into a folder (made when
# missing) and prints their paths, one a line: scanner TIFFs, an edited PNG, web WebPs, a JPEG XL,
# each made from the shared camera photographs (or, without them, from a generated one) by the
# format's own encoder. Each file is made once and kept.
#
#   bench/make-format-photos.sh BUILD_DIR OUT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
shared="$here/../../shared/photos"
build=${1:?usage: make-format-photos.sh BUILD_DIR OUT_DIR}
out=${2:?usage: make-format-photos.sh BUILD_DIR OUT_DIR}
mkdir -p "$out"

# The source pictures as plain pixel files (PPM), made once and not printed: the shared 22 MP camera
# photograph for the scanner TIFFs and the 12 MP one for the rest (without the shared photographs,
# generated ones of 24 and 12 MP).
#   source_ppm NAME SHARED_JPEG FALLBACK_WIDTH FALLBACK_HEIGHT   -> prints the PPM's path
source_ppm() {
  local file="$out/$1.ppm"
  if [[ ! -s "$file" ]]; then
    if [[ -s "$shared/$2" ]]; then
      djpeg "$shared/$2" > "$file.tmp"
    else
      "$build/kzm-make-photo" "$3" "$4" "$out/$1.jpg" 92 444 1
      djpeg "$out/$1.jpg" > "$file.tmp"
    fi
    mv "$file.tmp" "$file"
  fi
  echo "$file"
}
large=$(source_ppm source-large camera-5760x3840.jpg 6000 4000)
medium=$(source_ppm source-medium camera-4288x2848.jpg 4000 3000)

# --- TIFF -----------------------------------------------------------------------------------------
# Scanned prints as scanners store them: the large picture (22 or 24 MP), 8 and 16 bits a sample,
# LZW and uncompressed, in strips of 16 rows (libtiff's ppm2tiff; left to itself it writes LZW as one strip of the whole
# picture, which a reader must hold whole); the 16-bit samples made by ImageMagick from the 8-bit
# ones. Plus the same picture in tiles of 256, as editors and archives write large pictures.
# The real ImageMagick program, not whatever else may be called convert earlier on the PATH.
im_convert=$(command -v convert-im6.q16 || echo /usr/bin/convert)
make_tiff() {  # NAME SOURCE_PPM COMPRESSION
  local file="$out/$1"
  [[ -s "$file" ]] || { ppm2tiff -c "$3" -r 16 "$2" "$file.tmp.tif" && mv "$file.tmp.tif" "$file"; }
  echo "$file"
}
large16="$out/source-large-16.ppm"
[[ -s "$large16" ]] || { "$im_convert" "$large" -depth 16 "$large16.tmp.ppm" && mv "$large16.tmp.ppm" "$large16"; }
make_tiff scan-8bit-lzw.tif "$large" lzw
make_tiff scan-8bit.tif "$large" none
make_tiff scan-16bit-lzw.tif "$large16" lzw
make_tiff scan-16bit.tif "$large16" none
tiled="$out/scan-8bit-tiled-lzw.tif"
[[ -s "$tiled" ]] || { tiffcp -c lzw -t -w 256 -l 256 "$out/scan-8bit.tif" "$tiled.tmp.tif" && mv "$tiled.tmp.tif" "$tiled"; }
echo "$tiled"

# --- PNG ------------------------------------------------------------------------------------------
# An edited photograph exported as PNG (the 12 MP picture, ImageMagick through libpng at its default
# level), and the same interlaced (Adam7), which costs the rows the copy samples, held until the
# last pass.
make_png() {  # NAME SOURCE_PPM [OPTIONS...]
  local file="$out/$1" source=$2
  shift 2
  [[ -s "$file" ]] || { "$im_convert" "$source" "$@" "$file.tmp.png" && mv "$file.tmp.png" "$file"; }
  echo "$file"
}
make_png edit.png "$medium"
make_png edit-interlaced.png "$medium" -interlace PNG

# --- WebP -----------------------------------------------------------------------------------------
# A 12 MP photograph as the web and messaging apps save it (lossy, quality 90) and the same edited
# and exported without loss, by libwebp's own cwebp.
webp_lossy="$out/web-12mp-lossy.webp"
if [[ ! -s "$webp_lossy" ]]; then
  cwebp -quiet -q 90 "$medium" -o "$webp_lossy.tmp"
  mv "$webp_lossy.tmp" "$webp_lossy"
fi
echo "$webp_lossy"
webp_lossless="$out/edit-12mp-lossless.webp"
if [[ ! -s "$webp_lossless" ]]; then
  cwebp -quiet -lossless "$medium" -o "$webp_lossless.tmp"
  mv "$webp_lossless.tmp" "$webp_lossless"
fi
echo "$webp_lossless"
# The 22 MP photograph, lossy: the memory of a lossy picture grows with its file, not its pixels.
webp_large="$out/web-22mp-lossy.webp"
if [[ ! -s "$webp_large" ]]; then
  cwebp -quiet -q 90 "$large" -o "$webp_large.tmp"
  mv "$webp_large.tmp" "$webp_large"
fi
echo "$webp_large"

# --- JPEG XL --------------------------------------------------------------------------------------
# A 12 MP photograph as newer cameras and editors write it: libjxl's cjxl at its defaults (lossy,
# distance 1, effort 7).
jxl="$out/camera-12mp.jxl"
if [[ ! -s "$jxl" ]]; then
  cjxl --quiet "$medium" "$jxl.tmp.jxl" > /dev/null 2>&1
  mv "$jxl.tmp.jxl" "$jxl"
fi
echo "$jxl"
