#!/bin/bash
# SIGINT, SIGTERM and SIGHUP sent to the built driftmark-cli in the middle of a scan cancel it
# as Stop does in the window: the cancel is told on standard error, no file of the command is
# left (snapshot, report, metrics, or a temporary one), and the program ends by the signal
# itself, so that the shell sees 128 plus its number. The drive is the one beside the program,
# with a tree of 80,000 files added so that the walk is still going when the signal comes.
#
# Usage: cli_signals.sh <path of the driftmark-cli binary>
set -u
export LC_ALL=C TZ=UTC0

binary=${1:?usage: cli_signals.sh <driftmark-cli>}
scratch=$(mktemp -d "$(dirname "$binary")/cli-signals.XXXXXX") || exit 1
scratch=$(realpath "$scratch")
trap 'rm -rf "$scratch"' EXIT
check_name=cli_signals
source "$(dirname "$0")/expect.sh"
# Job control, so that a command started in the background does not ignore SIGINT.
set -m

for folder in $(seq 1 80); do
  mkdir -p "$scratch/tree/$folder" && (cd "$scratch/tree/$folder" && touch file{1..1000}.txt) || exit 1
done
letter=$("$binary" drives | awk -F'\t' -v dir="$scratch/" '
  index(dir, ($2 == "/" ? "/" : $2 "/")) == 1 && length($2) >= best { best = length($2); letter = $1 }
  END { print letter }')
printf '%s\r\n' 0 "" "Directory: $letter\\" >"$scratch/empty-snapshot.txt"

# interrupt <case> <signal> <expected status> <expected stderr> <command...>: runs the command
# in the background, sends the signal in the walk (once the program holds its new file open
# in out/, which it makes before the walk), and checks what is left in out/.
interrupt() {
  local label=$1 signal=$2 expected=$3 said=$4
  shift 4
  rm -rf "$scratch/out" && mkdir "$scratch/out"
  "$@" >"$scratch/stdout" 2>"$scratch/stderr" &
  local pid=$!
  for _ in $(seq 1 500); do ls -l "/proc/$pid/fd" 2>/dev/null | grep -qF -- "$scratch/out/" && break; sleep 0.01; done
  sleep 0.05
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "$check_name: FAILED: $label: the command ended before the signal (status $?)" >&2
    failures=$((failures + 1))
    return
  fi
  kill -"$signal" "$pid"
  wait "$pid"
  status=$?
  out=$(cat "$scratch/stdout")
  err=$(cat "$scratch/stderr")
  expect "$label" "$expected" "" "$said"
  local left
  left=$(find "$scratch/out" -mindepth 1 -type f)
  if [ -n "$left" ]; then
    echo "$check_name: FAILED: $label: files were left: $left" >&2
    failures=$((failures + 1))
  fi
}

for pair in INT:130 TERM:143 HUP:129; do
  signal=${pair%%:*}
  interrupt "snapshot, SIG$signal" "$signal" "${pair##*:}" '^driftmark-cli: cancelled: no snapshot written$' \
    "$binary" snapshot "$scratch/tree" --dir "$scratch/out" --quiet
done
interrupt "changes into a file with metrics, SIGINT" INT 130 '^driftmark-cli: cancelled: no report written$' \
  "$binary" changes "$scratch/tree" --snapshot "$scratch/empty-snapshot.txt" --new --quiet \
  -o "$scratch/out/report.txt" --metrics "$scratch/out/driftmark.prom"
interrupt "changes into Reports, SIGTERM" TERM 143 '^driftmark-cli: cancelled: no report written$' \
  "$binary" changes "$scratch/tree" --snapshot "$scratch/empty-snapshot.txt" --new --quiet --dir "$scratch/out"

[ "$failures" -eq 0 ] || { echo "$check_name: $failures case(s) failed" >&2; exit 1; }
echo "$check_name: all cases passed"
