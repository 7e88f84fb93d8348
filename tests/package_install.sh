#!/bin/bash
# Installs the built programs into a scratch prefix and judges the installed tree as a desktop
# and a package manager would: exactly the expected files; a desktop entry and AppStream
# metainfo that their validators pass; icons of the sizes their folders name; manual pages
# that render without warnings and have every section and option; and each program, the
# window started as its menu entry starts it, keeping its data in the user's data folder and
# not beside itself. Then builds the Debian packages with CPack, driftmark (the window) and
# driftmark-cli (the command line, which a server takes without Qt), and checks their names,
# versions, maintainer, declared dependencies and contents, each with its machine-readable
# copyright and its Debian changelog; driftmark-cli's postinst makes the user that its system
# units run as, in a scratch root, as systemd-sysusers makes it at boot. Exits 0 if all of that
# holds, 77 (skipped) if a tool is missing.
#
# Usage: package_install.sh <build folder> <cmake> <cpack>
set -u

say() { echo "package_install: $*"; }
fail() {
  echo "package_install: FAILED: $*" >&2
  exit 1
}
skip() {
  echo "package_install: SKIPPED: $*"
  exit 77
}

build=${1:?usage: package_install.sh <build folder> <cmake> <cpack>}
cmake=${2:?usage: package_install.sh <build folder> <cmake> <cpack>}
cpack=${3:?usage: package_install.sh <build folder> <cmake> <cpack>}
for tool in desktop-file-validate:desktop-file-utils appstreamcli:appstream man:man-db file:file \
  dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev gzip:gzip; do
  command -v "${tool%%:*}" >/dev/null || skip "${tool%%:*} is not installed (package ${tool#*:})"
done

id=org.driftmark.Driftmark
sizes="16 22 24 32 48 64 128 256"
gui_files() {
  echo bin/driftmark
  echo share/applications/$id.desktop
  for size in $sizes; do echo "share/icons/hicolor/${size}x$size/apps/$id.png"; done
  echo share/icons/hicolor/scalable/apps/$id.svg
  echo share/man/man1/driftmark.1.gz
  echo share/metainfo/$id.metainfo.xml
  package_docs driftmark
}
# package_docs <package>: what Debian looks for in every package's documentation folder.
package_docs() {
  echo share/doc/$1/copyright
  echo share/doc/$1/changelog.Debian.gz
}
cli_files() {
  echo bin/driftmark-cli
  for unit in changes.service changes.timer snapshot.service snapshot.timer; do
    echo share/doc/driftmark-cli/examples/systemd/driftmark-$unit
    echo share/doc/driftmark-cli/examples/systemd/system/driftmark-$unit
  done
  echo share/doc/driftmark-cli/examples/prometheus/driftmark-alerts.yml
  echo lib/sysusers.d/driftmark.conf
  echo share/man/man1/driftmark-cli.1.gz
  package_docs driftmark-cli
}
expected_files() { gui_files && cli_files; }

# The scratch folder lies in the build folder, on a disk: the program refuses a data folder on
# a memory file system.
scratch=$(mktemp -d "$build/package-test.XXXXXX") || fail "cannot make a scratch folder in $build"
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$scratch"' EXIT
prefix=$scratch/prefix

# ---- The installed tree. ----
"$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$scratch/install.log")"
installed=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
diff <(expected_files | sort) <(echo "$installed") >"$scratch/files.diff" ||
  fail "the installed files are not the expected ones (< missing, > unexpected):
$(cat "$scratch/files.diff")"
say "cmake --install put the $(echo "$installed" | wc -l) expected files in place"

[ -x "$prefix/bin/driftmark" ] || fail "bin/driftmark is not executable"
for size in $sizes; do
  kind=$(file -b "$prefix/share/icons/hicolor/${size}x$size/apps/$id.png")
  case "$kind" in
    "PNG image data, $size x $size,"*) ;;
    *) fail "the ${size}x$size icon is: $kind" ;;
  esac
done
kind=$(file -b "$prefix/share/icons/hicolor/scalable/apps/$id.svg")
[[ "$kind" == SVG* ]] || fail "the scalable icon is: $kind"
say "icons: SVG, and PNG of $sizes pixels"

