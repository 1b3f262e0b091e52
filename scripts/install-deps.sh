#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with, and any
# further packages named on the command line.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
PACKAGES=(
  build-essential cmake ninja-build pkg-config
  liblua5.1-0-dev lua-bitop-dev libusb-1.0-0-dev
  libcurl4-openssl-dev libssl-dev openssl curl
  qt6-base-dev qt6-translations-l10n osslsigncode
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth python3 openbox xdotool x11-utils
  umockdev libumockdev-dev
  openbox trayer xdotool x11-utils libglib2.0-bin
  locales
  "$@"
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
