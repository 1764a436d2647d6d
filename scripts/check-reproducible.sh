#!/usr/bin/env bash
# Builds the Debian package twice, the way Debian builds it, and compares the results byte for
# byte: two clones of the same commit in folders of different names and depths, built one after
# the other (so at different times), with umask 022 and 002, each in its own time zone, the first
# with the package's tests and the second without them (DEB_BUILD_OPTIONS=nocheck), which must not
# change what is shipped. The package's dates come from debian/changelog (SOURCE_DATE_EPOCH), so
# every .deb must be identical. A snapshot gets its debian/changelog entry in each clone
# (scripts/snapshot-changelog.sh).
# Takes two package builds (the first, with the tests, the better part of an hour on two cores),
# which is why CI does not run it.
#   scripts/check-reproducible.sh [COMMIT]   (default: HEAD)
# Exit status: 0 when every .deb is identical, 1 when one differs.
set -euo pipefail
cd "$(dirname "$0")/.."
repository=$PWD
commit=$(git rev-parse "${1:-HEAD}")
scripts/install-deps.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

build() {  # build FOLDER UMASK TZ [OPTION]
  local folder=$1
  mkdir -p "$folder"
  git clone -q "$repository" "$folder/kzmresize"
  git -C "$folder/kzmresize" checkout -q "$commit"
  "$folder/kzmresize/scripts/snapshot-changelog.sh" "$folder/kzmresize" > /dev/null
  echo "building in $folder/kzmresize (umask $2, TZ $3${4:+, $4}), $(date -u '+%H:%M:%S')"
  # No compiler cache: each build compiles every file itself.
  (cd "$folder/kzmresize" && umask "$2" &&
   env -u CMAKE_CXX_COMPILER_LAUNCHER -u CMAKE_C_COMPILER_LAUNCHER TZ="$3" \
     DEB_BUILD_OPTIONS="parallel=$(nproc)${4:+ $4}" nice -n 10 dpkg-buildpackage -us -uc -b > "$folder/build.log" 2>&1) ||
    { tail -30 "$folder/build.log"; exit 1; }
}

build "$work/first" 022 UTC
build "$work/second/elsewhere/deeper" 002 Pacific/Auckland nocheck

status=0
for deb in "$work"/first/*.deb; do
  name=$(basename "$deb")
  other=$work/second/elsewhere/deeper/$name
  if cmp -s "$deb" "$other"; then
    echo "identical: $name $(sha256sum < "$deb" | cut -c1-16)"
  else
    echo "DIFFERENT: $name"
    status=1
    command -v diffoscope > /dev/null && diffoscope "$deb" "$other" | head -60
  fi
done
exit $status