desktop=$prefix/share/applications/$id.desktop
# Hints are advice (two main categories, Utility and System, are meant); errors and warnings fail.
problems=$(desktop-file-validate "$desktop" 2>&1 | grep -v ": hint: ")
[ -z "$problems" ] || fail "desktop-file-validate: $problems"
program=$(sed -n 's/^Exec=//p' "$desktop")
[ "$program" = driftmark ] || fail "the desktop entry starts \"$program\", not the installed driftmark"
[ "$(sed -n 's/^Icon=//p' "$desktop")" = $id ] || fail "the desktop entry names another icon than $id"
say "desktop entry: valid, starts driftmark, shows icon $id"

# The validator would fetch the screenshot; the test runs without a network.
metainfo=$prefix/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net "$metainfo" >"$scratch/appstream.log" 2>&1 ||
  fail "appstreamcli validate: $(cat "$scratch/appstream.log")"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $id.desktop"
newest_release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -1)
newest_release_date=$(sed -n 's/.*<release version="[^"]*" date="\([^"]*\)".*/\1/p' "$metainfo" | head -1)
version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/driftmark" --version) ||
  fail "driftmark --version failed"
[ "$version" = "driftmark $newest_release" ] ||
  fail "driftmark --version says \"$version\", the metainfo's newest release is $newest_release"
say "metainfo: valid, launches the desktop entry, newest release $newest_release is the program's"

# check_manual <program> <option...>: the program's manual page renders without warnings, with
# every section, and tells of every option given.
check_manual() {
  local program=$1 manual=$prefix/share/man/man1/$1.1.gz section option
  shift
  MANWIDTH=80 man --warnings -l "$manual" >"$scratch/manual.txt" 2>"$scratch/manual.warnings" ||
    fail "man cannot render $manual"
  [ ! -s "$scratch/manual.warnings" ] || fail "$program's manual page renders with warnings: $(cat "$scratch/manual.warnings")"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES "EXIT STATUS" EXAMPLES; do
    grep -q "^$section\$" "$scratch/manual.txt" || fail "$program's manual page has no section $section"
  done
  for option in "$@"; do
    grep -q -- "$option" "$scratch/manual.txt" || fail "$program's manual page does not tell of $option"
  done
}
check_manual driftmark $("$prefix/bin/driftmark" --help | grep -o -- '--[a-z-]*' | sort -u)
say "manual page of driftmark: renders without warnings, with every section and every option of --help"
cli_options=$(for command in "" drives snapshot changes diff; do
  "$prefix/bin/driftmark-cli" $command --help | grep -o -- '--[a-z][a-z-]*'
done | sort -u)
check_manual driftmark-cli $cli_options drives snapshot changes diff "key new"
say "manual page of driftmark-cli: renders without warnings, with every section, command and option of its --help"

# ---- The program, started as its menu entry starts it, on Qt's offscreen display. ----
home=$scratch/home
mkdir -p "$home"
(cd "$home" && exec env -u XDG_DATA_HOME HOME="$home" PATH="$prefix/bin:$PATH" QT_QPA_PLATFORM=offscreen \
  "$program" >"$scratch/program.log" 2>&1) &
