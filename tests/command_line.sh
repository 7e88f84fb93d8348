#!/bin/bash
# The program's command line: --help and --version answer on standard output and exit 0
# without a display and without a window; a wrong argument is told on standard error with exit
# status 2, once the toolkit has taken its own options; without a display and without
# arguments the program says how to get one. Every run is bounded: a window that opens by
# mistake fails the test instead of hanging it.
#
# Usage: command_line.sh <path of the driftmark binary> <expected version>
set -u

binary=${1:?usage: command_line.sh <path of the driftmark binary> <expected version>}
version=${2:?usage: command_line.sh <path of the driftmark binary> <expected version>}
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
check_name=command_line
source "$(dirname "$0")/expect.sh"

# run <display: none|offscreen> <arguments...>: sets status, out and err.
run() {
  local display=$1
  shift
  local environment=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
  [ "$display" = offscreen ] && environment+=(QT_QPA_PLATFORM=offscreen)
  "${environment[@]}" timeout 20 "$binary" "$@" >"$scratch/out" 2>"$scratch/err"
  status=$?
  out=$(cat "$scratch/out")
  err=$(cat "$scratch/err")
}

run none --help
expect "--help without a display" 0 "^Usage: .*driftmark \[options\]" ""
run none -h
expect "-h without a display" 0 "--version +Print the version and exit" ""
run none --version
expect "--version without a display" 0 "^driftmark $version\$" ""
run none --help -platform offscreen
expect "--help beside the toolkit's options" 0 "^Usage: " ""
run offscreen --bogus
expect "an unknown option" 2 "" "^driftmark: Unknown option 'bogus'\.\$"
run offscreen extra
expect "an argument the program takes none of" 2 "" "^driftmark: Unexpected argument 'extra'\."
run offscreen -style fusion --bogus
expect "the toolkit's own options taken out first" 2 "" "^driftmark: Unknown option 'bogus'\.\$"
run none
expect "no display" 1 "" "needs a graphical display.*xvfb-run -a "

[ $failures -eq 0 ] && echo "command_line: PASSED" || echo "command_line: $failures case(s) FAILED" >&2
[ $failures -eq 0 ]
