#!/usr/bin/env bash
# Fresh machine to green tests: installs what is missing, then
#  - builds the release tree people use (build/release: the programs and
#    modules alone, no sanitizers) and runs there, with no LD_LIBRARY_PATH,
#    the main job (scripts/demo.sh) and every walk-through of the README
#    (scripts/walkthroughs.sh);
#  - builds every test with AddressSanitizer and UndefinedBehaviorSanitizer
#    (build/test) and runs them.
# Exits non-zero when any of the three failed; the tests run either way.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
vpr_install_packages
unset LD_LIBRARY_PATH

release=build/release
cmake -S . -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVPR_TESTS=OFF -DVPR_BENCHMARKS=OFF >/dev/null
cmake --build "$release"
failed=()
scripts/demo.sh --no-build || failed+=("the main job (scripts/demo.sh)")
scripts/walkthroughs.sh --no-build || failed+=("the README's walk-throughs (scripts/walkthroughs.sh)")

build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
      -DVPR_SANITIZE=ON -DVPR_BENCHMARKS=OFF
cmake --build "$build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || failed+=("the tests (ctest)")

if [ ${#failed[@]} -gt 0 ]; then
    printf 'FAILED: %s\n' "${failed[@]}" >&2
    exit 1
fi
