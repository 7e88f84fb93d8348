#!/bin/bash
# The alert rules of docs/prometheus, judged by Prometheus' own promtool: the file is valid
# (check rules), each alert fires on series as driftmark-cli --metrics writes them and stays
# quiet below its threshold (test rules, tests/prometheus/driftmark_alerts_test.yml), and every
# Driftmark series that a rule reads is one that the program writes, and every kind of deep
# change that a rule names one that it counts. Exits 77 (skipped) where
# promtool is not installed.
#
# Usage: prometheus_rules.sh <source folder>
set -u
source_folder=${1:?usage: prometheus_rules.sh <source folder>}
fail() {
  echo "prometheus_rules: FAILED: $*" >&2
  exit 1
}
command -v promtool >/dev/null ||
  { echo "prometheus_rules: SKIPPED: promtool is not installed (apt-get install prometheus)"; exit 77; }
rules=$source_folder/docs/prometheus/driftmark-alerts.yml

promtool check rules "$rules" || fail "promtool check rules $rules"
promtool test rules "$source_folder/tests/prometheus/driftmark_alerts_test.yml" || fail "promtool test rules"
for series in $(grep -oE 'driftmark_[a-z_]+' "$rules" | sort -u); do
  grep -qF "\"$series\"" "$source_folder/src/cli/run_summary.cpp" || fail "$rules reads $series, which driftmark-cli does not write"
done
for kind in $(grep -oE 'kind=~"[a-z_|]+"' "$rules" | sed 's/^kind=~"//; s/"$//' | tr '|' '\n' | sort -u); do
  grep -qF "\"$kind\"" "$source_folder/src/report/deep_change_items.cpp" ||
    fail "$rules names the kind $kind, which driftmark-cli does not count"
done
echo "prometheus_rules: PASSED"
