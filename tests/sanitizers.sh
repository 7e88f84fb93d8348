#!/bin/bash
# The tests once more under the sanitizers, as the test command runs them after the Release
# build's tests: AddressSanitizer and UndefinedBehaviorSanitizer over the logic's and the
# command line's tests, ThreadSanitizer over the walk and the threads that read its folders
# ahead or digest its files. A finding fails the test that met it. The window's tests are not among them: their
# build and run under the sanitizers would double the command's time, and the logic they
# drive is the one the tests here run.
#
# Usage: tests/sanitizers.sh   (from anywhere; builds in build-asan and build-tsan)
set -euo pipefail
cd "$(dirname "$0")/.."

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

# The sanitizers' runtime needs file descriptors of its own (UBSan reads memory through a pipe
# to tell whether it can be read): a test that uses up every descriptor on purpose leaves it
# none, and it then reports the vptr of the folder just opened as invalid.
needs_every_descriptor='^DescriptorsRunShort\.AWalkThatCannotGoOnIsAnErrorNamingTheFolder$'

# check <build folder> <sanitizers> <test labels> <targets...>
check() {
  local build=$1 sanitize=$2 labels=$3
  shift 3
  # Warnings are the Release build's check: GCC's manual advises against -Werror with the
  # sanitizers, whose instrumentation makes it warn falsely (maybe-uninitialized in std::regex).
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DDRIFTMARK_WERROR=OFF -DDRIFTMARK_SANITIZE="$sanitize" "${launcher[@]}" >/dev/null
  cmake --build "$build" -j"$(nproc)" --target "$@"
  ctest --test-dir "$build" -L "$labels" -E "$needs_every_descriptor" --output-on-failure -j2
}

check build-asan address,undefined '^(core|cli)$' driftmark_core_tests driftmark_cli_tests
check build-tsan thread '^threads$' driftmark_thread_tests
