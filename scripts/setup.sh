#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing.
# Sourced by test.sh, demo.sh and walkthroughs.sh, which build with vpr_build;
# safe to run on its own.
set -euo pipefail

# linux-libc-dev: the kernel's headers, which the platform layer includes
# (inotify, io_uring, openat2); g++ usually brings it, named here all the same.
vpr_packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev
              libsqlite3-dev linux-libc-dev)
# Only scripts/fuzz.sh needs these: clang and its runtime, which holds
# libFuzzer (Debian 12's clang only recommends it, and we install no
# recommendations).
vpr_fuzz_packages=(clang libclang-rt-14-dev)

# Installs the packages named (by default the build's) that are missing.
vpr_install_packages() {
    local wanted=("$@")
    if [ ${#wanted[@]} -eq 0 ]; then wanted=("${vpr_packages[@]}"); fi
    local missing=()
    for pkg in "${wanted[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The trees the scripts build: the release tree people use (the programs and
# modules alone, no sanitizers), and the tests tree (every test, with
# AddressSanitizer and UndefinedBehaviorSanitizer) that scripts/test.sh runs.
vpr_release_flags=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DVPR_TESTS=OFF -DVPR_BENCHMARKS=OFF)
vpr_test_flags=(-G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g" -DVPR_SANITIZE=ON -DVPR_BENCHMARKS=OFF)

# vpr_build CHECKOUT TREE [TARGET...]: configures and builds build/release or
# build/test of the checkout (only the targets named, when any), with the
# build tool's own progress showing: one line updated in place on a terminal,
# a line a step otherwise. It says first how long a first build takes.
vpr_build() {
    local here="$1" tree="$2"
    shift 2
    local flags what minutes
    case "$tree" in
        build/release) flags=("${vpr_release_flags[@]}") what="the release tree" minutes="3 to 11" ;;
        build/test) flags=("${vpr_test_flags[@]}") what="the tests tree" minutes="10 to 30" ;;
        *) echo "vpr_build: no tree $tree" >&2; return 2 ;;
    esac
    local part="" whole="about $minutes minutes"
    if [ $# -gt 0 ]; then part=", the targets $*" whole="part of the whole tree's $minutes minutes"; fi
    if [ -d "$here/$tree/bin" ]; then
        echo "Building $what ($tree$part): what changed since its last build."
    else
        echo "Building $what ($tree$part) for the first time: $whole, as the machine's cores" \
             "allow; later builds redo only what changed."
    fi
    cmake -S "$here" -B "$here/$tree" "${flags[@]}" >/dev/null || return
    if [ $# -gt 0 ]; then set -- --target "$@"; fi
    cmake --build "$here/$tree" "$@"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    vpr_install_packages
fi
