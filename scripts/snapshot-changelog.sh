#!/usr/bin/env bash
# Gives a source tree's debian/changelog an entry for the snapshot the tree is, so that its package
# carries the programs' own version (1.0.0+git20261216.e11a732-1) instead of the latest release's:
# "Snapshot of commit HASH", dated by the commit and signed by the Maintainer of debian/control, so
# that a snapshot's package is reproducible. A release's tree, whose newest entry is its own, is
# left as it is.
#
#   scripts/snapshot-changelog.sh [TREE]      (default: this repository's tree)
#
# The tree's version is read as its build will read it (cmake/ProjectVersion.cmake): from git, or
# from .git-archival.txt in a tree made by git archive.
# Exit status: 0 when the newest entry is the tree's version, 1 when the version is unknown.
set -euo pipefail
tree=$(cd "${1:-$(dirname "$0")/..}" && pwd)
read -r version _ commit < <(cmake -D SOURCE_DIR="$tree" -P "$tree/cmake/ProjectVersion.cmake")
changelog=$tree/debian/changelog
newest=$(dpkg-parsechangelog -l "$changelog" -S Version)
[[ ${newest%-*} == "$version" ]] && exit 0
[[ $commit != - ]] || { echo "snapshot-changelog.sh: $tree is a copy of an unknown commit ($version)" >&2; exit 1; }

# The commit's time: from git, or from the archive's note of it.
if [[ -e $tree/.git ]]; then
  seconds=$(git -C "$tree" log -1 --format=%ct "$commit")
else
  seconds=$(sed -n 's/^time //p' "$tree/.git-archival.txt")
fi
maintainer=$(sed -n 's/^Maintainer: *//p' "$tree/debian/control")
{
  printf 'kzmresize (%s-1) unstable; urgency=medium\n\n' "$version"
  printf '  * Snapshot after the release %s: the commit\n    %s.\n\n' "${newest%-*}" "$commit"
  printf ' -- %s  %s\n\n' "$maintainer" "$(date -u -d "@$seconds" -R)"
  cat "$changelog"
} > "$changelog.new"
mv "$changelog.new" "$changelog"
echo "debian/changelog: $version-1"
