#!/usr/bin/env bash
# Installs the Debian 12 packages the client needs, then configures and builds it.
# Idempotent: apt runs only when a package is missing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
# Each phase prints its time, so that a slow step shows in every log, CI's too (scripts/ci-budget.sh reads them).
phase_start=$SECONDS
phase_done() {
  echo "== time: $1 $((SECONDS - phase_start)) s"
  phase_start=$SECONDS
}

packages=(
  cmake ninja-build g++ pkg-config lld
  qt6-base-dev qt6-declarative-dev qt6-webengine-dev
  libquazip1-qt6-dev libcpp-httplib-dev libsqlite3-dev libssl-dev qcoro-qt6-dev
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
  qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtwebengine
  qml6-module-qtquick-controls qml6-module-qtquick-layouts qml6-module-qtquick-templates
  qml6-module-qtquick-shapes qml6-module-qtwebchannel qml6-module-qtquick-dialogs
  xvfb xauth libgl1-mesa-dri fonts-noto-cjk
  qt6-svg-dev
  sqlite3 # the command-line shell the database benchmark compares with
  libespeak-ng-dev espeak-ng-data qt6-multimedia-dev
)

missing=()
# npm fetches the design system's fonts and icons; a machine may already have it from elsewhere.
command -v npm >/dev/null || packages+=(npm)
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
phase_done packages

"$here/scripts/fetch-assets.sh"
phase_done assets

cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Debug}" ${CMAKE_EXTRA_ARGS:-}
phase_done configure
# One job more than cores: a compile waiting on the disk or a link leaves its core to another.
cmake --build "$build_dir" --parallel "$(($(nproc) + 1))"
phase_done build
