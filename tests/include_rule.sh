#!/bin/bash
# The layers' include rule, for what the build cannot see: a quoted include is looked up
# beside the including file first, so "../snapshot/x.h" or a bare "x.h" would reach past the
# include folders that keep each layer to the ones below it. Every quoted include in src must
# name "<layer>/<file>", of its own layer or one below it (the window and the command line
# know nothing of each other; the window opens the change viewer).
#
# Usage: include_rule.sh <src folder>
set -u

src=${1:?usage: include_rule.sh <src folder>}
declare -A allowed=(
  [platform]="platform"
  [snapshot]="platform snapshot"
  [scan]="platform snapshot scan"
  [report]="platform snapshot scan report"
  [viewer]="platform snapshot scan report viewer"
  [app]="platform snapshot scan report viewer app"
  [cli]="platform snapshot scan report cli"
)

failures=0
for layer in "${!allowed[@]}"; do
  while IFS=: read -r file line text; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$text")
    named=${target%%/*}
    if [[ ! $target =~ ^[a-z]+/[^/]+$ || " ${allowed[$layer]} " != *" $named "* ]]; then
      echo "include_rule: FAILED: $file:$line: \"$target\" is no header of src/$layer or a layer below it" >&2
      failures=$((failures + 1))
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$src/$layer" --include='*.h' --include='*.cpp')
done
[ "$failures" -eq 0 ] || { echo "include_rule: $failures include(s) break the rule" >&2; exit 1; }
echo "include_rule: every include names a layer at or below its own"
