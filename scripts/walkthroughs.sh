#!/usr/bin/env bash
# Follows the README's walk-throughs as a person would: every indented code
# block from the section "Printing a template" on, in the README's order,
# against the release tree (the checkout's build/release, which the blocks
# name as $PWD/build/release/bin), and a section that needs the tests' own
# programs (the shell's: its test extension) against the tests tree
# (build/test, which it names so). Each section runs
# in a fresh shell of its own (no VPR_MACHINE, no variable of an earlier
# section, no LD_LIBRARY_PATH), so that a section's first block must set what
# it uses. The shells run in a scratch folder that sees the checkout's
# scripts/, shellext/, platform/ and build/, with every /tmp/ of the blocks
# standing for a tmp/ folder inside it, so that nothing lands in the checkout
# or in /tmp. The README's own build lines (cmake ...) are left to this
# script, which builds the trees first unless --no-build is given: the
# release tree whole, and of the tests tree the targets the README's line
# "cmake --build build/test --target ..." names.
#
# What a command prints is checked too. The README's one form for it: a
# paragraph that ends in "prints:", then an indented block of the expected
# lines, which is what the code block before that paragraph prints (standard
# output and error together), line for line. In an expected block
#   - a line "..." stands for any number of lines (none too);
#   - "..." within a line stands for any text there, for what varies from run
#     to run (a process id, a time, a date);
#   - trailing blanks and blank last lines do not count, and backspaces and
#     carriage returns are taken as a terminal shows them.
# Before the comparison the scratch folder's paths in what was printed are
# turned back into the README's (/tmp/..., Z:\tmp\...); a path of the
# checkout itself reads "...".
#
# The first command that fails, or the first block whose output differs,
# stops the run and names its section; everything the blocks print goes to
# walkthroughs.log in the scratch folder. A file the blocks leave in the
# checkout's stand-in (a person's checkout) fails the run too.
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

# Splits the README, from the first walk-through on, into DIR: for section N
# the script DIR/N.sh (its code blocks, indent removed; before block K the line
# that sends what follows to DIR/out/K) and its title DIR/N.name; for each
# expected block the lines DIR/expect/K, with the README lines of the code
# block and of the expected block in DIR/expect/K.where.
extract() {
    local dir="$1" tmp="$2"
    mkdir -p "$dir/out" "$dir/expect"
    awk -v dir="$dir" -v tmp="$tmp" '
        function close_block() {
            if (kind == "expect") close(expectfile)
            kind = ""
        }
        /^## Printing a template/ { started = 1 }
        /^#/ {
            close_block()
            title = $0; sub(/^#+ */, "", title); gsub(/[^A-Za-z0-9 .,:()-]/, "", title)
            prose = 1; last = ""
            if (started) { ++section; script = dir "/" sprintf("%02d", section) ".sh"; print title > (dir "/" sprintf("%02d", section) ".name") }
            next
        }
        !started { next }
        /^    / && (kind != "" || prose) {
            line = substr($0, 5)
            if (kind == "") {
                if (last ~ /prints:$/) {
                    if (block == 0 || expected[block]) {
                        printf "README line %d: an expected block with no code block before it\n", NR > "/dev/stderr"
                        exit 1
                    }
                    kind = "expect"; expected[block] = 1
                    expectfile = dir "/expect/" block
                    printf "README line %d, what it prints: line %d\n", blockline, NR > (expectfile ".where")
                    close(expectfile ".where")
                } else {
                    kind = "run"; ++block; blockline = NR
                    printf "exec >\"%s/out/%d\" 2>&1\n", dir, block > script
                }
                prose = 0
            }
            if (kind == "expect") { print line > expectfile; next }
            if (line ~ /^cmake /) line = ": " line
            gsub("/tmp/", tmp "/", line)
            print line > script
            next
        }
        /^$/ {
            if (kind == "run") print "" > script
            else if (kind == "expect") print "" > expectfile
            else prose = 1
            next
        }
        { close_block(); prose = 0; last = $0 }
    ' "$here/README.md"
}

