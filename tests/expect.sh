# Sourced by the test scripts that run a program and judge what it said. Before sourcing, set
# check_name, which starts every line printed; the script's own run function sets status, out
# and err.
#
# expect <case> <status> <stdout pattern> <stderr pattern>: patterns are grep -E; "" wants it
# empty. A case that fails is told on standard error and counted in failures.
failures=0
expect() {
  local problem=
  [ "$status" -eq "$2" ] || problem="exit status $status, expected $2"
  if [ -z "$3" ]; then [ -z "$out" ] || problem+=" standard output not empty"
  else grep -qE -- "$3" <<<"$out" || problem+=" standard output lacks /$3/"; fi
  if [ -z "$4" ]; then [ -z "$err" ] || problem+=" standard error not empty"
  else grep -qE -- "$4" <<<"$err" || problem+=" standard error lacks /$4/"; fi
  if [ -n "$problem" ]; then
    echo "$check_name: FAILED: $1:$problem" >&2
    echo "  stdout: $out" >&2
    echo "  stderr: $err" >&2
    failures=$((failures + 1))
  else
    echo "$check_name: $1: ok"
  fi
}
