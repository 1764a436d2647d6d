#!/usr/bin/env bash
# Makes a release of the commit checked out: the version in project() (CMakeLists.txt), the change
# log's "Unreleased" entries under the version and today's date (CHANGELOG.md), the release in the
# AppStream metadata with the same entries, and a "New upstream release" entry in
# debian/changelog; commits that as "Release VERSION" and tags it vVERSION (annotated; signed with
# --sign). Then a second commit opens "## Unreleased" again, so that every commit after the release
# builds as a snapshot after it (see cmake/ProjectVersion.cmake). Nothing is pushed.
#
#   scripts/release.sh [--sign] VERSION        VERSION: X.Y.Z, above the latest release
#
# The Debian entry is signed by DEBFULLNAME <DEBEMAIL> when both are set, else by the Maintainer of
# debian/control. The date is today's in UTC; SOURCE_DATE_EPOCH, when set, stands for now.
# Exit status: 0 when released, 1 when something is not ready (nothing is changed then), 2 for
# usage errors.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "Usage: scripts/release.sh [--sign] X.Y.Z" >&2; exit 2; }
sign=()
if [[ ${1:-} == --sign ]]; then sign=(-s); shift; fi
[[ $# -eq 1 && $1 =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || usage
version=$1
fail() { echo "release.sh: $*" >&2; exit 1; }

latest=$(sed -n 's/^project(KZMResize VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[[ -n $latest ]] || fail "no project(KZMResize VERSION ...) line in CMakeLists.txt"
dpkg --compare-versions "$version" gt "$latest" || fail "$version is not above the latest release $latest"
[[ -z $(git status --porcelain --untracked-files=no) ]] || fail "the work tree has changes that are not committed"
! git rev-parse -q --verify "refs/tags/v$version" > /dev/null || fail "the tag v$version exists already"
[[ $(grep -m1 '^## ' CHANGELOG.md) == "## Unreleased" ]] || fail "CHANGELOG.md's newest heading is not \"## Unreleased\""
# The entries of the release: the lines between "## Unreleased" and the next heading.
entries=$(awk '/^## / { n++; next } n == 1' CHANGELOG.md | sed '/./,$!d')
[[ -n $entries ]] || fail "CHANGELOG.md says nothing under \"## Unreleased\""

now=${SOURCE_DATE_EPOCH:-$(date +%s)}
date=$(date -u -d "@$now" +%Y-%m-%d)
debian_date=$(date -u -d "@$now" -R)
if [[ -n ${DEBFULLNAME:-} && -n ${DEBEMAIL:-} ]]; then
  signer="$DEBFULLNAME <$DEBEMAIL>"
else
  signer=$(sed -n 's/^Maintainer: *//p' debian/control)
fi

# project(): the one place the version is written.
sed -i "s/^project(KZMResize VERSION $latest /project(KZMResize VERSION $version /" CMakeLists.txt

# CHANGELOG.md: the Unreleased heading becomes the release's.
sed -i "0,/^## Unreleased\$/s//## $version ($date)/" CHANGELOG.md

# AppStream: the release first among the releases, its description the change log's entries as a
# list (one item per "- " entry, its continued lines joined, code marks dropped) after a sentence,
# as software centres want a description to begin.
metainfo=resources/desktop/org.example.kelzamor.kzmresize.metainfo.xml
items=$(awk '
  /^- / { if (item != "") print item; item = substr($0, 3); next }
  /^  +[^ ]/ { sub(/^ +/, ""); item = item " " $0; next }
  END { if (item != "") print item }' <<< "$entries" |
  sed -e 's/`//g' -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's|.*|          <li>&</li>|')
release=$(printf '    <release version="%s" date="%s">\n      <description>\n        <p>Changes since %s:</p>\n        <ul>\n%s\n        </ul>\n      </description>\n    </release>' \
          "$version" "$date" "$latest" "$items")
release="$release" awk '!done && /^ *<release / { print ENVIRON["release"]; done = 1 } { print }' "$metainfo" > "$metainfo.new"
mv "$metainfo.new" "$metainfo"

# debian/changelog: the package of the release, revision 1.
{
  printf 'kzmresize (%s-1) unstable; urgency=medium\n\n  * New upstream release.\n\n -- %s  %s\n\n' "$version" "$signer" "$debian_date"
  cat debian/changelog
} > debian/changelog.new
mv debian/changelog.new debian/changelog

git add CMakeLists.txt CHANGELOG.md "$metainfo" debian/changelog
git commit -q -m "Release $version"
git tag -a "${sign[@]}" -m "KZMResize $version" "v$version"

# The next commit is no longer the release.
sed -i "0,/^## $version (/s//## Unreleased\n\n&/" CHANGELOG.md
git add CHANGELOG.md
git commit -q -m "Change log open for the changes after $version"

echo "Released $version: commit $(git rev-parse --short "v$version^{commit}"), tag v$version."
echo "Next: git push origin HEAD v$version; scripts/orig-tarball.sh v$version (see docs/packaging.md)."
