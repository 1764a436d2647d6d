#!/usr/bin/env bash
# Installs the programs the speed comparison measures kzmresize-batch against (ImageMagick,
# GraphicsMagick, libvips' vipsthumbnail) and GNU time for peak memory, skipping those present.
# Only the benchmark needs them; the build and the tests do not.
set -euo pipefail
packages=(imagemagick graphicsmagick libvips-tools time libjpeg-turbo-progs)
missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0
as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
echo "Installing the benchmark's peers: ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
