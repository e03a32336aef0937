#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the tool use.
# Idempotent: when everything is present it only checks and exits.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build pkg-config git
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  nlohmann-json3-dev libfmt-dev libicu-dev libplist-dev liburiparser-dev libasio-dev libssl-dev
  libcurl4-openssl-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev ffmpeg
  libmpv-dev libgif-dev libcairo2-dev libpango1.0-dev fonts-dejavu-core fonts-inter fonts-droid-fallback fonts-symbola
  fonts-lohit-deva fonts-lexi-gulim fonts-tlwg-garuda-ttf
  libpocketsphinx-dev pocketsphinx-en-us espeak-ng libtiff-dev libpng-dev
  libglib2.0-dev libglib2.0-bin shared-mime-info libgdk-pixbuf-2.0-dev webp-pixbuf-loader
  libx11-dev libxtst-dev xvfb libgtk-4-dev openbox libtesseract-dev libleptonica-dev tesseract-ocr-eng
  tesseract-ocr-tur libfftw3-dev
  libsecret-1-dev gnome-keyring libsecret-tools dbus-daemon dbus-bin xdg-utils
  hyperfine mediainfo strace time ccache man-db
  chromium nodejs
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
