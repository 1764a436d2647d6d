#!/usr/bin/env bash
# The speed and memory comparison: kzmresize-batch against what a user would reach for instead,
# on the same photographs, in one run.
#
#   bench/compare.sh [--rounds N] [--batch-rounds N] [--out FILE] [--build DIR] [--quick]
#
# Installs what it needs (the project's packages, then the peers: bench/setup-peers.sh), builds
# the release targets it runs into DIR (default build/), then measures:
#   1. one photograph end to end: kzmresize-batch against djpeg -outfile /dev/null, vipsthumbnail
#      --size x400, convert -resize x400 -quality 100 and gm convert -resize x400 -quality 100, in
#      paired, interleaved rounds (every round runs each contender once, starting with a different
#      one); medians, and medians of the per-round ratios; the rows go from the smallest
#      photograph to the largest, and a summary gives the worst kzm ÷ djpeg ratio of 1-3 MP
#      photographs (goal: at most 1.0) and of 3 MP and more (goal: at most 0.9), and the median and
#      worst ratio of each chroma layout (4:2:2, 4:2:0, 4:4:4 with restarts, 4:4:0) from 3 MP;
#   2. peak memory of each (GNU time's maximum resident set size) against the bound
#      width x height x 3 + file size + 24 MB;
#   3. a batch of 20 photographs with -j 1 and -j 2, paired the same way; and 40 copies of a
#      1 MP, a 3 MP and a 12 MP photograph, each in one -j 1 process, paired with one djpeg
#      process on the same photograph: the time per photograph in a batch against djpeg's
#      (goal: at most 0.8);
#   3b. the formats other than JPEG and HEIF (bench/make-format-photos.sh: scanner TIFFs, PNG, WebP,
#      JPEG XL) against vipsthumbnail --size x400, paired the same way, with peak memory;
#   4. in-process figures from the micro-benchmarks: decoding into a picture, row by row (nothing
#      kept) and together with resampling as the job does it (the library's conversion or ours of
#      only the rows the resampler reads, whichever costs less), the whole-picture resampler and the job's row-stream resampler
#      (each with its fresh 400-pixel destination), the row-stream resampler as a share of the
#      job's decoding time, encoding, the whole job.
# Photographs: ../shared/photos/*.jpg when present, and those of bench/make-photos.sh (generated
# 1-3 MP, 12 MP and 24 MP ones, and the shared ones reduced to 1-3 MP as when sent by a phone).
# The table is printed and written to FILE (default bench/last-run.md).
# --quick: fewer rounds and shorter micro-benchmarks, for trying the script itself.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
rounds=11
batch_rounds=5
micro_options=(--benchmark_repetitions=5)
out="$here/last-run.md"
build="$root/build"
while [[ $# -gt 0 ]]; do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --batch-rounds) batch_rounds=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --quick) rounds=3; batch_rounds=1; micro_options=(--benchmark_repetitions=2 --benchmark_min_time=0.05); shift ;;
    *) echo "usage: bench/compare.sh [--rounds N] [--batch-rounds N] [--out FILE] [--build DIR] [--quick]" >&2; exit 2 ;;
  esac
done

# --- set-up -------------------------------------------------------------------------------------
"$root/scripts/install-deps.sh"
"$here/setup-peers.sh"
(cd "$root" && cmake --preset release -B "$build" > /dev/null)
cmake --build "$build" -j "$(nproc)" --target kzmresize-batch kzm-make-photo kzm-bench-run kzm-bench > /dev/null
build=$(cd "$build" && pwd)
kzm="$build/kzmresize-batch"
runner="$build/kzm-bench-run"
# The real ImageMagick program, not whatever else may be called convert earlier on the PATH.
im_convert=$(command -v convert-im6.q16 || echo /usr/bin/convert)

work=$(mktemp -d /tmp/kzm-compare-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/photos" "$work/peers" "$work/batch"
photos=()
shared="$root/../shared/photos"
if compgen -G "$shared/*.jpg" > /dev/null; then
  for photo in "$shared"/*.jpg; do cp "$photo" "$work/photos/"; photos+=("$work/photos/$(basename "$photo")"); done
fi
while read -r photo; do
  cp "$photo" "$work/photos/"
  photos+=("$work/photos/$(basename "$photo")")
done < <("$here/make-photos.sh" "$build" "${KZM_BENCH_CACHE:-/tmp/kzm-bench-photos}")
chmod u+w "$work/photos"/*.jpg

declare -A width height pixels
for photo in "${photos[@]}"; do
  width[$photo]=$(vipsheader -f width "$photo")
  height[$photo]=$(vipsheader -f height "$photo")
  pixels[$photo]=$(( width[$photo] * height[$photo] ))
done
# The batch of 20 keeps to the full-size photographs (the shared ones and the generated ones of
# 8 MP and more; not the reduced ones nor the chroma layouts' 4-6 MP ones), so its figures stay
# comparable from run to run.
full_size=()
for photo in "${photos[@]}"; do
  [[ "$photo" == "$work/photos/reduced-"* || "$photo" == "$work/photos/layout-"* || ( "$photo" == "$work/photos/gen-"* && ${pixels[$photo]} -lt 8000000 ) ]] ||
    full_size+=("$photo")
done
# Every other table reads from the smallest photograph to the largest.
mapfile -t photos < <(for photo in "${photos[@]}"; do printf '%s\t%s\n' "${pixels[$photo]}" "$photo"; done |
  sort -s -n -k1,1 | cut -f2)

table=$(mktemp /tmp/kzm-compare-table-XXXXXX)
say() { printf '%s\n' "$*" | tee -a "$table"; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
mib() { awk -v kb="$1" 'BEGIN { printf "%.0f", kb / 1024 }'; }
megapixels() { awk -v p="${pixels[$1]}" 'BEGIN { printf "%.1f", p / 1e6 }'; }
size_of() { echo "${width[$1]}×${height[$1]}, $(megapixels "$1") MP"; }
# "met" when a ratio (as printed) is at most the goal.
verdict() { awk -v r="$1" -v g="$2" 'BEGIN { print (r != "" && r + 0 <= g + 0) ? "met" : "**not met**" }'; }

say "# kzmresize-batch against its peers"
say ""
say "Run $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) processors ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')), $(free -g | awk '/^Mem:/ {print $2}') GiB;"
say "libjpeg-turbo $(dpkg-query -W -f='${Version}' libjpeg62-turbo 2>/dev/null || echo '?'), transparent huge pages: $(cat /sys/kernel/mm/transparent_hugepage/enabled 2>/dev/null || echo '?');"
say "load average at the start: $(load). $rounds paired rounds per photograph (after 2 warm-up rounds), $batch_rounds for the batch."
say ""

# --- 1 and 2: one photograph ----------------------------------------------------------------------
say "## One photograph, end to end (median wall time in seconds; ratios are medians of per-round ratios)"
say ""
say "| photo | size | kzmresize-batch | djpeg to /dev/null | kzm ÷ djpeg | vipsthumbnail | vips ÷ kzm | convert | convert ÷ kzm | gm convert | gm ÷ kzm |"
say "|---|---|---|---|---|---|---|---|---|---|---|"
memory_rows=()
declare -A djpeg_ratio
for photo in "${photos[@]}"; do
  name=$(basename "$photo")
  stem=${name%%.*}
  result=$("$runner" "$rounds" 2 \
    kzm "$kzm $photo" \
    djpeg "djpeg -outfile /dev/null $photo" \
    vips "vipsthumbnail --size x400 $photo -o $work/peers/${stem}_vips.jpg[Q=100]" \
    convert "$im_convert $photo -resize x400 -quality 100 $work/peers/${stem}_im.jpg" \
    gm "gm convert $photo -resize x400 -quality 100 $work/peers/${stem}_gm.jpg")
  field() { awk -F'\t' -v n="$1" -v c="$2" '$1 == n { print $c }' <<< "$result"; }
  failures=$(awk -F'\t' '{ s += $7 } END { print s }' <<< "$result")
  kzm_s=$(field kzm 2)
  ratio_djpeg=$(awk -v r="$(field djpeg 5)" 'BEGIN { printf "%.2f", 1 / r }')
  djpeg_ratio[$photo]=$ratio_djpeg
  say "| $name | $(size_of "$photo") | $kzm_s | $(field djpeg 2) | **$ratio_djpeg** | $(field vips 2) | **$(field vips 5)** | $(field convert 2) | **$(field convert 5)** | $(field gm 2) | **$(field gm 5)** |"
  [[ "$failures" == 0 ]] || say "|   |   | ($failures runs failed and were left out) | | | | | | | | |"

  # Peak memory: one more run of each under GNU time.
  peak() { /usr/bin/time -v "$@" 2>&1 > /dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'; }
  bytes=$(stat -c %s "$photo")
  bound_kb=$(( (pixels[$photo] * 3 + bytes + 24 * 1048576) / 1024 ))
  kzm_kb=$(peak "$kzm" "$photo")
  verdict=$([[ $kzm_kb -le $bound_kb ]] && echo "within" || echo "**over**")
  memory_rows+=("| $name | ${width[$photo]}×${height[$photo]} | $(mib "$kzm_kb") | $(mib "$bound_kb") ($verdict) | $(mib "$(peak djpeg -outfile /dev/null "$photo")") | $(mib "$(peak vipsthumbnail --size x400 "$photo" -o "$work/peers/${stem}_vips.jpg[Q=100]")") | $(mib "$(peak "$im_convert" "$photo" -resize x400 -quality 100 "$work/peers/${stem}_im.jpg")") | $(mib "$(peak gm convert "$photo" -resize x400 -quality 100 "$work/peers/${stem}_gm.jpg")") |")
done
say ""
say "### Ours ÷ djpeg by size (the worst ratio of each band, against the goal)"
say ""
say "| photographs | how many | worst kzm ÷ djpeg | on | goal | |"
say "|---|---|---|---|---|---|"
band_row() {  # label lowest_pixels highest_pixels goal
  local photo worst="" on="" count=0
  for photo in "${photos[@]}"; do
    (( pixels[$photo] >= $2 && pixels[$photo] < $3 )) || continue
    count=$(( count + 1 ))
    if [[ -z "$worst" ]] || awk -v a="${djpeg_ratio[$photo]}" -v b="$worst" 'BEGIN { exit !(a + 0 > b + 0) }'; then
      worst=${djpeg_ratio[$photo]}
      on=$(basename "$photo")
    fi
  done
  if (( count == 0 )); then
    say "| $1 | 0 | — | — | ≤ $4 × | |"
  else
    say "| $1 | $count | **$worst** | $on | ≤ $4 × | $(verdict "$worst" "$4") |"
  fi
}
band_row "1–3 MP" 1000000 3000000 1.0
band_row "3 MP and more" 3000000 999999999999 0.9
say ""
say "### Ours ÷ djpeg by chroma layout (photographs of 3 MP and more)"
say ""
say "| layout | how many | median kzm ÷ djpeg | worst | on |"
say "|---|---|---|---|---|"
# The chroma layout of a JPEG file from its frame header (luma's sampling factors; chroma is 1x1 in
# every layout here), and whether it has restart markers.
layout_of() {
  djpeg -verbose -outfile /dev/null "$1" 2>&1 | awk '
    /Component 1: [0-9]hx[0-9]v/ && !seen { split($3, f, "hx"); h = f[1]; v = substr(f[2], 1, 1); seen = 1 }
    /components=1/ { gray = 1 }
    /Define Restart Interval/ { restarts = " with restarts" }
    END {
      if (gray) layout = "gray"
      else if (h == 2 && v == 1) layout = "4:2:2"
      else if (h == 2 && v == 2) layout = "4:2:0"
      else if (h == 1 && v == 1) layout = "4:4:4"
      else if (h == 1 && v == 2) layout = "4:4:0"
      else layout = h "x" v
      print layout restarts
    }'
}
declare -A layout
for photo in "${photos[@]}"; do layout[$photo]=$(layout_of "$photo"); done
while read -r name; do
  ratios=() worst="" on=""
  for photo in "${photos[@]}"; do
    [[ "${layout[$photo]}" == "$name" ]] && (( pixels[$photo] >= 3000000 )) || continue
    ratios+=("${djpeg_ratio[$photo]}")
    if [[ -z "$worst" ]] || awk -v a="${djpeg_ratio[$photo]}" -v b="$worst" 'BEGIN { exit !(a + 0 > b + 0) }'; then
      worst=${djpeg_ratio[$photo]}
      on=$(basename "$photo")
    fi
  done
  (( ${#ratios[@]} > 0 )) || continue
  median=$(printf '%s\n' "${ratios[@]}" | sort -n | awk '{ a[NR] = $1 } END { printf "%.2f", NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }')
  say "| $name | ${#ratios[@]} | **$median** | $worst | $on |"
done < <(printf '%s\n' "${layout[@]}" | sort -u)
say ""
say "CPU time (user + system, median) shows how many processors a tool kept busy: convert and"
say "vipsthumbnail use several threads for one photograph, kzmresize-batch and djpeg one."
say ""
say "## Peak memory for one photograph (MiB, GNU time's maximum resident set size)"
say ""
say "| photo | size | kzmresize-batch | bound w×h×3 + file + 24 MB | djpeg | vipsthumbnail | convert | gm convert |"
say "|---|---|---|---|---|---|---|---|"
for row in "${memory_rows[@]}"; do say "$row"; done
say ""

# --- 3: a batch of 20 -----------------------------------------------------------------------------
say "## A batch of 20 photographs (median wall time in seconds)"
say ""
batch_files=""
for i in $(seq 1 20); do
  source=${full_size[$(( (i - 1) % ${#full_size[@]} ))]}
  copy="$work/batch/batch-$(printf '%02d' "$i").jpg"
  cp "$source" "$copy"
  batch_files+=" $copy"
done
batch=$("$runner" "$batch_rounds" 1 j1 "$kzm -j 1$batch_files" j2 "$kzm -j 2$batch_files")
bfield() { awk -F'\t' -v n="$1" -v c="$2" '$1 == n { print $c }' <<< "$batch"; }
speedup=$(awk -v r="$(bfield j2 5)" 'BEGIN { printf "%.2f", 1 / r }')
say "| -j 1 | -j 2 | -j 1 ÷ -j 2 (speed-up) | CPU time -j 1 | CPU time -j 2 |"
say "|---|---|---|---|---|"
say "| $(bfield j1 2) | $(bfield j2 2) | **$speedup** | $(bfield j1 8) | $(bfield j2 8) |"
say ""
say "The batch cycles through the shared photographs and the generated ones of 8 MP and more (copies"
say "named batch-01.jpg to batch-20.jpg)."
say ""

say "## 40 copies of one photograph in one -j 1 process, against one djpeg process"
say ""
say "| photo | size | batch: wall time per photograph | CPU time per photograph | djpeg to /dev/null | djpeg CPU time | per photograph ÷ djpeg | goal ≤ 0.8 × |"
say "|---|---|---|---|---|---|---|---|"
# The first of the named photographs that is in the set.
first_of() {
  local name photo
  for name in "$@"; do
    for photo in "${photos[@]}"; do [[ "$(basename "$photo")" == "$name" ]] && { echo "$photo"; return; }; done
  done
}
for photo in "$(first_of gen-1280x960-420.jpg)" "$(first_of reduced-2144x1424.jpg gen-2048x1536-420.jpg)" \
             "$(first_of camera-4288x2848.jpg gen-4000x3000-12mp.jpg)"; do
  [[ -n "$photo" ]] || continue
  name=$(basename "$photo")
  mkdir -p "$work/batch40/${name%%.*}"
  copies=""
  for i in $(seq 1 40); do
    copy="$work/batch40/${name%%.*}/copy-$(printf '%02d' "$i").jpg"
    cp "$photo" "$copy"
    copies+=" $copy"
  done
  # djpeg first, so the runner's per-round ratio is the batch's time over djpeg's.
  result=$("$runner" "$batch_rounds" 1 djpeg "djpeg -outfile /dev/null $photo" batch "$kzm -j 1$copies")
  cfield() { awk -F'\t' -v n="$1" -v c="$2" '$1 == n { print $c }' <<< "$result"; }
  per_photo() { awk -v s="$1" 'BEGIN { printf "%.4f", s / 40 }'; }
  ratio=$(awk -v r="$(cfield batch 5)" 'BEGIN { printf "%.2f", r / 40 }')
  failures=$(awk -F'\t' '{ s += $7 } END { print s }' <<< "$result")
  say "| $name | $(size_of "$photo") | $(per_photo "$(cfield batch 2)") | $(per_photo "$(cfield batch 8)") | $(cfield djpeg 2) | $(cfield djpeg 8) | **$ratio** | $(verdict "$ratio" 0.8) |"
  [[ "$failures" == 0 ]] || say "|   |   | ($failures runs failed and were left out) | | | | | |"
done
say ""
say "Seconds, medians of $batch_rounds paired rounds (after one warm-up round); the ratio is the median of the"
say "per-round ratios of the batch's time ÷ 40 to djpeg's."
say ""

# --- 3b: other formats ----------------------------------------------------------------------------
say "## Other formats against vipsthumbnail (median wall time in seconds; ratios are medians of per-round ratios)"
say ""
say "| photo | size | kzmresize-batch | vipsthumbnail | vips ÷ kzm | CPU kzm | CPU vips | peak MiB kzm | peak MiB vips |"
say "|---|---|---|---|---|---|---|---|---|"
mkdir -p "$work/formats"
while read -r photo; do
  [[ -s "$photo" ]] || continue
  name=$(basename "$photo")
  cp "$photo" "$work/formats/$name"
  photo="$work/formats/$name"
  size=$(vipsheader -f width "$photo")×$(vipsheader -f height "$photo")
  result=$("$runner" "$rounds" 2 kzm "$kzm $photo" vips "vipsthumbnail --size x400 $photo -o $work/formats/${name%%.*}_vips.jpg[Q=100]")
  ffield() { awk -F'\t' -v n="$1" -v c="$2" '$1 == n { print $c }' <<< "$result"; }
  failures=$(awk -F'\t' '{ s += $7 } END { print s }' <<< "$result")
  say "| $name | $size | $(ffield kzm 2) | $(ffield vips 2) | **$(ffield vips 5)** | $(ffield kzm 8) | $(ffield vips 8) | $(mib "$(ffield kzm 6)") | $(mib "$(ffield vips 6)") |"
  [[ "$failures" == 0 ]] || say "|   |   | ($failures runs failed and were left out) | | | | | | |"
done < <("$here/make-format-photos.sh" "$build" "${KZM_BENCH_CACHE:-/tmp/kzm-bench-photos}/formats")
say ""
say "Files made by bench/make-format-photos.sh from the shared photographs. Peak memory is the largest"
say "resident size of any run (the kernel's count)."
say ""

# --- 4: in-process figures ------------------------------------------------------------------------
say "## In-process steps (Google Benchmark, median of ${micro_options[0]#*=} repetitions, milliseconds of CPU time)"
say ""
say "| photo | decode into a picture | decode row by row | decode and resample as the job does | ResampleBitmap | row-stream resampler | ÷ decode row by row | row-stream resampler, destination reused | ÷ decode row by row | encode 400 px at quality 100 | whole job |"
say "|---|---|---|---|---|---|---|---|---|---|---|"
micro_photos=$(IFS=:; echo "${photos[*]}")
KZM_BENCH_PHOTOS="$micro_photos" "$build/kzm-bench" --benchmark_filter='^(Decode|DecodeRows|DecodeResample|Resample|StreamResample|StreamResampleReused|Encode|WholeJob)/' \
  "${micro_options[@]}" --benchmark_report_aggregates_only=true --benchmark_format=csv 2> "$work/micro.err" \
  > "$work/micro.csv" || { echo "compare.sh: the micro-benchmarks failed:" >&2; tail -20 "$work/micro.err" >&2; exit 1; }
for photo in "${photos[@]}"; do
  name=$(basename "$photo")
  # Names look like "Decode/NAME_median".
  ms() {
    awk -F, -v name="\"$1/${name}_median\"" '$1 == name { printf "%.2f", $4 }' "$work/micro.csv"
  }
  rows=$(ms DecodeRows)
  stream=$(ms StreamResample)
  reused=$(ms StreamResampleReused)
  share() { awk -v r="$1" -v d="$rows" 'BEGIN { if (d > 0) printf "%.1f %%", 100 * r / d }'; }
  say "| $name | $(ms Decode) | $rows | $(ms DecodeResample) | $(ms Resample) | $stream | **$(share "$stream")** | $reused | **$(share "$reused")** | $(ms Encode) | $(ms WholeJob) |"
done
say ""
say "ResampleBitmap and the row-stream resampler include making their 400-pixel destination, fresh"
say "memory each time as in the job (the first touch of memory is slow on this virtual machine: about"
say "1 ms per MB); with the destination reused, the resampler's arithmetic alone. Decoding row by row"
say "converts every pixel; the job (decode and resample) converts only the rows the resampler reads where that"
say "costs less than the library's conversion of every pixel."
say ""
say "Load average at the end: $(load)."

cp "$table" "$out"
rm -f "$table"
echo
echo "Written to $out"
