#!/usr/bin/env bash
# Installs the Debian packages the project needs, skipping those already present.
# Works as root or through sudo; needs no input.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libjpeg62-turbo-dev libjpeg-turbo-progs
  liblcms2-dev
  libheif-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev
  xvfb xauth fonts-liberation
  libx11-dev libxtst-dev desktop-file-utils appstream
  strace
  dpkg-dev file lintian
)

exec "$(dirname "$0")/install-packages.sh" "${packages[@]}"
