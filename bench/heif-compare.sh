#!/usr/bin/env bash
# HEIC and AVIF photographs: kzmresize-batch against vipsthumbnail alone and against heif-convert
# followed by vipsthumbnail (what a user without this program would do), on the same generated
# files, in paired, interleaved rounds: every round runs each contender once on each file, so a
# busy machine slows them alike. Prints the median wall and processor times, the median of the
# per-round ratios, and the peak memory (GNU time), with the load at the start and the end.
#
#   bench/heif-compare.sh [ROUNDS]        (default 7)
#
# The files (made once, kept in build/bench-heif/): HEVC 12 MP (4032 x 3024, one picture), HEVC
# 48 MP (8064 x 6048, one picture), HEVC 12 MP as a grid of 512-pixel tiles (as phones store
# them), AVIF 12 MP, all from the generated photographs of kzm-make-photo, encoded by libheif
# (kzm-make-heif, fast encoder settings). Needs libheif-examples and libvips-tools (installed when
# missing) and the release build.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-7}
scripts/install-packages.sh libheif-examples libvips-tools time >/dev/null
cmake --preset release >/dev/null
cmake --build --preset release -j2 --target kzmresize-batch kzm-make-photo kzm-make-heif >/dev/null

dir=build/bench-heif
mkdir -p "$dir"
make_file() {  # name width height [kzm-make-heif options...]
  local name=$1 width=$2 height=$3
  shift 3
  [[ -s "$dir/$name" ]] && return
  [[ -s "$dir/src-${width}x${height}.jpg" ]] || build/kzm-make-photo "$width" "$height" "$dir/src-${width}x${height}.jpg" 92 420 1
  build/kzm-make-heif encode "$dir/src-${width}x${height}.jpg" "$dir/$name.tmp" "$@"
  mv "$dir/$name.tmp" "$dir/$name"
}
make_file hevc-12mp.heic 4032 3024 --fast
make_file hevc-48mp.heic 8064 6048 --fast
make_file grid-12mp.heic 4032 3024 --fast --grid 512
make_file avif-12mp.avif 4032 3024 --fast --avif
files=(hevc-12mp.heic hevc-48mp.heic grid-12mp.heic avif-12mp.avif)
contenders=(kzmresize vipsthumbnail heif-convert+vipsthumbnail)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() {  # contender file -> "wall user+sys peak_kb"
  local contender=$1 file=$2 out
  cp "$dir/$file" "$work/$file"
  case $contender in
    kzmresize) /usr/bin/time -f "%e %U %S %M" -o "$work/t" build/kzmresize-batch "$work/$file" >/dev/null ;;
    vipsthumbnail) /usr/bin/time -f "%e %U %S %M" -o "$work/t" vipsthumbnail --size x400 "$work/$file" -o "$work/v.jpg" ;;
    heif-convert+vipsthumbnail)
      /usr/bin/time -f "%e %U %S %M" -o "$work/t1" heif-convert "$work/$file" "$work/c.jpg" >/dev/null
      /usr/bin/time -f "%e %U %S %M" -o "$work/t2" vipsthumbnail --size x400 "$work/c.jpg" -o "$work/v.jpg"
      paste -d' ' "$work/t1" "$work/t2" | awk '{printf "%.2f %.2f %.2f %d\n", $1+$5, $2+$6, $3+$7, ($4>$8?$4:$8)}' >"$work/t" ;;
  esac
  rm -f "$work/$file" "$work"/*_kzm.jpg "$work/v.jpg" "$work/c.jpg"
  awk '{printf "%s %.2f %d\n", $1, $2+$3, $4}' "$work/t"
}

echo "load at start: $(cut -d' ' -f1-3 /proc/loadavg); $rounds rounds; $(nproc) processors"
results=$work/results
: >"$results"
for ((round = 1; round <= rounds; round++)); do
  for file in "${files[@]}"; do
    # The contenders' order turns round by round.
    for ((i = 0; i < ${#contenders[@]}; i++)); do
      contender=${contenders[$(((i + round) % ${#contenders[@]}))]}
      echo "$round $file $contender $(run "$contender" "$file")" >>"$results"
    done
  done
done
echo "load at end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
python3 - "$results" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
files = list(dict.fromkeys(r[1] for r in rows))
contenders = list(dict.fromkeys(r[2] for r in rows))
def pick(file, who, column):
    return [float(r[column]) for r in rows if r[1] == file and r[2] == who]
print("| file | contender | wall (median) | processor (median) | peak memory | kzmresize faster by (median per-round wall ratio) |")
print("|---|---|---|---|---|---|")
for file in files:
    ours = {int(r[0]): float(r[3]) for r in rows if r[1] == file and r[2] == "kzmresize"}
    for who in contenders:
        wall = statistics.median(pick(file, who, 3))
        cpu = statistics.median(pick(file, who, 4))
        peak = max(pick(file, who, 5)) / 1024
        ratio = ""
        if who != "kzmresize":
            theirs = {int(r[0]): float(r[3]) for r in rows if r[1] == file and r[2] == who}
            ratio = "%.2f x" % statistics.median(theirs[k] / ours[k] for k in ours if ours[k] > 0)
        print(f"| {file} | {who} | {wall:.2f} s | {cpu:.2f} s | {peak:.0f} MiB | {ratio} |")
PY
