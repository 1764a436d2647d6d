#!/usr/bin/env bash
# Configures and builds the release build (CMake preset "release") into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release
cmake --build --preset release -j "$(nproc)"
