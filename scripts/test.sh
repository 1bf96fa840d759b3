#!/usr/bin/env bash
# Fresh machine to green tests: installs what is missing, then
#  - builds the release tree people use (build/release: the programs and
#    modules alone, no sanitizers) and runs there, with no LD_LIBRARY_PATH,
#    the main job (scripts/demo.sh);
#  - builds every test with AddressSanitizer and UndefinedBehaviorSanitizer
#    (build/test);
#  - runs every walk-through of the README (scripts/walkthroughs.sh), from
#    the release tree, and the shell's from the tests tree, which its test
#    extension needs;
#  - runs the tests.
# Ends with one line per part; exits non-zero when any part failed, each
# part running whatever became of the others.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
vpr_install_packages
unset LD_LIBRARY_PATH

summary=()  # one line per part, printed at the end
failed=0
passed() { summary+=("$1"); }
failure() { summary+=("FAILED: $1"); failed=1; }
output="$(mktemp)"
trap 'rm -f "$output"' EXIT

if vpr_build "$PWD" build/release; then
    passed "release build (build/release): built"
    if scripts/demo.sh --no-build; then passed "the main job (scripts/demo.sh): passed"
    else failure "the main job (scripts/demo.sh)"; fi
else
    failure "release build (build/release); the main job and the walk-throughs cannot run"
fi

tests_built=yes
vpr_build "$PWD" build/test || tests_built=no

if [ -x build/release/bin/kmadmin ]; then
    if scripts/walkthroughs.sh --no-build | tee "$output"; then
        compared="$(sed -n 's/^walkthroughs: .* and \([0-9]*\) outputs were as the README shows them$/\1/p' "$output")"
        passed "the README's walk-throughs (scripts/walkthroughs.sh): passed, ${compared:-?} outputs as the README shows them"
    else
        failure "the README's walk-throughs (scripts/walkthroughs.sh)"
    fi
fi

if [ "$tests_built" = yes ]; then
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    status=0
    ctest --test-dir build/test --output-on-failure -j "$(nproc)" | tee "$output" || status=$?
    # ctest's own count: "100% tests passed, 0 tests failed out of 1234".
    count="$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests failed out of \([0-9]*\)$/\1 \2/p' "$output")"
    tests="the tests (ctest, build/test)"
    if [ -n "$count" ]; then
        read -r failing total <<<"$count"
        tests="$tests: $((total - failing)) of $total passed"
    fi
    if [ "$status" -eq 0 ]; then passed "$tests"; else failure "$tests"; fi
else
    failure "the tests tree's build (build/test); the tests cannot run"
fi

echo
echo "== scripts/test.sh:"
printf '%s\n' "${summary[@]}"
exit "$failed"
