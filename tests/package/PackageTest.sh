#!/usr/bin/env bash
# Builds the Debian source and binary packages the way Debian builds them (dpkg-buildpackage -us
# -uc from a clean copy of the source tree, the package's own tests included) and checks them:
# the tests ran in the build; lintian -I -E --pedantic shows nothing but overridden tags; the
# hardening of both programs; the licence and DEP-5 copyright; valid desktop entry and AppStream
# metadata; every installed file; the dependencies, those on the libraries loaded at run time
# derived like the others; both programs working from an unpacked copy (the batch tool resizes a
# photograph, the window starts with a photograph named on its command line listed, seen through
# the list probe plugin on the offscreen platform); and the package's autopkgtest tests
# (debian/tests) on this machine (autopkgtest's null runner, as root: it installs the package and
# the test removes it again).
# Everything happens in WORK_DIR, emptied first and removed when the package passes (kept for a
# look when it fails); the same folder every time lets a compiler cache serve a second run.
# Exits with 77 (skipped) where dpkg-buildpackage is missing.
#   PackageTest.sh SOURCE_DIR VERSION PROBE_PLUGIN_PATH WORK_DIR
set -euo pipefail
source_dir=$1
version=$2
probe=$3
work=$4
id=example.kelzamor.KZMResize
appstream_id=org.example.kelzamor.kzmresize
command -v dpkg-buildpackage > /dev/null || { echo "dpkg-buildpackage is missing: skipped"; exit 77; }
rm -rf "$work"
mkdir -p "$work"
installed_here=
passed=
cleanup() {
  if [[ -n $installed_here ]]; then as_root dpkg --purge kzmresize-dbgsym kzmresize > /dev/null 2>&1 || true; fi
  if [[ -n $passed ]]; then rm -rf "$work"; else echo "kept for a look: $work"; fi
}
trap cleanup EXIT
as_root() { if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo -n "$@"; fi; }
seconds_since() { echo $(($(date +%s) - $1)); }

