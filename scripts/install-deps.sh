#!/usr/bin/env bash
# Installs the Debian packages the project needs, skipping those already present.
# Works as root or through sudo; needs no input.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libjpeg62-turbo-dev libjpeg-turbo-progs
  liblcms2-dev
  libheif-dev
  libtiff-dev libpng-dev zlib1g-dev
  libwebp-dev libjxl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev
  xvfb xauth fonts-liberation openbox x11-utils
  libx11-dev libxtst-dev desktop-file-utils appstream
  strace acl
  dbus-daemon dbus-bin
  weston qt6-wayland
  dpkg-dev file lintian
  debhelper devscripts libjpeg-dev appstream-util xdg-utils libglib2.0-bin
  zlib1g-dev autopkgtest
)

exec "$(dirname "$0")/install-packages.sh" "${packages[@]}"