# Compares what a block printed (ACTUAL) with the README's lines (EXPECTED),
# after the masking described above; prints where they part and fails when
# they differ.
compare() {
    local actual="$1" expected="$2" scratch="$3"
    awk -v scratch="$scratch" -v expected="$expected" '
        # What a terminal shows of a line: a backspace steps back, a carriage
        # return goes to the start, later characters overwrite.
        function render(text,   out, pos, i, c) {
            out = ""; pos = 0
            for (i = 1; i <= length(text); ++i) {
                c = substr(text, i, 1)
                if (c == "\b") { if (pos > 0) --pos }
                else if (c == "\r") pos = 0
                else { out = substr(out, 1, pos) c substr(out, pos + 2); ++pos }
            }
            sub(/[ \t]+$/, "", out)
            return out
        }
        function replace_all(text, from, to,   at, result) {
            result = ""
            while ((at = index(text, from)) > 0) { result = result substr(text, 1, at - 1) to; text = substr(text, at + length(from)) }
            return result text
        }
        function mask(text,   windows) {
            text = replace_all(text, scratch "/tmp/", "/tmp/")
            windows = replace_all("Z:" scratch, "/", "\\")
            text = replace_all(text, windows "\\tmp\\", "Z:\\tmp\\")
            text = replace_all(text, windows, "...")
            return replace_all(text, scratch, "...")
        }
        # A line of the README against a line printed: "..." is any text.
        function line_matches(want, got,   parts, n, i, at) {
            if (index(want, "...") == 0) return want == got
            n = split(want, parts, /\.\.\./)
            if (substr(got, 1, length(parts[1])) != parts[1]) return 0
            got = substr(got, length(parts[1]) + 1)
            for (i = 2; i < n; ++i) {
                if (parts[i] == "") continue
                if ((at = index(got, parts[i])) == 0) return 0
                got = substr(got, at + length(parts[i]))
            }
            return length(got) >= length(parts[n]) && substr(got, length(got) - length(parts[n]) + 1) == parts[n]
        }
        { got[++m] = mask(render($0)) }
        END {
            while ((getline line < expected) > 0) { sub(/[ \t]+$/, "", line); want[++n] = line }
            while (n > 0 && want[n] == "") --n
            while (m > 0 && got[m] == "") --m
            # ok[i, j]: the README lines from i on match the printed lines from j on.
            for (j = m + 1; j >= 1; --j) ok[n + 1, j] = (j == m + 1)
            for (i = n; i >= 1; --i) {
                for (j = m + 1; j >= 1; --j) {
                    if (want[i] == "...") ok[i, j] = ok[i + 1, j] || (j <= m && ok[i, j + 1])
                    else ok[i, j] = j <= m && line_matches(want[i], got[j]) && ok[i + 1, j + 1]
                }
            }
            if (ok[1, 1]) exit 0
            # The first README line that no way of matching gets past.
            reach[1, 1] = 1; best = 1
            for (i = 1; i <= n; ++i) for (j = 1; j <= m + 1; ++j) {
                if (!reach[i, j]) continue
                if (i > best) best = i
                if (want[i] == "...") { reach[i + 1, j] = 1; if (j <= m) reach[i, j + 1] = 1 }
                else if (j <= m && line_matches(want[i], got[j])) reach[i + 1, j + 1] = 1
            }
            if (best > n) printf "the README shows every line, but the block printed more after them\n"
            else printf "expected line %d of the README block is not printed where it shows it:\n    %s\n", best, want[best]
            printf "the block printed (masked):\n"
            for (j = 1; j <= m; ++j) printf "    %s\n", got[j]
            exit 1
        }
    ' "$actual"
}

if [ "$list" = yes ]; then
    listing="$(mktemp -d)"
    trap 'rm -rf "$listing"' EXIT
    extract "$listing" /tmp
    cat "$listing"/*.name
    exit 0
fi

if [ "$build" = yes ]; then
    source "$here/scripts/setup.sh"
    vpr_install_packages
    vpr_build "$here" build/release
    tests_targets="$(sed -n 's/^    cmake --build build\/test --target //p' "$here/README.md")"
    # shellcheck disable=SC2086  # one word a target
    if [ -n "$tests_targets" ]; then vpr_build "$here" build/test $tests_targets; fi
fi

scratch="$(mktemp -d /tmp/vpr-walkthroughs.XXXXXX)"
if [ "$keep" = no ]; then trap 'rm -rf "$scratch"' EXIT; fi
mkdir "$scratch/tmp"
for entry in scripts shellext platform build; do ln -s "$here/$entry" "$scratch/$entry"; done
walk="$scratch/walk"
extract "$walk" "$scratch/tmp"

# The log: what every block printed so far, in order.
write_log() {
    local out
    : >"$scratch/walkthroughs.log"
    for out in $(ls "$walk/out" | sort -n); do
        { echo "== block $out"; cat "$walk/out/$out"; } >>"$scratch/walkthroughs.log"
    done
}
give_up() {
    write_log
    echo "walkthroughs: failed; the last lines of walkthroughs.log:" >&2
    tail -n 25 "$scratch/walkthroughs.log" >&2
    [ "$keep" = yes ] && echo "(kept: $scratch)" >&2
    exit 1
}

# Each tree the sections run from is built (with --no-build, by the person).
for script in "$walk"/*.sh; do
    for tree in $(grep -o 'build/[a-z]*/bin' "$script" | sort -u); do
        if [ ! -d "$here/$tree" ]; then
            echo "walkthroughs: \"$(cat "${script%.sh}.name")\" runs from ${tree%/bin}, which is not built;" \
                 "run without --no-build, or build it as the section says" >&2
            exit 1
        fi
    done
done

checked=0
cd "$scratch"
for script in "$walk"/*.sh; do
    name="$(cat "${script%.sh}.name")"
    echo "== $name"
    before="$(ls "$walk/out" | wc -l)"
    {
        echo 'set -eu'
        echo "trap 'echo \"FAILED in \\\"$name\\\" at line \$LINENO of $script: \$BASH_COMMAND\" >&3' ERR"
        cat "$script"
    } >"$script.run"
    if ! timeout 1200 env -u VPR_MACHINE -u LD_LIBRARY_PATH bash "$script.run" 3>&1 </dev/null; then
        echo "FAILED in \"$name\""
        give_up
    fi
    # The expected blocks of the code blocks this section ran.
    for out in $(ls "$walk/out" | sort -n | tail -n +$((before + 1))); do
        [ -f "$walk/expect/$out" ] || continue
        if ! report="$(compare "$walk/out/$out" "$walk/expect/$out" "$scratch")"; then
            echo "FAILED in \"$name\": what the block prints differs from the README ($(cat "$walk/expect/$out.where"))"
            echo "$report"
            give_up
        fi
        checked=$((checked + 1))
    done
done
write_log
# What a person types from the checkout must leave nothing in it.
left="$(ls -A "$scratch" | grep -vxE 'scripts|shellext|platform|build|tmp|walk|walkthroughs.log' || true)"
if [ -n "$left" ]; then
    echo "walkthroughs: the walk-throughs left files in the checkout's folder: $(echo $left)" >&2
    exit 1
fi
echo "walkthroughs: every walk-through of the README ran, and $checked outputs were as the README shows them"
