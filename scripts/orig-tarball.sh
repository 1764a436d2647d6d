#!/usr/bin/env bash
# Makes the upstream tarball of a commit for its Debian source package:
# OUTDIR/kzmresize_VERSION.orig.tar.gz, VERSION being what a build of that commit calls itself
# (the release for a release's tag, a snapshot version for any other commit; see
# cmake/ProjectVersion.cmake). It is `git archive` of the commit (without debian/, with the commit
# filled in .git-archival.txt) compressed with gzip -n -9, as uscan makes it from a tag
# (debian/watch), so one commit always gives the same bytes.
#
#   scripts/orig-tarball.sh [COMMIT [OUTDIR]]      (default: HEAD, the folder above the repository)
#
# Prints the tarball's path. A tarball of that name with other bytes is never replaced: an archive
# refuses a second, different upstream tarball of one version.
# Exit status: 0 when the tarball is there, 1 when it cannot be made or differs from the one there.
set -euo pipefail
outdir=$(cd "${2:-$(dirname "$0")/../..}" && pwd)
cd "$(dirname "$0")/.."
commit=$(git rev-parse --verify "${1:-HEAD}^{commit}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The version, as a build of the archive will see it.
git archive --format=tar "$commit" | tar -C "$work" -xf -
read -r version _ < <(cmake -D SOURCE_DIR="$work" -P "$work/cmake/ProjectVersion.cmake")
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+(\+git[0-9]{8}\.[0-9a-f]{7})?$ ]] || { echo "orig-tarball.sh: unexpected version '$version'" >&2; exit 1; }

tarball=$outdir/kzmresize_$version.orig.tar.gz
git archive --format=tar --prefix="kzmresize-$version/" "$commit" | gzip -n -9 > "$work/tarball"
if [[ -e $tarball ]] && ! cmp -s "$work/tarball" "$tarball"; then
  echo "orig-tarball.sh: $tarball exists with other bytes; left as it is" >&2
  exit 1
fi
mv "$work/tarball" "$tarball"
echo "$tarball"
