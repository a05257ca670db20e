#!/usr/bin/env bash
# Fetches the design system's fonts and icon set from npm into a cache outside the build tree,
# shared by every build folder of this machine. Idempotent: npm runs only when the pinned set
# changes. The build reads the same folder (TINDRAL_ASSET_CACHE overrides it for both).
set -euo pipefail
cache="${TINDRAL_ASSET_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tindral/design-assets}"
packages=(pretendard@1.3.9 spoqa-han-sans@3.3.0 @tabler/icons@3.57.0)
stamp="$cache/.fetched"

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "${packages[*]}" ]; then
  exit 0
fi
if ! command -v npm >/dev/null; then
  echo "fetch-assets: npm is needed to fetch the fonts and icons" >&2
  exit 1
fi
mkdir -p "$cache"
echo "Fetching design assets into $cache"
npm install --prefix "$cache" --no-audit --no-fund --ignore-scripts --loglevel=error "${packages[@]}"
printf '%s' "${packages[*]}" >"$stamp"
