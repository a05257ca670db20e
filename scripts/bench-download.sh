#!/usr/bin/env bash
# Builds and runs the book download benchmark beside curl and unzip (installed when missing).
# Arguments go to the benchmark: --size-mb, --rounds.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BENCH_BUILD_DIR:-$here/build-bench}"

missing=()
command -v curl >/dev/null 2>&1 || missing+=(curl)
command -v unzip >/dev/null 2>&1 || missing+=(unzip)
if ((${#missing[@]})); then
  echo "Installing ${missing[*]} for the reference run"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The fake service comes from the test support, so the tests' targets are configured too; only
# the benchmark is built.
cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTINDRAL_BUILD_BENCHMARKS=ON -DTINDRAL_BUILD_TESTS=ON
cmake --build "$build_dir" --parallel "$(nproc)" --target bench_download
exec "$build_dir/bench/bench_download" "$@"
