#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks the desktop integration: the programs and their
# manual pages, a valid .desktop entry whose Exec and Icon resolve and which file managers offer
# for JPEG files (Open With, the chosen files as arguments), the icon in the hicolor theme at every
# size with a transparent margin and as SVG, and valid AppStream metainfo that launches the entry
# and declares the JPEG type. Then a user install into a clean home: offered for JPEG files at
# once, and the image viewer stays the default.
#   InstallTest.sh BUILD_DIR
set -euo pipefail
build=$1
id=example.kelzamor.KZMResize
appstream_id=org.example.kelzamor.kzmresize
prefix=$(mktemp -d)
home=$(mktemp -d)
trap 'rm -rf "$prefix" "$home"' EXIT

cmake --install "$build" --prefix "$prefix" > /dev/null

desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$appstream_id.metainfo.xml
[[ -x $prefix/bin/kzmresize ]] || { echo "bin/kzmresize missing"; exit 1; }
[[ -f $desktop ]] || { echo "$desktop missing"; exit 1; }
[[ -f $metainfo ]] || { echo "$metainfo missing"; exit 1; }

desktop-file-validate "$desktop"
appstreamcli validate --strict --no-net "$metainfo" > /dev/null || appstreamcli validate --strict --no-net "$metainfo"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || { echo "the metainfo does not launch $id.desktop"; exit 1; }

value() { sed -n "s/^$1=//p" "$desktop"; }
[[ "$(value Name)" == "Kelzamor Photograph Resizer" ]] || { echo "Name is '$(value Name)'"; exit 1; }
[[ "$(value Categories)" == *Graphics\;* && "$(value Categories)" == *Photography\;* ]] || { echo "Categories"; exit 1; }
# The files chosen in a file manager follow as local paths (%F), as many as were chosen.
[[ "$(value Exec)" == "kzmresize %F" ]] || { echo "Exec is '$(value Exec)'"; exit 1; }
[[ -x $prefix/bin/$(value Exec | cut -d' ' -f1) ]] || { echo "Exec '$(value Exec)' is not an installed program"; exit 1; }
types="image/jpeg image/heic image/heif image/avif image/tiff image/png image/webp image/jxl"
[[ "$(value MimeType)" == "$(echo "$types" | tr ' ' ';');" ]] || { echo "MimeType is '$(value MimeType)'"; exit 1; }
for type in $types; do
  grep -q "<mediatype>$type</mediatype>" "$metainfo" || { echo "the metainfo does not provide $type"; exit 1; }
done
for program in kzmresize kzmresize-batch; do
  [[ -x $prefix/bin/$program ]] || { echo "bin/$program missing"; exit 1; }
  page=$prefix/share/man/man1/$program.1.gz
  [[ -f $page ]] || { echo "$page missing"; exit 1; }
  zcat "$page" | grep -q "^\.TH " || { echo "$page is not a manual page"; exit 1; }
done
[[ "$(value Icon)" == "$id" ]] || { echo "Icon is '$(value Icon)'"; exit 1; }

# A PNG's width and height stand as 32-bit big-endian numbers at bytes 16 and 20, its colour type
# at byte 25 (6: with alpha).
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8 }'; }
png_colour_type() { od -An -tu1 -j25 -N1 "$1" | tr -d ' '; }
for size in 16 24 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
  [[ -f $icon ]] || { echo "$icon missing"; exit 1; }
  [[ "$(png_size "$icon")" == "${size}x${size}" ]] || { echo "$icon is $(png_size "$icon")"; exit 1; }
  [[ "$(png_colour_type "$icon")" == 6 ]] || { echo "$icon has no alpha channel"; exit 1; }
done
svg=$prefix/share/icons/hicolor/scalable/apps/$id.svg
grep -q '<svg ' "$svg" || { echo "$svg is not an SVG picture"; exit 1; }
echo "installed and valid: $id"

# A user install (~/.local) into a clean home, on a system whose image viewer opens JPEG files.
command -v gio > /dev/null || { echo "gio is missing: the user install is not checked"; exit 0; }
system=$home/system
mkdir -p "$system/applications" "$home/xdg"
printf '[Desktop Entry]\nType=Application\nName=Image Viewer\nExec=true %%f\nMimeType=image/jpeg;\n' \
  > "$system/applications/viewer.desktop"
update-desktop-database "$system/applications"
# ~/.local/bin on the PATH, as Debian's .profile puts it there: GLib passes over an entry whose
# program it cannot find.
in_home() {
  env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION \
      HOME="$home" PATH="$home/.local/bin:$PATH" XDG_DATA_DIRS="$system" XDG_CONFIG_DIRS="$home/xdg" "$@"
}
# The first line of `gio mime` names the default: "Default application for “image/jpeg”: X.desktop"
# (the quotes as the locale has them).
gio_default() { in_home gio mime image/jpeg | sed -n '1s/^Default application for .*: \(.*\.desktop\)$/\1/p'; }
[[ "$(gio_default)" == viewer.desktop ]] || { echo "the viewer is not the default to begin with"; exit 1; }
in_home cmake --install "$build" --prefix "$home/.local" > /dev/null
answer=$(in_home gio mime image/jpeg)
echo "$answer"
[[ "$(gio_default)" == viewer.desktop ]] || { echo "a user install took the viewer's place as the default"; exit 1; }
grep -qx "	$id.desktop" <<< "$answer" || { echo "a user install is not offered for JPEG files"; exit 1; }
if command -v xdg-mime > /dev/null; then
  [[ "$(in_home xdg-mime query default image/jpeg)" == viewer.desktop ]] || { echo "xdg-mime: the viewer is not the default"; exit 1; }
fi
echo "a user install is offered for JPEG files and the viewer stays the default"
