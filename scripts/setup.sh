#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Idempotent: quiet and quick when everything is already there.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config git
  # engine libraries
  libsdl2-dev libsdl2-mixer-dev libvorbis-dev libsdl2-ttf-dev libgles-dev libgl-dev libx11-dev
  libspdlog-dev libfmt-dev nlohmann-json3-dev libcli11-dev libglm-dev libstb-dev
  libssl-dev libbullet-dev libcurl4-openssl-dev libsqlite3-dev sqlite3
  # the development server (HTTPS)
  libcpp-httplib-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # fuzzing (scripts/fuzz.sh): clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-14-dev
  # window tests run under a virtual X server
  xvfb xauth
  # the keyboard window test types into the real window through the X server
  xdotool x11-apps
  # the installed desktop entry and metainfo are checked by their validators
  desktop-file-utils appstream
  # fonts shipped with the game (copied into assets/fonts)
  fonts-crosextra-carlito fonts-liberation2 fonts-comfortaa
  # asset generators in tools/ (tables, icon)
  python3
  # sound generation
  sox libsox-fmt-all
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
