#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
ctest --preset release -j "$(nproc)"

# The whole suite a second time under AddressSanitizer + UndefinedBehaviorSanitizer (CMake preset
# "asan", build-asan/): any memory error, undefined behaviour or leak fails the run.
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$(nproc)"
ctest --preset asan -j "$(nproc)"
