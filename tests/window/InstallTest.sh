#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks the desktop integration: the programs and their
# manual pages, a valid .desktop entry whose Exec and Icon resolve and which file managers offer
# for JPEG files (Open With, the chosen files as arguments), the icon in the hicolor theme at
# 16 x 16 and 128 x 128, and valid AppStream metainfo for the same id that declares the JPEG type.
#   InstallTest.sh BUILD_DIR
set -euo pipefail
build=$1
id=example.kelzamor.KZMResize
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" > /dev/null

desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
[[ -x $prefix/bin/kzmresize ]] || { echo "bin/kzmresize missing"; exit 1; }
[[ -f $desktop ]] || { echo "$desktop missing"; exit 1; }
[[ -f $metainfo ]] || { echo "$metainfo missing"; exit 1; }

desktop-file-validate "$desktop"
appstreamcli validate --no-net "$metainfo" > /dev/null || appstreamcli validate --no-net "$metainfo"

value() { sed -n "s/^$1=//p" "$desktop"; }
[[ "$(value Name)" == "Kelzamor Photograph Resizer" ]] || { echo "Name is '$(value Name)'"; exit 1; }
[[ "$(value Categories)" == *Graphics\;* && "$(value Categories)" == *Photography\;* ]] || { echo "Categories"; exit 1; }
# The files chosen in a file manager follow as local paths (%F), as many as were chosen.
[[ "$(value Exec)" == "kzmresize %F" ]] || { echo "Exec is '$(value Exec)'"; exit 1; }
[[ -x $prefix/bin/$(value Exec | cut -d' ' -f1) ]] || { echo "Exec '$(value Exec)' is not an installed program"; exit 1; }
[[ "$(value MimeType)" == "image/jpeg;image/heic;image/heif;image/avif;" ]] || { echo "MimeType is '$(value MimeType)'"; exit 1; }
for type in image/jpeg image/heic image/heif image/avif; do
  grep -q "<mediatype>$type</mediatype>" "$metainfo" || { echo "the metainfo does not provide $type"; exit 1; }
done
for program in kzmresize kzmresize-batch; do
  [[ -x $prefix/bin/$program ]] || { echo "bin/$program missing"; exit 1; }
  page=$prefix/share/man/man1/$program.1.gz
  [[ -f $page ]] || { echo "$page missing"; exit 1; }
  zcat "$page" | grep -q "^\.TH " || { echo "$page is not a manual page"; exit 1; }
done
[[ "$(value Icon)" == "$id" ]] || { echo "Icon is '$(value Icon)'"; exit 1; }

# A PNG's width and height stand as 32-bit big-endian numbers at bytes 16 and 20.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8 }'; }
for size in 16 128; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
  [[ -f $icon ]] || { echo "$icon missing"; exit 1; }
  [[ "$(png_size "$icon")" == "${size}x${size}" ]] || { echo "$icon is $(png_size "$icon")"; exit 1; }
done
echo "installed and valid: $id"
