#!/usr/bin/env bash
# Builds and runs the local content server benchmark beside nginx (installed when missing).
# Arguments go to the benchmark: --duration-ms, --rounds, --connections, --nginx.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BENCH_BUILD_DIR:-$here/build-bench}"

if ! command -v nginx >/dev/null 2>&1 && [ ! -x /usr/sbin/nginx ]; then
  echo "Installing nginx-light for the reference server"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends nginx-light
fi

cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTINDRAL_BUILD_BENCHMARKS=ON -DTINDRAL_BUILD_TESTS=OFF
cmake --build "$build_dir" --parallel "$(nproc)" --target bench_local_server
exec "$build_dir/bench/bench_local_server" "$@"
