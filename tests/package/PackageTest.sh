#!/usr/bin/env bash
# Makes the Debian package of a release build folder with cpack and checks it: every file is in it,
# its dependencies come from the programs' libraries, lintian finds no error, and the programs work
# from an unpacked copy: the batch tool resizes a photograph, the window starts with a photograph
# named on its command line listed (seen through the list probe plugin, on the offscreen
# platform).
#   PackageTest.sh BUILD_DIR VERSION PROBE_PLUGIN_PATH
set -euo pipefail
build=$1
version=$2
probe=$3
id=example.kelzamor.KZMResize
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" > "$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  exit 1
fi
deb=$work/kzmresize_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || { echo "no $(basename "$deb") made:"; ls "$work"; exit 1; }
echo "made $(basename "$deb")"

contents=$(dpkg-deb --contents "$deb" | awk '{ print $6 }')
missing=0
for file in usr/bin/kzmresize usr/bin/kzmresize-batch \
            usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
            usr/share/icons/hicolor/16x16/apps/$id.png usr/share/icons/hicolor/128x128/apps/$id.png \
            usr/share/man/man1/kzmresize.1.gz usr/share/man/man1/kzmresize-batch.1.gz \
            usr/share/doc/kzmresize/copyright usr/share/doc/kzmresize/changelog.gz; do
  grep -qx "\./$file" <<< "$contents" || { echo "missing from the package: /$file"; missing=1; }
done
[[ $missing -eq 0 ]] || exit 1

depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
depended=$(tr ',' '\n' <<< "$depends" | sed 's/^ *//; s/[ (].*//')
for package in libqt6widgets6 libjpeg62-turbo libc6 qt6-qpa-plugins; do
  grep -qx "$package" <<< "$depended" || { echo "Depends lacks $package"; exit 1; }
done

# Every tag is shown, down to the informational ones; only errors fail the test.
status=0
lintian --fail-on error --display-info "$deb" > "$work/lintian.log" 2>&1 || status=$?
echo "lintian (exit status $status):"
grep -v "running with root privileges" "$work/lintian.log" || true
[[ $status -eq 0 ]] || { echo "lintian reports errors"; exit 1; }

root=$work/root
dpkg -x "$deb" "$root"
[[ "$("$root/usr/bin/kzmresize" --version)" == "kzmresize $version" ]] || { echo "kzmresize --version"; exit 1; }
[[ "$("$root/usr/bin/kzmresize-batch" --version)" == "kzmresize-batch $version" ]] || { echo "kzmresize-batch --version"; exit 1; }

# A gray photograph, 300 x 600.
photos=$work/photos
mkdir -p "$photos"
{ printf 'P6\n300 600\n255\n'; head -c $((300 * 600 * 3)) /dev/zero | tr '\0' '\200'; } | cjpeg > "$photos/gray.jpg"

report=$("$root/usr/bin/kzmresize-batch" "$photos")
echo "$report"
[[ $report == "$photos/gray.jpg: written $photos/gray_kzm.jpg" ]] || { echo "the batch tool did not resize"; exit 1; }
file -b "$photos/gray_kzm.jpg" | grep -q ' 200x400,' || { echo "the copy is $(file -b "$photos/gray_kzm.jpg")"; exit 1; }

listed=$(cd "$photos" && QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH=$probe QT_QPA_GENERIC_PLUGINS=kzmlistprobe \
         timeout 60 "$root/usr/bin/kzmresize" gray.jpg 2> /dev/null)
echo "$listed"
[[ $listed == "listed: $photos/gray.jpg"$'\n'"shown" ]] || { echo "the window did not list the photograph"; exit 1; }
echo "package checked: $(basename "$deb")"
