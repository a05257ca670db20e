#!/usr/bin/env bash
# Times the README test command as CI runs it: a fresh clone, on two cores, then the time of each
# phase. CI allows 90 minutes and may have only two cores; the aim is 45.
#
#   scripts/ci-budget.sh [revision] [cores]
#
# revision: what to clone (default HEAD; commit your change first). cores: a taskset list
# (default 0,1), so that nproc, the build and ctest all see that many. The clone and its build go
# to a temporary folder, removed afterwards unless KEEP=1; the run's log is kept and named.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
revision="${1:-HEAD}"
cores="${2:-0,1}"

work="$(mktemp -d "${TMPDIR:-/tmp}/tindral-budget.XXXXXX")"
log="$work.log"
cleanup() {
  if [ "${KEEP:-0}" != 1 ]; then rm -rf "$work"; fi
}
trap cleanup EXIT

commit="$(git -C "$here" rev-parse "$revision")"
git clone -q --no-local "$here" "$work/tindral"
git -C "$work/tindral" checkout -q "$commit"
# CI lays the design folder beside the clone; some tools look for it there.
if [ -d "$here/../shared" ]; then
  cp -r "$here/../shared" "$work/shared"
fi

echo "Running .ci/run of ${commit:0:10} on cores $cores ($(taskset -c "$cores" nproc) seen); log: $log"
start=$SECONDS
status=0
(cd "$work/tindral" && taskset -c "$cores" env CI=true bash .ci/run </dev/null) >"$log" 2>&1 || status=$?
total=$((SECONDS - start))

echo "Phases:"
grep -E '^== time: ' "$log" | sed 's/^== time: /  /' || true
packages="$(sed -n 's/^== time: packages \([0-9]*\) s$/\1/p' "$log" | head -n 1)"
echo "Whole run: $((total / 60)) min $((total % 60)) s (exit $status)"
if [ -n "$packages" ]; then
  rest=$((total - packages))
  echo "Without installing packages: $((rest / 60)) min $((rest % 60)) s"
fi
grep -E 'tests passed|tests failed' "$log" | tail -n 1 || true
exit "$status"
