#!/bin/bash
# A server's build: the command line alone, configured with the window and the tests left out
# and with Qt and GoogleTest unfindable, as on a machine that has neither installed. It must
# configure, build driftmark-cli and its manual page, run, link no Qt library, and pack the
# driftmark-cli package alone, whose declared dependencies name no Qt package.
#
# Usage: headless_build.sh <source folder> <cmake> <cpack>
set -u

say() { echo "headless_build: $*"; }
fail() {
  echo "headless_build: FAILED: $*" >&2
  exit 1
}

source=${1:?usage: headless_build.sh <source folder> <cmake> <cpack>}
cmake=${2:?usage: headless_build.sh <source folder> <cmake> <cpack>}
cpack=${3:?usage: headless_build.sh <source folder> <cmake> <cpack>}
command -v dpkg-deb >/dev/null || { echo "headless_build: SKIPPED: dpkg-deb is not installed"; exit 77; }
scratch=$(mktemp -d) || fail "cannot make a scratch folder"
trap 'rm -rf "$scratch"' EXIT
build=$scratch/build

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
"$cmake" -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDRIFTMARK_WINDOW=OFF -DBUILD_TESTING=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON "${launcher[@]}" >"$scratch/configure.log" 2>&1 ||
  fail "configuring without Qt and GoogleTest failed: $(tail -20 "$scratch/configure.log")"
"$cmake" --build "$build" -j"$(nproc)" --target driftmark-cli driftmark_manual >"$scratch/build.log" 2>&1 ||
  fail "building driftmark-cli without Qt failed: $(tail -20 "$scratch/build.log")"
say "configured and built driftmark-cli with Qt and GoogleTest unfindable"

[ ! -e "$build/driftmark" ] || fail "the window was built"
version=$("$build/driftmark-cli" --version 2>&1) || fail "driftmark-cli --version failed: $version"
libraries=$(ldd "$build/driftmark-cli") || fail "ldd cannot read driftmark-cli"
if grep -i 'libQt' <<<"$libraries"; then fail "driftmark-cli links Qt"; fi
say "driftmark-cli runs ($version) and links no Qt library"

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/deb" >"$scratch/cpack.log" 2>&1 ||
  fail "cpack -G DEB failed: $(tail -20 "$scratch/cpack.log")"
packages=("$scratch"/deb/*.deb)
[ ${#packages[@]} -eq 1 ] && [[ "${packages[0]##*/}" == driftmark-cli_*.deb ]] ||
  fail "cpack made other packages than driftmark-cli alone: $(ls "$scratch/deb")"
depends=$(dpkg-deb -f "${packages[0]}" Depends)
if grep -i 'qt' <<<"$depends"; then fail "driftmark-cli's package depends on Qt: $depends"; fi
say "cpack made ${packages[0]##*/} alone, depending on: $depends"
