#!/usr/bin/env bash
# Installs the programs the speed comparison measures kzmresize-batch against (ImageMagick,
# GraphicsMagick, libvips' vipsthumbnail) and GNU time for peak memory, skipping those present,
# and the encoders that make the WebP and JPEG XL benchmark photographs (webp, libjxl-tools).
# Only the benchmark needs them; the build and the tests do not.
set -euo pipefail
packages=(imagemagick graphicsmagick libvips-tools time libjpeg-turbo-progs)
# tiffcp writes the tiled and planar benchmark TIFFs; cwebp and cjxl the WebP and JPEG XL ones.
packages+=(libtiff-tools webp libjxl-tools)
exec "$(dirname "$0")/../scripts/install-packages.sh" "${packages[@]}"