# A clean copy: the files git knows (committed or not), or the whole tree without build folders.
tree=$work/kzmresize-$version
mkdir -p "$tree"
if git -C "$source_dir" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
    (cd "$source_dir" && xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' _) |
    tar -C "$source_dir" --null -T - -cf - | tar -C "$tree" -xf -
  # The copy learns its commit as an archive of it does.
  git -C "$source_dir" archive HEAD .git-archival.txt | tar -C "$tree" -xf -
else
  tar -C "$source_dir" --exclude='./build*' --exclude='./fuzz-corpus*' -cf - . | tar -C "$tree" -xf -
fi
read -r tree_version _ < <(cmake -D SOURCE_DIR="$tree" -P "$tree/cmake/ProjectVersion.cmake")
[[ $tree_version == "$version" ]] || { echo "the copy is $tree_version, the build $version (configure again)"; exit 1; }

# A snapshot gets its own entry in the copy's debian/changelog; a release has its own already.
"$tree/scripts/snapshot-changelog.sh" "$tree"
changelog_version=$(dpkg-parsechangelog -l "$tree/debian/changelog" -S Version)
[[ ${changelog_version%-*} == "$version" ]] || { echo "debian/changelog says $changelog_version, the programs $version"; exit 1; }
# The upstream tarball: the copy without debian/.
(cd "$work" && tar --sort=name --owner=0 --group=0 --numeric-owner --mtime=@0 --exclude="./kzmresize-$version/debian" \
   -cf - "./kzmresize-$version") | gzip -n -9 > "$work/kzmresize_$version.orig.tar.gz"

echo "building the package $changelog_version in $tree (with its tests)"
start=$(date +%s)
if ! (cd "$tree" && DEB_BUILD_OPTIONS="parallel=$(nproc)" nice -n 10 dpkg-buildpackage -us -uc > "$work/build.log" 2>&1); then
  tail -80 "$work/build.log"
  exit 1
fi
echo "package build: $(seconds_since "$start") s"
arch=$(dpkg --print-architecture)
deb=$work/kzmresize_${changelog_version}_$arch.deb
changes=$work/kzmresize_${changelog_version}_$arch.changes
for file in "$deb" "$changes" "$work/kzmresize-dbgsym_${changelog_version}_$arch.deb" "$work/kzmresize_$changelog_version.dsc"; do
  [[ -f $file ]] || { echo "no $(basename "$file") made:"; ls "$work"; exit 1; }
done
echo "made $(cd "$work" && ls ./*.deb ./*.dsc ./*.changes | tr '\n' ' ')"
# The package's tests ran in its build.
grep -E "^[0-9]+% tests passed, 0 tests failed out of [0-9]+" "$work/build.log" ||
  { echo "the package build ran no tests"; exit 1; }
# Not a warning of the compiler with Debian's flags, nor of a packaging tool.
if grep -E "warning:" "$work/build.log"; then echo "the package build warns"; exit 1; fi

# Every tag is shown, down to the informational, pedantic and experimental ones; any fails.
status=0
lintian -I -E --pedantic --fail-on error,warning,info,pedantic,experimental "$changes" > "$work/lintian.log" 2>&1 || status=$?
echo "lintian -I -E --pedantic (exit status $status):"
grep -v "running with root privileges" "$work/lintian.log" || true
[[ $status -eq 0 ]] || { echo "lintian shows tags that are not overridden"; exit 1; }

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
echo "Installed-Size: $(dpkg-deb --field "$deb" Installed-Size) KiB"

depends=$(dpkg-deb --field "$deb" Depends)
recommends=$(dpkg-deb --field "$deb" Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
names() { tr ',' '\n' <<< "$1" | sed 's/^ *//; s/[ (].*//'; }
for package in libqt6widgets6 libjpeg62-turbo libc6; do
  names "$depends" | grep -qx "$package" || { echo "Depends lacks $package"; exit 1; }
done
# Every library the build lists as loaded at run time, by its package, with the least version
# that has every call the programs look up.
libraries=$(cat "$tree/obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)/run-time-libraries.txt")
[[ -n $libraries ]] || { echo "the build lists no library loaded at run time"; exit 1; }
for library in $libraries; do
  package=$(dpkg -S "$library" | head -1 | cut -d: -f1)
  grep -Eq "(^|, )$package \(>= [^)]+\)" <<< "$depends" || { echo "Depends lacks a versioned $package ($library)"; exit 1; }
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
for page in kzmresize kzmresize-batch; do
  zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q "^\.TH .* \"KZMResize $version\"" || { echo "$page.1 is not of $version"; exit 1; }
done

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

# autopkgtest installs the package here: only as root, and never over a kzmresize installed before.
command -v autopkgtest > /dev/null || { echo "autopkgtest is missing (scripts/install-deps.sh installs it)"; exit 1; }
if ! as_root true 2> /dev/null; then
  echo "autopkgtest not run: installing the package needs root or sudo without a password"
elif [[ $(dpkg-query -W -f='${Status}' kzmresize 2> /dev/null || true) == *" installed" ]]; then
  echo "autopkgtest not run: kzmresize is installed on this machine, and the test would replace it"
else
  echo "autopkgtest (null runner: on this machine)"
  start=$(date +%s)
  installed_here=1
  status=0
  as_root autopkgtest --output-dir "$work/autopkgtest" "$changes" -- null > "$work/autopkgtest.log" 2>&1 || status=$?
  grep -E "^[a-z0-9-]+ +(PASS|FAIL|SKIP|FLAKY|NEUTRAL)" "$work/autopkgtest.log" || true
  echo "autopkgtest: exit status $status, $(seconds_since "$start") s"
  [[ $status -eq 0 ]] || { tail -60 "$work/autopkgtest.log"; exit 1; }
fi
passed=1
echo "package checked: $(basename "$deb")"
