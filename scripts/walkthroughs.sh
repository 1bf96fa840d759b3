#!/usr/bin/env bash
# Follows the README's walk-throughs as a person would: every indented code
# block from the section "Installing the administration module" on, in the
# README's order, in one shell, against the release tree (build/release).
# The blocks run in a scratch folder that sees the checkout's scripts/,
# shellext/, platform/ and build/, with every /tmp/ of the blocks standing for
# a tmp/ folder inside it, so that nothing lands in the checkout or in /tmp.
# The README's own build lines (cmake ...) are left to this script, which
# builds the tree first unless --no-build is given. The first command that
# fails stops the run and names its section and line; everything the
# commands print goes to walkthroughs.log in the scratch folder.
#
#   scripts/walkthroughs.sh [--no-build] [--keep] [--list]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

build=yes keep=no list=no
for arg in "$@"; do
    case "$arg" in
        --no-build) build=no ;;
        --keep) keep=yes ;;
        --list) list=yes ;;
        *) echo "usage: scripts/walkthroughs.sh [--no-build] [--keep] [--list]" >&2; exit 2 ;;
    esac
done

# The README's code blocks, from the first walk-through on, as one script:
# a marker line before each section's first block, the block's lines with
# their indent removed.
extract() {
    awk -v tmp="$1" '
        /^## Installing the administration module/ { started = 1 }
        /^#/ { section = $0; sub(/^#+ */, "", section); gsub(/[^A-Za-z0-9 .,:-]/, "", section); prose = 1; next }
        !started { next }
        /^    / && (inblock || prose) {
            if (section != marked) { printf "__section %s\n", section; marked = section }
            line = substr($0, 5)
            if (line ~ /^cmake /) line = ": " line
            gsub("/tmp/", tmp "/", line)
            print line
            inblock = 1; prose = 0; next
        }
        /^$/ { if (inblock) print ""; else prose = 1; next }
        { inblock = 0; prose = 0 }
    ' "$here/README.md"
}

if [ "$list" = yes ]; then
    extract /tmp | sed -n 's/^__section //p'
    exit 0
fi

if [ "$build" = yes ]; then
    source "$here/scripts/setup.sh"
    vpr_install_packages
    cmake -S "$here" -B "$here/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVPR_TESTS=OFF \
        -DVPR_BENCHMARKS=OFF >/dev/null
    cmake --build "$here/build/release" >/dev/null
fi

scratch="$(mktemp -d /tmp/vpr-walkthroughs.XXXXXX)"
if [ "$keep" = no ]; then trap 'rm -rf "$scratch"' EXIT; fi
mkdir "$scratch/tmp"
for entry in scripts shellext platform build; do ln -s "$here/$entry" "$scratch/$entry"; done

{
    echo 'set -e'
    echo '__section() { echo "== $*" >&3; echo "== $*"; __current="$*"; }'
    echo 'trap '\''echo "FAILED in \"$__current\" at walk.sh line $LINENO: $BASH_COMMAND" >&3'\'' ERR'
    extract "$scratch/tmp"
} > "$scratch/walk.sh"

cd "$scratch"
if timeout 1200 env -u LD_LIBRARY_PATH bash "$scratch/walk.sh" 3>&1 >"$scratch/walkthroughs.log" 2>&1; then
    echo "walkthroughs: every walk-through of the README ran"
else
    status=$?
    echo "walkthroughs: failed (exit $status); the last lines of walkthroughs.log:" >&2
    tail -n 25 "$scratch/walkthroughs.log" >&2
    [ "$keep" = yes ] && echo "(kept: $scratch)" >&2
    exit 1
fi
