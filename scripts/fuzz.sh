#!/usr/bin/env bash
# Fuzzes one target for a number of minutes on one core, then prints what it did and found.
#
#   scripts/fuzz.sh TARGET MINUTES
#
# TARGET: jpeg-decode (JPEG bytes -> read, decode, encode), exif-orientation (the EXIF
# orientation reader), colour-profile (the ICC profile reader and LittleCMS's decision on the
# profile), resize-job (the whole job on a temporary file), heif-decode (HEIF and AVIF bytes ->
# the HEIF decoder, into a whole picture and into the resampler), tiff-decode, png-decode,
# webp-decode and jpeg-xl-decode (TIFF, PNG, WebP and JPEG XL bytes -> their decoders, the same two
# ways). Two runs may go at once
# (one per core), e.g.  scripts/fuzz.sh jpeg-decode 15 & scripts/fuzz.sh resize-job 15 & wait
#
# Installs clang and its libFuzzer runtime when missing, builds build-fuzz/ (CMake preset "fuzz":
# clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer), and runs the fuzzer starting
# from the committed seeds (tests/fuzz/seeds), the broken-file fixtures and the regressions.
# The growing corpus is kept in fuzz-corpus/TARGET/ between runs, findings (crash-*, leak-*,
# timeout-*, oom-*) land in fuzz-corpus/TARGET-findings/, the full log of each run in
# fuzz-corpus/TARGET-DATE-TIME-PID.log.
# Every finding becomes a regression: fix it, then copy the file (small, renamed after what it
# shows) into tests/fuzz/regressions/TARGET/, where CTest replays it in every test run.
# Exit status: 0 when the run found nothing, 1 when it found something, 2 for usage errors.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(jpeg-decode exif-orientation colour-profile resize-job heif-decode tiff-decode png-decode webp-decode
         jpeg-xl-decode)
usage() { echo "Usage: scripts/fuzz.sh {$(IFS='|'; echo "${targets[*]}")} MINUTES" >&2; exit 2; }
[[ $# -eq 2 ]] || usage
target=$1
minutes=$2
[[ " ${targets[*]} " == *" $target "* ]] || usage
[[ "$minutes" =~ ^[1-9][0-9]*$ ]] || usage

# Set-up and build under one lock, so that two runs started together neither install nor build
# at the same time.
mkdir -p build-fuzz fuzz-corpus
(
  flock 9
  # clang 14 and its runtimes (libFuzzer, sanitizers) from Debian, besides the project's packages.
  scripts/install-packages.sh clang-14 libclang-rt-14-dev
  scripts/install-deps.sh
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j 2 --target "kzm-fuzz-$target" kzm-broken-fixtures kzm-make-heif kzm-make-webp-jxl >/dev/null
  build-fuzz/kzm-broken-fixtures fuzz-corpus/fixtures >/dev/null
  # Small HEIF and AVIF files of every kind, whole and damaged.
  mkdir -p fuzz-corpus/fixtures
  # (libx265 keeps some of its encoders' blocks to the end: not the program's leak.)
  ASAN_OPTIONS=detect_leaks=0 build-fuzz/kzm-make-heif samples fuzz-corpus/fixtures
  # Small TIFF and PNG files of every kind, whole and damaged.
  cmake --build --preset fuzz -j 2 --target kzm-make-tiff-png >/dev/null
  build-fuzz/kzm-make-tiff-png samples fuzz-corpus/fixtures
  # Small WebP and JPEG XL files of every kind, whole and damaged.
  build-fuzz/kzm-make-webp-jxl fuzz-corpus/fixtures >/dev/null
) 9>fuzz-corpus/.set-up.lock

corpus=fuzz-corpus/$target
findings=fuzz-corpus/$target-findings
# One log per run, so that runs never write into each other's log.
run=$target-$(date +%Y%m%d-%H%M%S)-$$
log=fuzz-corpus/$run.log
stamp=fuzz-corpus/.$run.start
mkdir -p "$corpus" "$findings"
before=$(find "$findings" -type f | wc -l)
touch "$stamp"

# The HEIF target's dictionary holds the box types, the other formats' targets their tags, chunks
# and markers; every other target reads JPEG bytes.
# (dav1d, under libheif, keeps a few bytes of some damaged AV1 streams: not the program's leak.)
dictionary=jpeg.dict
leaks=
if [[ $target == heif-decode ]]; then
  dictionary=heif.dict
  leaks=suppressions=tests/fuzz/Dav1dLeak.supp
fi
case $target in
  tiff-decode) dictionary=tiff.dict ;;
  png-decode) dictionary=png.dict ;;
  webp-decode) dictionary=webp.dict ;;
  jpeg-xl-decode) dictionary=jpeg-xl.dict ;;
esac

echo "Fuzzing $target for $minutes minute(s); log: $log"
set +e
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 LSAN_OPTIONS=$leaks \
  "build-fuzz/kzm-fuzz-$target" \
  -max_total_time=$((minutes * 60)) -timeout=10 -rss_limit_mb=2560 -max_len=300000 \
  -dict="tests/fuzz/$dictionary" -print_final_stats=1 -artifact_prefix="$findings/" \
  "$corpus" tests/fuzz/seeds fuzz-corpus/fixtures "tests/fuzz/regressions/$target" >"$log" 2>&1
status=$?
set -e

final_stat() { grep -m1 "^stat::$1:" "$log" | awk '{print $2}'; }
executions=$(final_stat number_of_executed_units)
speed=$(final_stat average_exec_per_sec)
peak=$(final_stat peak_rss_mb)
coverage=$(grep -Eo 'cov: [0-9]+' "$log" | tail -1 | awk '{print $2}')
after=$(find "$findings" -type f | wc -l)
new=$((after - before))

echo "=== fuzz summary: $target ==="
echo "minutes:        $minutes"
echo "executions:     ${executions:-unknown} (${speed:-?} per second)"
echo "coverage edges: ${coverage:-unknown}"
echo "corpus files:   $(find "$corpus" -type f | wc -l) in $corpus"
echo "peak memory:    ${peak:-?} MB"
echo "fuzzer status:  $status"
if [[ $new -gt 0 || $status -ne 0 ]]; then
  echo "FINDINGS:       $new new file(s) in $findings"
  find "$findings" -type f -newer "$stamp"
  rm -f "$stamp"
  grep -E "ERROR: |SUMMARY: |==[0-9]+==" "$log" | head -20
  exit 1
fi
echo "FINDINGS:       none"
rm -f "$stamp"
