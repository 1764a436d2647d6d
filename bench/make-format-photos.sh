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

# --- PNG ------------------------------------------------------------------------------------------

# --- WebP -----------------------------------------------------------------------------------------

# --- JPEG XL --------------------------------------------------------------------------------------
