#!/usr/bin/env bash
# Checks formatting (.clang-format) and runs clang-tidy (.clang-tidy) on the C++ files changed
# against a base commit (default HEAD: the uncommitted change, new files included).
#
#   scripts/lint.sh              check the changed files
#   scripts/lint.sh --all        check every file of src/, tests/ and bench/
#   scripts/lint.sh --fix        rewrite the formatting instead of reporting it
#   LINT_BASE=main scripts/lint.sh
#
# clang-tidy reads build/compile_commands.json (BUILD_DIR overrides); scripts/setup.sh writes it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
cd "$here"

all=0
fix=0
for arg in "$@"; do
  case "$arg" in
    --all) all=1 ;;
    --fix) fix=1 ;;
    *) echo "usage: scripts/lint.sh [--all] [--fix]" >&2; exit 2 ;;
  esac
done

missing=()
command -v clang-format >/dev/null || missing+=(clang-format)
command -v clang-tidy >/dev/null || missing+=(clang-tidy)
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if ((all)); then
  mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h')
else
  mapfile -t files < <({ git diff --name-only --diff-filter=ACMR "${LINT_BASE:-HEAD}" -- 'src' 'tests' 'bench';
                         git ls-files --others --exclude-standard -- 'src' 'tests' 'bench'; } |
                       grep -E '\.(cpp|h)$' | sort -u)
fi
if ((${#files[@]} == 0)); then
  echo "lint: no changed C++ files"
  exit 0
fi

status=0
if ((fix)); then
  clang-format -i "${files[@]}"
else
  for file in "${files[@]}"; do
    if ! clang-format --dry-run --Werror "$file" 2>/dev/null; then
      echo "format: $file differs from .clang-format (scripts/lint.sh --fix rewrites it)"
      status=1
    fi
  done
fi

if [ ! -f "$build_dir/compile_commands.json" ]; then
  echo "lint: $build_dir/compile_commands.json is missing; run scripts/setup.sh first" >&2
  exit 1
fi
sources=()
for file in "${files[@]}"; do
  [[ "$file" == *.cpp ]] && sources+=("$file")
done
if ((${#sources[@]})); then
  # The build's precompiled headers are GCC's, which clang cannot load: it reads the headers themselves.
  tidy_dir="$(mktemp -d)"
  trap 'rm -rf "$tidy_dir"' EXIT
  sed -E 's/ -include [^ ]*cmake_pch\.hxx//g; s/ -Winvalid-pch//g' "$build_dir/compile_commands.json" \
    >"$tidy_dir/compile_commands.json"
  # Quiet on success; each finding is printed with its check's name. Qt's generated files are not ours.
  if ! printf '%s\n' "${sources[@]}" |
       xargs -P "$(nproc)" -n 4 clang-tidy -p "$tidy_dir" --quiet --warnings-as-errors='*' 2>/dev/null; then
    status=1
  fi
fi
if ((status)); then
  echo "lint: findings above"
else
  echo "lint: clean (${#files[@]} files)"
fi
exit "$status"
