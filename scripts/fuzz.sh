#!/usr/bin/env bash
# Runs one fuzz target by hand: builds it with clang and libFuzzer in
# build/fuzz and runs it on a working copy of its seed corpus (the seeds in
# the repository stay as they are). Further arguments go to libFuzzer, e.g.
#     scripts/fuzz.sh ini_text -runs=10000000 -jobs=2 -workers=2
#     scripts/fuzz.sh template_record -max_total_time=600
# With no target name it lists the targets. A crash leaves crash-* in
# build/fuzz/runs/NAME; see README "Fuzzing a reader".
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
vpr_install_packages "${vpr_packages[@]}" "${vpr_fuzz_packages[@]}"

# Each target is a <name>_fuzz.cpp in a fuzz/ folder, with its seed corpus
# in corpus/<name> beside it: found in the tree, so no target is left out.
declare -A corpus=()
while IFS= read -r source; do
    target="$(basename "$source" _fuzz.cpp)"
    corpus[$target]="$(dirname "$source")/corpus/$target"
done < <(find . -path ./build -prune -o -path '*/fuzz/*_fuzz.cpp' -print | sort)
name="${1:-}"
if [ -z "$name" ] || [ -z "${corpus[$name]:-}" ]; then
    echo "usage: scripts/fuzz.sh TARGET [LIBFUZZER-OPTION...]"
    echo "targets: $(printf '%s\n' "${!corpus[@]}" | sort | tr '\n' ' ')"
    exit 2
fi
shift

build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVPR_FUZZ=ON -DVPR_TESTS=OFF -DVPR_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target "${name}_fuzz"

runs="$build/runs/$name"
mkdir -p "$runs/corpus"
cp -n "${corpus[$name]}"/* "$runs/corpus/"
cd "$runs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
exec "../../bin/${name}_fuzz" "$@" corpus
