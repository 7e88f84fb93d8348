#!/bin/bash
# The systemd user units of docs/systemd, judged by systemd-analyze verify as a user manager
# would load them, and the system units of docs/systemd/system as the system manager would: a
# snapshot weekly and a report daily, each a oneshot service started by a persistent timer,
# with nothing that systemd warns about; the system ones keep their data in /var/lib/driftmark
# and run as a user of their own with only what reading needs, which systemd-analyze security
# rates 2.0 or less, without a file system other than the real one. The units start
# driftmark-cli by its name, which systemd finds in /usr/bin or /usr/local/bin; here the built program stands in
# for it, and the built manual page for the one their Documentation= names. Needs no running
# systemd: a runtime folder of the test's own is enough. Exits 77 (skipped) without
# systemd-analyze or man.
#
# Usage: systemd_units.sh <docs folder> <path of the built driftmark-cli>
set -u

fail() {
  echo "systemd_units: FAILED: $*" >&2
  exit 1
}

docs=${1:?usage: systemd_units.sh <docs folder> <driftmark-cli>}
binary=${2:?usage: systemd_units.sh <docs folder> <driftmark-cli>}
for tool in systemd-analyze man; do
  command -v $tool >/dev/null || { echo "systemd_units: SKIPPED: $tool is not installed"; exit 77; }
done
manual=$(dirname "$binary")/packaging/driftmark-cli.1
[ -f "$manual" ] || fail "no built manual page at $manual"

scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/units" "$scratch/runtime" "$scratch/man/man1"
chmod 700 "$scratch/runtime"
cp "$manual" "$scratch/man/man1/"

# copy <folder> <into>: the units of a folder with the built program in their ExecStart;
# sets units to their names.
copy() {
  units=()
  mkdir -p "$2"
  for unit in "$1"/driftmark-*; do
    name=$(basename "$unit")
    sed "s|^ExecStart=driftmark-cli |ExecStart=$binary |" "$unit" >"$2/$name"
    units+=("$name")
  done
  [ "${units[*]}" = "driftmark-changes.service driftmark-changes.timer driftmark-snapshot.service driftmark-snapshot.timer" ] ||
    fail "$1 holds ${units[*]}"
}
copy "$docs/systemd" "$scratch/units"

# What each unit is for.
expect() {
  grep -qxF -- "$2" "$docs/systemd/$1" || fail "$1 lacks the line: $2"
}
expect driftmark-snapshot.service "ExecStart=driftmark-cli snapshot --quiet C:"
expect driftmark-changes.service "ExecStart=driftmark-cli changes --quiet C:"
expect driftmark-changes.service "SuccessExitStatus=1"
for service in driftmark-snapshot.service driftmark-changes.service; do expect $service "Type=oneshot"; done
for timer in driftmark-snapshot.timer driftmark-changes.timer; do
  expect $timer "Persistent=true"
  expect $timer "WantedBy=timers.target"
done
expect driftmark-snapshot.timer "OnCalendar=Sun *-*-* 03:00"
expect driftmark-changes.timer "OnCalendar=*-*-* 06:00"

(cd "$scratch/units" && XDG_RUNTIME_DIR="$scratch/runtime" MANPATH="$scratch/man" \
  systemd-analyze verify --user "${units[@]}") >"$scratch/verify.log" 2>&1 ||
  fail "systemd-analyze verify: $(cat "$scratch/verify.log")"
[ ! -s "$scratch/verify.log" ] || fail "systemd-analyze verify warns: $(cat "$scratch/verify.log")"
echo "systemd_units: systemd-analyze verify --user passes ${units[*]} without a word"

# The system's units: the same runs, as root, with the data folder in /var/lib/driftmark.
system=$docs/systemd/system
copy "$system" "$scratch/system"
expect system/driftmark-snapshot.service "ExecStart=driftmark-cli snapshot --quiet --keep 8 C:"
expect system/driftmark-changes.service "ExecStart=driftmark-cli changes --quiet --keep 30 C:"
expect system/driftmark-changes.service "SuccessExitStatus=1"
for service in driftmark-snapshot.service driftmark-changes.service; do
  for line in "Type=oneshot" "Environment=XDG_DATA_HOME=/var/lib" "StateDirectory=driftmark"; do
    expect system/$service "$line"
  done
done
for timer in driftmark-snapshot.timer driftmark-changes.timer; do
  expect system/$timer "Persistent=true"
  expect system/$timer "WantedBy=timers.target"
done
(cd "$scratch/system" && MANPATH="$scratch/man" systemd-analyze verify "${units[@]}") >"$scratch/verify.log" 2>&1 ||
  fail "systemd-analyze verify: $(cat "$scratch/verify.log")"
[ ! -s "$scratch/verify.log" ] || fail "systemd-analyze verify warns: $(cat "$scratch/verify.log")"
echo "systemd_units: systemd-analyze verify passes the system's ${units[*]} without a word"

# Least privilege, as systemd rates it (0 to 10; --threshold counts tenths), and what the
# program must keep: the real file system in view, every file readable, nothing else.
for service in driftmark-snapshot.service driftmark-changes.service; do
  systemd-analyze security --offline=true --threshold=20 "$scratch/system/$service" >"$scratch/security.log" 2>&1 ||
    fail "systemd-analyze security rates $service over 2.0: $(cat "$scratch/security.log")"
  echo "systemd_units: $(grep -o 'Overall exposure level.*' "$scratch/security.log")"
  for line in User=driftmark Group=driftmark CapabilityBoundingSet=CAP_DAC_READ_SEARCH \
    AmbientCapabilities=CAP_DAC_READ_SEARCH NoNewPrivileges=yes ProtectSystem=strict ProtectHome=read-only \
    PrivateNetwork=yes RestrictAddressFamilies=AF_UNIX SystemCallFilter=@system-service; do
    expect system/$service "$line"
  done
  # The filter that tests/least_privilege.sh checks the program's system calls against.
  expect system/$service "SystemCallFilter=~@privileged @resources"
  hidden=$(grep -E '^(PrivateTmp|PrivateDevices|PrivateUsers|DynamicUser|ProtectHome|InaccessiblePaths|TemporaryFileSystem|RootDirectory|RootImage|BindPaths|BindReadOnlyPaths)=' \
    "$system/$service" | grep -vxF ProtectHome=read-only)
  [ -z "$hidden" ] || fail "$service shows the program another file system than the real one: $hidden"
done
expect system/driftmark-changes.service "ReadWritePaths=-/var/lib/prometheus/node-exporter"
echo "systemd_units: PASSED"
