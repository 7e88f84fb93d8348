#!/bin/bash
# SIGINT, SIGTERM and SIGHUP sent to the built driftmark-cli in the middle of a scan cancel it
# as Stop does in the window: the cancel is told on standard error, no file of the command is
# left (snapshot, report, metrics, or a temporary one), and the program ends by the signal
# itself, as its wait status shows (a shell's 128 plus the number could also be an exit). The
# drive is the one beside the program, with a tree of 80,000 files added so that the walk is
# still going when the signal comes.
#
# Usage: cli_signals.sh <path of the driftmark-cli binary> <path of the signal_during helper>
set -u
export LC_ALL=C TZ=UTC0

binary=${1:?usage: cli_signals.sh <driftmark-cli> <signal_during>}
signal_during=${2:?usage: cli_signals.sh <driftmark-cli> <signal_during>}
scratch=$(mktemp -d "$(dirname "$binary")/cli-signals.XXXXXX") || exit 1
scratch=$(realpath "$scratch")
trap 'rm -rf "$scratch"' EXIT
check_name=cli_signals
source "$(dirname "$0")/expect.sh"

for folder in $(seq 1 80); do
  mkdir -p "$scratch/tree/$folder" && (cd "$scratch/tree/$folder" && touch file{1..1000}.txt) || exit 1
done
# A chain that a matcher going back on its choices would take years to ask of many "**".
mkdir -p "$scratch/tree/deep/a/b/c" && touch "$scratch/tree/deep/a/b/c/file.txt" || exit 1
letter=$("$binary" drives | awk -F'\t' -v dir="$scratch/" '
  index(dir, ($2 == "/" ? "/" : $2 "/")) == 1 && length($2) >= best { best = length($2); letter = $1 }
  END { print letter }')
printf '%s\r\n' 0 "" "Directory: $letter\\" >"$scratch/empty-snapshot.txt"

# interrupt <case> <signal> <expected stderr> <command...>: runs the command, sends the signal
# in the walk (once the program holds its new file open in out/, which it makes before the
# walk), and checks that the signal ended it, what it said, and what is left in out/.
interrupt() {
  local label=$1 signal=$2 said=$3
  shift 3
  rm -rf "$scratch/out" && mkdir "$scratch/out"
  "$signal_during" "$(kill -l "$signal")" "$scratch/out" "$scratch/verdict" "$@" >"$scratch/stdout" 2>"$scratch/stderr"
  case $? in
    0) ;;
    3) echo "$check_name: FAILED: $label: the command ended before the signal" >&2
       failures=$((failures + 1))
       return ;;
    *) echo "$check_name: FAILED: $label: signal_during could not run it" >&2
       exit 1 ;;
  esac
  status=0  # how it ended is judged from its wait status, below
  out=$(cat "$scratch/stdout")
  err=$(cat "$scratch/stderr")
  expect "$label" 0 "" "$said"
  local ended
  ended=$(cat "$scratch/verdict")
  if [ "$ended" != "signal $(kill -l "$signal")" ]; then
    echo "$check_name: FAILED: $label: ended by $ended, not by the signal SIG$signal" >&2
    failures=$((failures + 1))
  fi
  local left
  left=$(find "$scratch/out" -mindepth 1 -type f)
  if [ -n "$left" ]; then
    echo "$check_name: FAILED: $label: files were left: $left" >&2
    failures=$((failures + 1))
  fi
}

for signal in INT TERM HUP; do
  interrupt "snapshot, SIG$signal" "$signal" '^driftmark-cli: cancelled: no snapshot written$' \
    "$binary" snapshot "$scratch/tree" --dir "$scratch/out" --quiet
done
# A rules file of one pattern of 340,000 "**" (most of the megabyte that a rules file may
# hold) is matched in the walk, deep chain and all, as fast as one "**": the signal is seen.
{ printf '**/%.0s' $(seq 340000); echo x; } >"$scratch/any-depths.rules"
interrupt "snapshot under 340,000 \"**\", SIGTERM" TERM '^driftmark-cli: cancelled: no snapshot written$' \
  "$binary" snapshot "$scratch/tree" --dir "$scratch/out" --quiet --exclude-from "$scratch/any-depths.rules"
interrupt "changes into a file with metrics, SIGINT" INT '^driftmark-cli: cancelled: no report written$' \
  "$binary" changes "$scratch/tree" --snapshot "$scratch/empty-snapshot.txt" --new --quiet \
  -o "$scratch/out/report.txt" --metrics "$scratch/out/driftmark.prom"
interrupt "changes into Reports, SIGTERM" TERM '^driftmark-cli: cancelled: no report written$' \
  "$binary" changes "$scratch/tree" --snapshot "$scratch/empty-snapshot.txt" --new --quiet --dir "$scratch/out"

[ "$failures" -eq 0 ] || { echo "$check_name: $failures case(s) failed" >&2; exit 1; }
echo "$check_name: all cases passed"
