#!/usr/bin/env bash
# Builds the Debian package the way Debian builds it (dpkg-buildpackage -us -uc -b from a clean
# copy of the source tree) and checks it: lintian with no error, warning or pedantic tag, the
# hardening of both programs, the licence and DEP-5 copyright, valid desktop entry and AppStream
# metadata, every installed file, the dependencies, and both programs working from an unpacked
# copy: the batch tool resizes a photograph, the window starts with a photograph named on its
# command line listed (seen through the list probe plugin, on the offscreen platform).
# Exits with 77 (skipped) where dpkg-buildpackage is missing.
#   PackageTest.sh SOURCE_DIR VERSION PROBE_PLUGIN_PATH
set -euo pipefail
source_dir=$1
version=$2
probe=$3
id=example.kelzamor.KZMResize
appstream_id=org.example.kelzamor.kzmresize
command -v dpkg-buildpackage > /dev/null || { echo "dpkg-buildpackage is missing: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The package's version is the project's, with Debian's revision after it.
changelog_version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
[[ ${changelog_version%-*} == "$version" ]] || { echo "debian/changelog says $changelog_version, the project $version"; exit 1; }

# A clean copy: the files git knows (committed or not), or the whole tree without build folders.
tree=$work/kzmresize-$version
mkdir -p "$tree"
if git -C "$source_dir" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
    (cd "$source_dir" && xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' _) |
    tar -C "$source_dir" --null -T - -cf - | tar -C "$tree" -xf -
else
  tar -C "$source_dir" --exclude='./build*' --exclude='./fuzz-corpus*' -cf - . | tar -C "$tree" -xf -
fi

echo "building the package in $tree"
if ! (cd "$tree" && DEB_BUILD_OPTIONS="parallel=$(nproc)" nice -n 10 dpkg-buildpackage -us -uc -b > "$work/build.log" 2>&1); then
  tail -50 "$work/build.log"
  exit 1
fi
arch=$(dpkg --print-architecture)
deb=$work/kzmresize_${changelog_version}_$arch.deb
changes=$work/kzmresize_${changelog_version}_$arch.changes
for file in "$deb" "$changes" "$work/kzmresize-dbgsym_${changelog_version}_$arch.deb"; do
  [[ -f $file ]] || { echo "no $(basename "$file") made:"; ls "$work"; exit 1; }
done
echo "made $(cd "$work" && ls ./*.deb ./*.changes | tr '\n' ' ')"
# Not a warning of the compiler in a build with Debian's flags.
if grep -E "warning:" "$work/build.log"; then echo "the package build warns"; exit 1; fi

# Every tag is shown, down to the informational ones; errors, warnings and pedantic tags fail.
status=0
lintian --pedantic --info --fail-on error,warning,pedantic "$changes" > "$work/lintian.log" 2>&1 || status=$?
echo "lintian (exit status $status):"
grep -v "running with root privileges" "$work/lintian.log" || true
[[ $status -eq 0 ]] || { echo "lintian reports more than information"; exit 1; }

contents=$(dpkg-deb --contents "$deb" | awk '{ print $6 }')
missing=0
expected=(usr/bin/kzmresize usr/bin/kzmresize-batch
          usr/share/applications/$id.desktop usr/share/metainfo/$appstream_id.metainfo.xml
          usr/share/icons/hicolor/scalable/apps/$id.svg
          usr/share/man/man1/kzmresize.1.gz usr/share/man/man1/kzmresize-batch.1.gz
          usr/share/doc/kzmresize/copyright usr/share/doc/kzmresize/changelog.gz
          usr/share/doc/kzmresize/changelog.Debian.gz)
for size in 16 24 32 48 64 128 256; do expected+=("usr/share/icons/hicolor/${size}x$size/apps/$id.png"); done
for file in "${expected[@]}"; do
  grep -qx "\./$file" <<< "$contents" || { echo "missing from the package: /$file"; missing=1; }
done
[[ $missing -eq 0 ]] || exit 1

depends=$(dpkg-deb --field "$deb" Depends)
recommends=$(dpkg-deb --field "$deb" Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
names() { tr ',' '\n' <<< "$1" | sed 's/^ *//; s/[ (].*//'; }
for package in libqt6widgets6 libjpeg62-turbo liblcms2-2 libheif1 libc6 qt6-qpa-plugins; do
  names "$depends" | grep -qx "$package" || { echo "Depends lacks $package"; exit 1; }
done
for package in qt6-wayland fonts-liberation; do
  names "$recommends" | grep -qx "$package" || { echo "Recommends lacks $package"; exit 1; }
done

root=$work/root
dpkg -x "$deb" "$root"

copyright=$root/usr/share/doc/kzmresize/copyright
head -1 "$copyright" | grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
  { echo "the copyright file is not machine-readable (DEP-5)"; exit 1; }
grep -qx "License: MIT" "$copyright" || { echo "the copyright file names no MIT licence"; exit 1; }
grep -q "Permission is hereby granted, free of charge" "$copyright" || { echo "the copyright file lacks the licence text"; exit 1; }

# Control-flow protection is not asked for: Debian 12's C start files (crt1.o, crti.o) carry no
# IBT/SHSTK marking, so no program linked there can have it.
if command -v hardening-check > /dev/null; then
  hardening-check --nocfprotection "$root/usr/bin/kzmresize" "$root/usr/bin/kzmresize-batch"
fi

desktop-file-validate "$root/usr/share/applications/$id.desktop"
appstreamcli validate --strict --no-net "$root/usr/share/metainfo/$appstream_id.metainfo.xml"
if command -v appstream-util > /dev/null; then
  appstream-util validate --nonet "$root/usr/share/metainfo/$appstream_id.metainfo.xml"
fi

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
