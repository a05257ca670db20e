#!/usr/bin/env bash
# Sets up and builds everything, then runs the whole test suite headless.
#
#   scripts/test.sh [ctest arguments…]
#   scripts/test.sh --sanitize [ctest arguments…]
#
# --sanitize builds into build-sanitize/ with AddressSanitizer and UBSan, runs the suite with the
# LeakSanitizer suppressions of Qt's own allocations (tests/sanitizer/lsan.supp), then gives the
# benchmarks a small run and the fake service a start and stop under the same checks.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

sanitize=0
if [ "${1:-}" = "--sanitize" ]; then
  sanitize=1
  shift
fi

if ((sanitize)); then
  export BUILD_DIR="${BUILD_DIR:-$here/build-sanitize}"
  export CMAKE_EXTRA_ARGS="${CMAKE_EXTRA_ARGS:-} -DTINDRAL_SANITIZE=ON -DTINDRAL_BUILD_BENCHMARKS=ON"
  # Findings end the run: leaks are reported at exit, UBSan stops at the first one. Full unwinding
  # at each allocation, because Qt is built without frame pointers and the suppressions name its frames.
  # new_delete_type_mismatch: the web engine's own teardown (~QQuickWebEngineViewPrivate, all frames
  # inside libQt6WebEngineCore) frees with a base class's size; every web view would stop the run.
  export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=0:new_delete_type_mismatch=0"
  export LSAN_OPTIONS="suppressions=$here/tests/sanitizer/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
fi
build_dir="${BUILD_DIR:-$here/build}"
"$here/scripts/setup.sh"

export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
tests_start=$SECONDS
# Twice the cores: most programs wait on loopback replies (tests/CMakeLists.txt weighs the web engine's).
ctest --test-dir "$build_dir" --output-on-failure --timeout 300 -j "$(($(nproc) * 2))" "$@"
echo "== time: tests $((SECONDS - tests_start)) s"

if ((sanitize)); then
  echo "== benchmarks, small run"
  "$build_dir/bench/bench_database" --rounds 1 --small
  "$build_dir/bench/bench_local_server" --rounds 1 --duration-ms 100 --nginx none
  if command -v curl >/dev/null && command -v unzip >/dev/null; then
    "$build_dir/bench/bench_download" --size-mb 4 --rounds 1
  fi

  echo "== fake service: start, one request, stop"
  run_dir="$(mktemp -d "${TMPDIR:-/tmp}/tindral-sanitize.XXXXXX")"
  trap 'rm -rf "$run_dir"' EXIT
  "$build_dir/tests/support/tindral_fake_service" "$run_dir/hosts.json" >"$run_dir/fake.log" 2>&1 &
  fake_pid=$!
  for _ in $(seq 100); do
    [ -s "$run_dir/hosts.json" ] && break
    sleep 0.1
  done
  # One plain request through bash's own socket, so that a request is served under the checks too.
  api_port="$(sed -n 's/.*"apiHost": *"http:\/\/127\.0\.0\.1:\([0-9]*\).*/\1/p' "$run_dir/hosts.json")"
  if [ -n "$api_port" ]; then
    exec 3<>"/dev/tcp/127.0.0.1/$api_port"
    printf 'GET / HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' >&3
    cat <&3 >/dev/null || true
    exec 3<&-
  fi
  kill -TERM "$fake_pid"
  fake_status=0
  wait "$fake_pid" || fake_status=$?
  if [ "$fake_status" -ne 0 ]; then
    cat "$run_dir/fake.log" >&2
    echo "The fake service ended with status $fake_status under the sanitizers." >&2
    exit 1
  fi
  echo "fake service: clean exit"
fi
