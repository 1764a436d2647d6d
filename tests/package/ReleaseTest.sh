#!/usr/bin/env bash
# The release tooling, in a throw-away clone of the repository: scripts/release.sh makes the
# release commit and tag and reopens the change log; the version CMake gives a release's tag, the
# commit after it, an archive of a commit and a copy of nothing; scripts/orig-tarball.sh gives one
# commit the same bytes every time, the bytes uscan makes from debian/watch; and
# scripts/snapshot-changelog.sh gives a snapshot's package its version, once.
# Exits with 77 (skipped) where the source is not a git work tree.
#   ReleaseTest.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
[[ -e $source_dir/.git ]] && command -v git > /dev/null || { echo "not a git work tree: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
version_of() { cmake -D SOURCE_DIR="$1" -P "$source_dir/cmake/ProjectVersion.cmake"; }

# The clone holds the committed state; what is not committed yet is brought over, so that the test
# checks the scripts as they stand.
git clone -q "$source_dir" "$work/clone"
clone=$work/clone
cd "$clone"
git config user.name "Release Tester"
git config user.email "release@example.invalid"
git -C "$source_dir" diff --binary HEAD | git apply --allow-empty
git -C "$source_dir" ls-files -z --others --exclude-standard | tar -C "$source_dir" --null -T - -cf - | tar -xf -
git add -A
git commit -q --allow-empty -m "Work in progress"

latest=$(sed -n 's/^project(KZMResize VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
next=$(awk -F. '{ print $1 "." $2 "." $3 + 1 }' <<< "$latest")
read -r before _ _ < <(version_of "$clone")
[[ $before == "$latest+git"* ]] || fail "the commit before the release is $before, not a snapshot after $latest"

# Refusals change nothing.
head=$(git rev-parse HEAD)
for bad in "$latest" "1.2" "x.y.z"; do
  status=0
  scripts/release.sh "$bad" > /dev/null 2>&1 || status=$?
  [[ $status -ne 0 ]] || fail "release.sh $bad was accepted"
done
echo "changed" >> README.md
status=0
scripts/release.sh "$next" > /dev/null 2>&1 || status=$?
[[ $status -eq 1 ]] || fail "release.sh ran over changes not committed (status $status)"
git checkout -q README.md
[[ $(git rev-parse HEAD) == "$head" && -z $(git status --porcelain) && -z $(git tag -l "v$next") ]] ||
  fail "a refused release changed the repository"

# The release.
# Now, as the release's moment (a release dated in the future is invalid AppStream).
now=$(date +%s)
SOURCE_DATE_EPOCH=$now scripts/release.sh "$next"
date=$(date -u -d "@$now" +%Y-%m-%d)
[[ $(git describe --exact-match HEAD~1) == "v$next" ]] || fail "the tag v$next is not on the release commit"
[[ $(git cat-file -t "v$next") == tag ]] || fail "v$next is not an annotated tag"
[[ $(git log -1 --format=%s "v$next") == "Release $next" ]] || fail "the release commit's message"
grep -q "^project(KZMResize VERSION $next " CMakeLists.txt || fail "project() does not say $next"
[[ $(grep -m2 '^## ' CHANGELOG.md | tr '\n' '|') == "## Unreleased|## $next ($date)|" ]] || fail "CHANGELOG.md's headings"
[[ $(dpkg-parsechangelog -S Version) == "$next-1" && $(dpkg-parsechangelog -S Distribution) == unstable ]] ||
  fail "debian/changelog's newest entry"
[[ $(dpkg-parsechangelog -S Date) == "$(date -u -R -d "@$now")" ]] || fail "debian/changelog's date"
metainfo=resources/desktop/org.example.kelzamor.kzmresize.metainfo.xml
grep -m1 '<release ' "$metainfo" | grep -q "<release version=\"$next\" date=\"$date\">" || fail "the metainfo's newest release"
appstreamcli validate --strict --no-net "$metainfo" > /dev/null || fail "the metainfo is not valid"
if command -v appstream-util > /dev/null; then appstream-util validate --nonet "$metainfo" > /dev/null || fail "appstream-util"; fi

# The versions: the tag is the release, the commit after it a snapshot after it.
git checkout -q "v$next"
[[ $(version_of "$clone") == "$next $date -" ]] || fail "the release's tag builds as $(version_of "$clone")"
git checkout -q -
read -r after _ commit < <(version_of "$clone")
[[ $after == "$next+git$(TZ=UTC0 git log -1 --format=%cd --date=format-local:%Y%m%d).$(git rev-parse --short=7 HEAD)" ]] ||
  fail "the commit after the release builds as $after"
[[ $commit == "$(git rev-parse HEAD)" ]] || fail "the snapshot's commit"

# orig-tarball.sh: one commit, one set of bytes, uscan's own; an archive knows its commit.
mkdir "$work/out" "$work/again"
tarball=$(scripts/orig-tarball.sh "v$next" "$work/out")
[[ $tarball == "$work/out/kzmresize_$next.orig.tar.gz" ]] || fail "the release's tarball is $tarball"
scripts/orig-tarball.sh "v$next" "$work/again" > /dev/null
cmp "$tarball" "$work/again/kzmresize_$next.orig.tar.gz" || fail "two tarballs of one commit differ"
scripts/orig-tarball.sh "v$next" "$work/out" > /dev/null || fail "making the same tarball again was refused"
echo "other bytes" > "$work/again/kzmresize_$next.orig.tar.gz"
! scripts/orig-tarball.sh "v$next" "$work/again" > /dev/null 2>&1 || fail "a different tarball of that name was replaced"
[[ $(cat "$work/again/kzmresize_$next.orig.tar.gz") == "other bytes" ]] || fail "the tarball there was changed"
tar -tzf "$tarball" | grep -q "^kzmresize-$next/debian/" && fail "the upstream tarball holds debian/"
mkdir "$work/unpacked"
tar -C "$work/unpacked" -xzf "$tarball"
[[ $(version_of "$work/unpacked/kzmresize-$next") == "$next $date -" ]] || fail "the release's tarball builds as $(version_of "$work/unpacked/kzmresize-$next")"
snapshot=$(scripts/orig-tarball.sh HEAD "$work/out")
[[ $snapshot == "$work/out/kzmresize_$after.orig.tar.gz" ]] || fail "the snapshot's tarball is $snapshot"
tar -C "$work/unpacked" -xzf "$snapshot"
[[ $(version_of "$work/unpacked/kzmresize-$after") == "$after "*" $commit" ]] || fail "the snapshot's tarball does not know its commit"
# A copy that is neither a clone nor an archive does not pretend to know.
cp -r "$work/unpacked/kzmresize-$after" "$work/copy"
sed -i 's/^commit .*/commit $Format:%H$/' "$work/copy/.git-archival.txt"
[[ $(version_of "$work/copy") == "$next+unknown "* ]] || fail "a copy of an unknown commit builds as $(version_of "$work/copy")"

if command -v uscan > /dev/null; then
  mkdir -p "$work/watch/debian" "$work/uscan"
  cp debian/changelog debian/control "$work/watch/debian/"
  sed "s|^https://.*\.git |$clone |" debian/watch > "$work/watch/debian/watch"
  grep -q "^$clone " "$work/watch/debian/watch" || fail "debian/watch names no repository line to point at the clone"
  (cd "$work/watch" && uscan --download-current-version --destdir "$work/uscan" --no-symlink > "$work/uscan.log" 2>&1) ||
    { cat "$work/uscan.log"; fail "uscan"; }
  cmp "$tarball" "$work/uscan/kzmresize-$next.tar.gz" || fail "uscan's tarball of v$next differs from orig-tarball.sh's"
fi

# snapshot-changelog.sh: the snapshot's entry, dated by its commit, once; a release's tree untouched.
scripts/snapshot-changelog.sh > /dev/null
[[ $(dpkg-parsechangelog -S Version) == "$after-1" ]] || fail "the snapshot's debian/changelog entry"
[[ $(dpkg-parsechangelog -S Date) == "$(date -u -R -d "@$(git log -1 --format=%ct)")" ]] || fail "the snapshot's date"
cp debian/changelog "$work/changelog"
scripts/snapshot-changelog.sh > /dev/null
cmp -s debian/changelog "$work/changelog" || fail "a second run added another entry"
git checkout -q debian/changelog
git checkout -q "v$next"
scripts/snapshot-changelog.sh > /dev/null
git diff --quiet || fail "the release's debian/changelog was given a snapshot entry"
git checkout -q -
echo "released $next in a clone: tag, versions, tarballs (uscan's too) and change logs as they should be"
