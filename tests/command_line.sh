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
failures=0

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

# expect <case> <status> <stdout pattern> <stderr pattern>: patterns are grep -E; "" wants it empty.
expect() {
  local problem=
  [ "$status" -eq "$2" ] || problem="exit status $status, expected $2"
  if [ -z "$3" ]; then [ -z "$out" ] || problem+=" standard output not empty"
  else grep -qE -- "$3" <<<"$out" || problem+=" standard output lacks /$3/"; fi
  if [ -z "$4" ]; then [ -z "$err" ] || problem+=" standard error not empty"
  else grep -qE -- "$4" <<<"$err" || problem+=" standard error lacks /$4/"; fi
  if [ -n "$problem" ]; then
    echo "command_line: FAILED: $1:$problem" >&2
    echo "  stdout: $out" >&2
    echo "  stderr: $err" >&2
    failures=$((failures + 1))
  else
    echo "command_line: $1: ok"
  fi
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
