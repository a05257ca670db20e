#!/usr/bin/env bash
# Registers the built client with the desktop for the user, so that the browser hands the
# client's links (tindralpcviewer://, devtindralpcviewer://, stgtindralpcviewer://) to it.
#   scripts/install-desktop.sh [client binary]   (default: $BUILD_DIR/src/app/tindral)
# Writes tindral.desktop into the user's applications folder with the binary's absolute path and
# makes it the default handler of the three schemes when xdg-mime is there.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
client="${1:-$build_dir/src/app/tindral}"
template="$here/assets/linux/tindral.desktop"
readonly schemes=(tindralpcviewer devtindralpcviewer stgtindralpcviewer)

if [ ! -x "$client" ]; then
  echo "install-desktop: no client binary at $client" >&2
  exit 1
fi
client="$(cd "$(dirname "$client")" && pwd)/$(basename "$client")"
# The Exec key quotes the path; characters with a meaning inside those quotes are refused
# rather than escaped.
case "$client" in
  *[\"\`\$\\%]*|*$'\n'*)
    echo "install-desktop: the path $client has characters a desktop entry cannot carry" >&2
    exit 1
    ;;
esac

applications="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$applications"
entry="$applications/tindral.desktop"
tmp="$(mktemp "$applications/.tindral.desktop.XXXXXX")"
trap 'rm -f "$tmp"' EXIT
while IFS= read -r line || [ -n "$line" ]; do
  printf '%s\n' "${line//@TINDRAL_EXEC@/\"$client\"}"
done <"$template" >"$tmp"
chmod 0644 "$tmp"
mv -f "$tmp" "$entry"
trap - EXIT

if command -v xdg-mime >/dev/null 2>&1; then
  for scheme in "${schemes[@]}"; do
    xdg-mime default tindral.desktop "x-scheme-handler/$scheme" || true
  done
fi
if command -v update-desktop-database >/dev/null 2>&1; then
  update-desktop-database "$applications" >/dev/null 2>&1 || true
fi
echo "install-desktop: $entry runs $client for ${schemes[*]}"
