#!/bin/bash
# clang-tidy's checks of .clang-tidy (bugs, races, needless copies) over every source file of
# src; any finding fails. For developers before a commit: about five minutes of one core.
#
# Usage: tests/tidy.sh [build folder]   (default build-tidy; configured here when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-tidy}
[ -f "$build/compile_commands.json" ] ||
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
run-clang-tidy -quiet -p "$build" -j"$(nproc)" "$PWD/src/"
