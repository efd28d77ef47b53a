#!/usr/bin/env bash
# Installs what Quorvel needs to build, run and test on Debian 12. As root it uses apt-get; as any
# other user it names the missing packages and stops.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libcurl4-openssl-dev libssl-dev zlib1g-dev nlohmann-json3-dev
  libzip-dev zipmerge ziptool librsvg2-dev libnotify-dev libicu-dev
  libavcodec-dev libavformat-dev libswscale-dev ffmpeg
  libspng-dev libturbojpeg0-dev libwebp-dev clang-14 libclang-rt-14-dev
  fonts-noto-core fonts-droid-fallback
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  nginx-light python3 zip unzip p7zip-full openssl xvfb xdotool imagemagick ca-certificates
  libx11-dev librsvg2-bin dpkg-dev
  mate-backgrounds  # real photographs: test inputs of the photo import
  openbox x11-utils libxfixes-dev
  libcairo2-dev libpotrace-dev poppler-utils  # colouring sheets (PDF, SVG); poppler reads them back in tests
)

# npm fetches the emoji art of the catalogue at build time. A Node.js that brings its own npm (as
# NodeSource's does, which conflicts with Debian's npm package) serves as well.
if ! command -v npm >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

if [[ $(id -u) -eq 0 ]]; then
  echo "[deps] installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "[deps] these Debian packages are missing:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  echo "[deps] run the command above (or run this script as root), then try again." >&2
  exit 1
fi
