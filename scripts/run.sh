#!/usr/bin/env bash
# Sets up and builds everything, then starts the client.
# By default the client talks to the fake service on loopback: this script starts it, points every
# service host at it (PAGORA_HOSTS_FILE) and stops it when the client ends, so that the client runs
# on one machine. TINDRAL_REAL_SERVICE=1 runs against the built-in service hosts instead.
# TINDRAL_FAKE_INTERNAL=1 makes the fake service place the client on the operator's internal
# network (its address probe answers an internal address), which shows the developer tools.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
"$here/scripts/setup.sh"

# Qt WebEngine refuses to run its sandbox as root.
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
client="$build_dir/src/app/tindral"
# The browser login ends in a link of the client's schemes: the desktop must know who opens it.
# Only when the user's entry is missing or starts another binary, so that an entry or default
# handlers the user has changed stay as they are on every other run.
desktop_entry="${XDG_DATA_HOME:-$HOME/.local/share}/applications/tindral.desktop"
client_path="$(cd "$(dirname "$client")" && pwd)/$(basename "$client")"
if ! grep -qxF "Exec=\"$client_path\" %u" "$desktop_entry" 2>/dev/null; then
  "$here/scripts/install-desktop.sh" "$client"
fi

if [ "${TINDRAL_REAL_SERVICE:-0}" = 1 ]; then
  exec "$client" "$@"
fi

fake_service="$build_dir/tests/support/tindral_fake_service"
if [ ! -x "$fake_service" ]; then
  echo "The fake service is built with the tests ($fake_service is missing)." >&2
  echo "Build with -DTINDRAL_BUILD_TESTS=ON, or run against the real service with TINDRAL_REAL_SERVICE=1." >&2
  exit 1
fi

readonly start_wait_steps=100 # × 0.1 s
run_dir="$(mktemp -d "${TMPDIR:-/tmp}/tindral-run.XXXXXX")"
hosts_file="$run_dir/hosts.json"
fake_log="$build_dir/fake-service.log" # what the client asked of the fake service
fake_pid=""
client_pid=""

stop() {
  local pid="$1"
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
cleanup() {
  stop "$client_pid"
  stop "$fake_pid"
  rm -rf "$run_dir"
}
trap cleanup EXIT
# A signal to this script ends the client first; the EXIT trap then stops the fake service.
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

"$fake_service" "$hosts_file" >"$fake_log" 2>&1 &
fake_pid=$!
for _ in $(seq "$start_wait_steps"); do
  [ -s "$hosts_file" ] && break
  if ! kill -0 "$fake_pid" 2>/dev/null; then
    cat "$fake_log" >&2
    echo "The fake service did not start." >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$hosts_file" ]; then
  echo "The fake service did not start in time." >&2
  exit 1
fi
echo "Fake service on loopback (requests listed in $fake_log); the client's hosts:"
[ "${TINDRAL_FAKE_INTERNAL:-0}" = 1 ] && echo "The client runs as on the internal network (TINDRAL_FAKE_INTERNAL=1)."
cat "$hosts_file"
echo "kill -USR1 $fake_pid: every API route of the fake answers 503 (the offline shelf), or again the usual replies."

# In the background, so that a signal reaches the traps at once instead of after the client ends.
PAGORA_HOSTS_FILE="$hosts_file" "$client" "$@" &
client_pid=$!
status=0
wait "$client_pid" || status=$?
client_pid=""
exit "$status"