pid=$!
data=$home/.local/share/driftmark
for ((tries = 0; tries < 150; tries++)); do
  [ -d "$data/Snapshots" ] && [ -d "$data/Reports" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the installed program ended at start: $(cat "$scratch/program.log")"
  sleep 0.2
done
[ -d "$data/Snapshots" ] && [ -d "$data/Reports" ] ||
  fail "the installed program made no Snapshots and Reports in $data within 30 seconds"
kill "$pid"
wait "$pid" 2>/dev/null
pid=
[ "$(ls "$prefix/bin")" = "$(printf 'driftmark\ndriftmark-cli')" ] ||
  fail "the installed program wrote beside itself: $(ls "$prefix/bin")"
say "the installed program keeps its data in ~/.local/share/driftmark, though its own folder is writable"

# ---- The command line, installed: no display, and its data in the user's data folder. ----
(cd "$home" && env -u XDG_DATA_HOME -u DISPLAY HOME="$home" "$prefix/bin/driftmark-cli" changes C: \
  >"$scratch/cli.out" 2>"$scratch/cli.err")
status=$?
[ $status -eq 2 ] && [ "$(cat "$scratch/cli.err")" = \
  "driftmark-cli: no snapshot of C: in $data/Snapshots/; take one with: driftmark-cli snapshot C:" ] ||
  fail "the installed driftmark-cli changes C: with no snapshot ended with $status: $(cat "$scratch/cli.err")"
[ "$(ls "$prefix/bin")" = "$(printf 'driftmark\ndriftmark-cli')" ] || fail "a program wrote beside itself: $(ls "$prefix/bin")"
say "the installed driftmark-cli looks for snapshots in ~/.local/share/driftmark, as the window keeps them"

# ---- The Debian packages. ----
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/deb" >"$scratch/cpack.log" 2>&1 ||
  fail "cpack -G DEB failed: $(cat "$scratch/cpack.log")"

# check_copyright <package> <file>: the package's copyright in the machine-readable format
# (DEP-5): its format line, a paragraph for every file with its holders and licence, and the
# text of every licence it names.
check_copyright() {
  local problems
  problems=$(awk -v RS= -F '\n' '
    NR == 1 && $1 != "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" {
      print "its first line is not the format line: " $1
    }
    {
      files = copyright = license = ""
      for (i = 1; i <= NF; i++) {
        if ($i ~ /^Files: /) files = substr($i, 8)
        if ($i ~ /^Copyright: ./) copyright = 1
        if ($i ~ /^License: ./) { license = substr($i, 10); texts[license] += (i < NF && $(i + 1) ~ /^ /) }
      }
      if (files != "") { covered[files] = 1; named[license] = 1 }
      if (files != "" && (copyright == "" || license == "")) print "the paragraph of \"" files "\" lacks its Copyright or License"
    }
    END {
      if (!("*" in covered)) print "no paragraph covers every file (Files: *)"
      for (license in named) if (!texts[license]) print "the licence \"" license "\" has no text"
    }' "$2")
  [ -z "$problems" ] || fail "$1's copyright is not machine-readable: $problems"
}

# check_changelog <package> <file>: the package's Debian changelog, compressed as Debian keeps
# it, parses without a warning, and its newest entry is the package's version and the
# metainfo's newest release, of the day that release names.
check_changelog() {
  local parsed
  gzip -t "$2" 2>/dev/null || fail "$1's changelog.Debian.gz is not gzip data"
  gzip -dc "$2" >"$scratch/changelog"
  parsed=$(dpkg-parsechangelog -l "$scratch/changelog" 2>"$scratch/changelog.warnings") ||
    fail "dpkg-parsechangelog cannot read $1's changelog: $(cat "$scratch/changelog.warnings")"
  [ ! -s "$scratch/changelog.warnings" ] || fail "$1's changelog: $(cat "$scratch/changelog.warnings")"
  [ "$(sed -n 's/^Version: //p' <<<"$parsed")" = "$newest_release" ] ||
    fail "$1's changelog's newest entry is not version $newest_release: $(head -1 "$scratch/changelog")"
  [ "$(date -u -d "$(sed -n 's/^Date: //p' <<<"$parsed")" +%F)" = "$newest_release_date" ] ||
    fail "$1's changelog's newest entry is not of $newest_release_date, the release's day: $(sed -n 's/^Date: //p' <<<"$parsed")"
}

# check_package <name> <files function> <needed dependency...>: the one package of that name,
# its version and maintainer, that it depends on each needed package and on nothing of Qt's
# where none is needed, that it holds exactly the files the function lists, owned by root,
# programs 755, and its copyright and changelog.
check_package() {
  local name=$1 files=$2 needed depends packed
  shift 2
  local package=("$scratch"/deb/${name}_*.deb)
  [ ${#package[@]} -eq 1 ] && [ -f "${package[0]}" ] || fail "cpack made no single ${name}_*.deb: $(ls "$scratch/deb")"
  field() { dpkg-deb -f "${package[0]}" "$1"; }
  [ "$(field Package)" = "$name" ] || fail "the package is named $(field Package), not $name"
  [ "$(field Version)" = "$newest_release" ] || fail "$name's version is $(field Version), not $newest_release"
  # The project has no address of its own to give: none is made up.
  [ "$(field Maintainer)" = "The Driftmark project" ] || fail "$name's maintainer is $(field Maintainer)"
  depends=$(field Depends)
  for needed in "$@"; do
    [[ ", $depends" == *", $needed"* ]] || fail "$name does not depend on $needed: $depends"
  done
  if [[ " $* " != *" libqt6core6 "* ]] && [[ "$depends" == *qt* ]]; then
    fail "$name depends on Qt: $depends"
  fi
  say "package $(basename "${package[0]}"): depends on $depends"

  dpkg-deb -c "${package[0]}" >"$scratch/contents.txt" || fail "dpkg-deb cannot list ${package[0]}"
  packed=$(awk '$1 !~ /^d/ { print $6 }' "$scratch/contents.txt" | sed 's|^\./usr/||' | sort)
  diff <($files | sort) <(echo "$packed") >"$scratch/packed.diff" ||
    fail "$name's files under /usr are not its installed ones (< installed only, > packed only):
$(cat "$scratch/packed.diff")"
  awk '$1 !~ /^d/ {
    want = $6 ~ /^\.\/usr\/bin\// ? "-rwxr-xr-x" : "-rw-r--r--"
    if ($1 != want || $2 != "root/root") print "  " $1, $2, $6
  }' "$scratch/contents.txt" >"$scratch/modes.txt"
  [ ! -s "$scratch/modes.txt" ] || fail "$name has files of the wrong owner or mode (programs root's 755, data root's 644):
$(cat "$scratch/modes.txt")"
  say "package $name: its installed files under /usr, owned by root, programs 755, data 644"

  rm -rf "$scratch/unpacked"
  dpkg-deb -x "${package[0]}" "$scratch/unpacked" || fail "dpkg-deb cannot unpack ${package[0]}"
  check_copyright "$name" "$scratch/unpacked/usr/share/doc/$name/copyright"
  check_changelog "$name" "$scratch/unpacked/usr/share/doc/$name/changelog.Debian.gz"
  say "package $name: a machine-readable copyright, and a changelog of version $newest_release"
}
check_package driftmark gui_files libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libicu libmount1 libblkid1 qt6-qpa-plugins xdg-utils
check_package driftmark-cli cli_files libc6 libstdc++6 libicu libmount1 libblkid1

# The system units' user, made by the package's postinst where dpkg would run it, in a root of
# the test's own (DPKG_ROOT, as dpkg sets it for such a root): a system user of its own group,
# at home in the units' state folder, that cannot log in; made once however often it runs.
cli_package=("$scratch"/deb/driftmark-cli_*.deb)
dpkg-deb -e "${cli_package[0]}" "$scratch/control" || fail "dpkg-deb cannot unpack the control files of ${cli_package[0]}"
[ "$(stat -c %a "$scratch/control/postinst" 2>/dev/null)" = 755 ] || fail "driftmark-cli has no postinst of mode 755"
sh -n "$scratch/control/postinst" || fail "driftmark-cli's postinst is no shell script"
if command -v systemd-sysusers >/dev/null; then
  root=$scratch/root
  mkdir -p "$root/etc" "$root/usr/lib/sysusers.d"
  cp "$scratch/unpacked/usr/lib/sysusers.d/driftmark.conf" "$root/usr/lib/sysusers.d/"
  for run in first again; do
    DPKG_ROOT=$root sh "$scratch/control/postinst" configure >"$scratch/postinst.log" 2>&1 ||
      fail "driftmark-cli's postinst configure failed ($run): $(cat "$scratch/postinst.log")"
  done
  user=$(grep '^driftmark:' "$root/etc/passwd")
  IFS=: read -r _ _ uid gid _ home shell <<<"$user"
  [ "$(grep -c '^driftmark:' "$root/etc/passwd")" -eq 1 ] && [ "$uid" -lt 1000 ] && [ "$uid" -gt 0 ] &&
    [ "$home" = /var/lib/driftmark ] && [ "$shell" = /usr/sbin/nologin ] ||
    fail "the postinst made no single system user driftmark at home in /var/lib/driftmark without a login: $user"
  grep -q "^driftmark:x:$gid:\$" "$root/etc/group" || fail "the user driftmark has no group of its own: $(cat "$root/etc/group")"
  say "package driftmark-cli: its postinst makes the system user driftmark ($uid), once, without a login"
else
  say "package driftmark-cli: its postinst not run: systemd-sysusers is not installed (package systemd)"
fi
say "PASSED"
