#!/usr/bin/env bash
# Runs clang-tidy with the tree's .clang-tidy over every source file of the
# engine, the tools and the tests, using the compile commands of a build
# folder (default: build/). Exits non-zero on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
if [[ ! -f "$build/compile_commands.json" ]]; then
  echo "clang-tidy.sh: no $build/compile_commands.json; configure the build first" >&2
  exit 2
fi
jobs="$(nproc 2>/dev/null || echo 2)"
find src tools tests -name '*.cpp' -print0 |
  xargs -0 -P "$jobs" -n 4 clang-tidy -p "$build" --quiet 2>/dev/null
