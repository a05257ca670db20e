#!/usr/bin/env bash
# Fetches the design system's fonts and icon set, and the libraries the web readers are built on
# (pdfjs-dist, whose legacy build runs in the viewer's web engine, and epubjs), from npm into a
# cache outside the build tree, shared by every build folder of this machine. Idempotent: npm runs
# only when the pinned set changes. The build reads the same folder (TINDRAL_ASSET_CACHE overrides
# it for both).
set -euo pipefail
cache="${TINDRAL_ASSET_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tindral/design-assets}"
packages=(pretendard@1.3.9 spoqa-han-sans@3.3.0 @tabler/icons@3.57.0 pdfjs-dist@3.11.174)
# Used only through the one self-contained file they ship (epubjs: dist/epub.min.js): the package
# alone is unpacked, without the npm dependencies its bundle was built from.
bundles=(epubjs@0.3.93)
stamp="$cache/.fetched"

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "${packages[*]} ${bundles[*]}" ]; then
  exit 0
fi
if ! command -v npm >/dev/null; then
  echo "fetch-assets: npm is needed to fetch the fonts, icons and reader libraries" >&2
  exit 1
fi
mkdir -p "$cache"
echo "Fetching design assets and reader libraries into $cache"
# A bundle once installed as a dependency would come back with its own dependencies.
for bundle in "${bundles[@]}"; do
  npm uninstall --prefix "$cache" --no-audit --no-fund --loglevel=error "${bundle%@*}" >/dev/null 2>&1 || true
done
# pdfjs-dist's optional native canvas is for Node only; the readers never need it.
npm install --prefix "$cache" --no-audit --no-fund --ignore-scripts --omit=optional --loglevel=error "${packages[@]}"
# Scope folders the uninstall emptied.
find "$cache/node_modules" -mindepth 1 -maxdepth 1 -type d -empty -delete
packed="$(mktemp -d)"
trap 'rm -rf "$packed"' EXIT
for bundle in "${bundles[@]}"; do
  name="${bundle%@*}"
  tarball="$(npm pack --silent --pack-destination "$packed" "$bundle")"
  rm -rf "$cache/node_modules/$name"
  mkdir -p "$cache/node_modules/$name"
  # Dated now, not by the archive, so that builds see a changed library.
  tar -xzmf "$packed/$tarball" -C "$cache/node_modules/$name" --strip-components=1
done
printf '%s' "${packages[*]} ${bundles[*]}" >"$stamp"
