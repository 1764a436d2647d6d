#!/usr/bin/env bash
# Prints the sha256 of every copy kzmresize-batch writes for the shared photographs and the
# generated ones, one "digest  name" line each, sorted by name. Speed work must never change a
# single output byte: save this list before a change and compare it after.
# bench/expected-outputs.txt is the list the first, sequential tool gave (libjpeg-turbo 2.1.5); the
# lines of the chroma-layout photographs (layout-*) were added later, made by the tool of commit
# e11a732, before its photographs took the present road:
#   diff <(bench/check-outputs.sh build -j 2) bench/expected-outputs.txt
#
#   bench/check-outputs.sh [BUILD_DIR] [BATCH OPTIONS...]     e.g.  bench/check-outputs.sh build -j 2
#
# The generated photographs are kept in $KZM_BENCH_CACHE (default /tmp/kzm-bench-photos).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift || true
photos_cache=${KZM_BENCH_CACHE:-/tmp/kzm-bench-photos}
shared="$root/../shared/photos"

work=$(mktemp -d /tmp/kzm-check-XXXXXX)
trap 'rm -rf "$work"' EXIT
"$here/make-photos.sh" "$build" "$photos_cache" all > "$work/generated.txt"
while read -r photo; do cp "$photo" "$work/"; done < "$work/generated.txt"
if [[ -d "$shared" ]]; then cp "$shared"/*.jpg "$work/"; fi
chmod u+w "$work"/*.jpg

cd "$work"
"$build/kzmresize-batch" "$@" ./*.jpg > "$work/report.txt" || true
sed "s|$work/||g" "$work/report.txt" | sed 's/^/# /'
sha256sum ./*_kzm.jpg | sed 's| \./| |' | sort -k2
