#!/usr/bin/env bash
# The main job, from an installer to a person's desktop, in the release tree
# that people build:
#   1. an installer of the sample application (fake_setup, "Fake App") is
#      recorded with imprxcmd into a template and copies of its new files;
#   2. the administration module is installed on a workstation with a
#      directory tree, and the administrator, by kmadmin script, makes an
#      application object from that template with the creation wizard,
#   3. associates jdoe with it on its Associations page and gives it to
#      jdoe's desktop and Start Menu on jdoe's Applications page;
#   4. jdoe logs on: the loader installs the shell extension, EXPLORER.EXE
#      shows the application, and opening it launches it;
#   5. the installer's files, ini values, registry values and shortcut are
#      on the workstation, and the program ran.
# Each step prints what a person would look at; long texts go to files in
# the demo's folder (named at the start). Exit 0 only when every step's
# evidence is there; otherwise the failing step is named and the exit is 1.
#
#   scripts/demo.sh [--no-build] [DIR]     (DIR: the demo's folder, made anew)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"

build=yes
if [ "${1:-}" = "--no-build" ]; then build=no; shift; fi
if [ $# -gt 1 ]; then echo "usage: scripts/demo.sh [--no-build] [DIR]" >&2; exit 2; fi
if [ "$build" = yes ]; then
    source scripts/setup.sh
    vpr_install_packages
    vpr_build "$here" build/release
fi
bin="$here/build/release/bin"
[ -x "$bin/kmadmin" ] || { echo "demo: the release tree is not built (run without --no-build)" >&2; exit 1; }

work="${1:-$(mktemp -d /tmp/vpr-demo.XXXXXX)}"
# A folder given is made anew, so it must be new, empty or an earlier demo's.
if [ -n "$(ls -A "$work" 2>/dev/null)" ] && [ ! -f "$work/log.txt" ]; then
    echo "demo: $work holds files of its own; name a new folder" >&2
    exit 2
fi
rm -rf "$work" && mkdir -p "$work" && work="$(cd "$work" && pwd)"
echo "The demo's files: $work"

step_name=""
step() { step_name="$1"; echo; echo "== $1"; }
fail() { echo "FAILED in step \"$step_name\": $*" >&2; echo "(the programs' output is in $work/log.txt)" >&2; exit 1; }
# Runs a program of the build, its output into the log; stops the demo if it fails.
run() {
    local status=0
    "$@" >>"$work/log.txt" 2>&1 || status=$?
    [ $status -eq 0 ] || fail "$(basename "$1") ${*:2} exited with $status"
}
# Shows a line of evidence.
show() { echo "   $1"; }
# The lines of standard input on one line, separated by "; ".
joined() { awk 'NR > 1 { printf "; " } { printf "%s", $0 }'; }
expect() { # TEXT FILE: the file holds the text
    grep -qF -- "$1" "$2" 2>/dev/null || fail "expected \"$1\" in $2"
}

# -------------------------------------------------------------------------
step "1. Recording the installer of Fake App with imprxcmd"
rec="$work/recorder"
run "$bin/vprmachine" create "$rec"
export VPR_MACHINE="$rec"
run "$bin/fake_setup" prepare
run "$bin/imprxcmd" before
run "$bin/fake_setup"
run "$bin/imprxcmd" after
run "$bin/imprxcmd" make 'C:\OUT\fakeapp.qmt' 'C:\OUT\FILES' --name "Fake App" \
    --caption "The fake application" --target 'C:\Program Files\Fake App'
# qmtdump writes its text beside the machine, on the host: no machine for it.
(cd "$work" && env -u VPR_MACHINE "$bin/qmtdump" "$rec/c/OUT/fakeapp.qmt" fakeapp.qxt >>"$work/log.txt" 2>&1) ||
    fail "qmtdump could not print the template"
expect "Target=%TARGET_PATH%\\fakeapp.exe" "$work/fakeapp.qxt"
expect "Identifier=Wallpaper" "$work/fakeapp.qxt"
show "template C:\\OUT\\fakeapp.qmt: $(grep -c '^\[' "$work/fakeapp.qxt") entries (as text: fakeapp.qxt)"
show "copies of the new and changed files, in C:\\OUT\\FILES (filedef.txt):"
sed 's/\r$//; s/^/     /' "$rec/c/OUT/FILES/filedef.txt"

# -------------------------------------------------------------------------
step "2. The administrator makes an application object from the template"
ws="$work/desk"
run "$bin/vprmachine" create "$ws" --platform nt4 --user jdoe
export VPR_MACHINE="$ws"
tree="$ws/acme.tree"
run "$bin/vprdir" create "$tree" ACME admin.acme
run "$bin/vprdir" add "$tree" acme Organization
run "$bin/vprdir" add "$tree" sales.acme "Organizational Unit"
run "$bin/vprdir" add "$tree" admin.acme User
run "$bin/vprdir" add "$tree" jdoe.sales.acme User
run "$bin/vprmachine" set tree.ACME.store "$tree"
run "$bin/vprmachine" set tree.ACME.user admin.acme
run "$bin/vprmachine" set tree.ACME.authenticated 1
# The copies are on the file server the workstations read: \\SERVER\APPS.
run "$bin/vprmachine" set 'unc.\\SERVER\APPS' "$rec/c/OUT"
run scripts/install-admin.sh --machine "$ws"
run "$bin/vprmachine" copy "$rec/c/OUT/fakeapp.qmt" 'C:\PUBLIC\VPRLIB\QMTFILES\FAKEAPP.QMT'
cat > "$work/create.kma" <<'END'
answer ok The schema has been updated
dialog 330
  choose 1500 ACME
  ok
end
context sales.acme
dialog 336
  check 5032 on
  press 5033
end
dialog 337
  choose 5038 Fake App
  set 5044 FakeApp
  press 5042
end
dialog 338
  set 5047 \\SERVER\APPS\FILES
  press 5049
end
dialog 339
  press 5026
end
dialog 361
  wait
end
create App:Application
details FakeApp.sales.acme
  page Identification
  check 5090 on
  set 1403 C:\Program Files\Fake App\fakeapp.exe
  ok
END
"$bin/kmadmin" "$work/create.kma" >"$work/create.txt" 2>&1 || fail "kmadmin create.kma exited with $? (see create.txt)"
expect "created FakeApp.sales.acme" "$work/create.txt"
expect "saved FakeApp.sales.acme (0)" "$work/create.txt"
show "kmadmin: $(grep -m1 'created FakeApp' "$work/create.txt") (the whole run: create.txt)"
"$bin/vprdir" get "$tree" FakeApp.sales.acme App:Path >"$work/path.txt"
expect 'fakeapp.exe' "$work/path.txt"
show "App:Path: $(cat "$work/path.txt")"

# -------------------------------------------------------------------------
step "3. jdoe is associated with it and given it on the desktop and the Start Menu"
cat > "$work/grant.kma" <<'END'
details FakeApp.sales.acme
  page Associations
  pick jdoe.sales.acme
  press 4400
  ok
details jdoe.sales.acme
  page Applications
  choose 4000 FakeApp.sales.acme
  click 4000 40 8
  click 4000 56 8
  ok
END
"$bin/kmadmin" "$work/grant.kma" >"$work/grant.txt" 2>&1 || fail "kmadmin grant.kma exited with $? (see grant.txt)"
"$bin/vprdir" get "$tree" jdoe.sales.acme App:Associations >"$work/associations.txt"
expect 'FakeApp.sales.acme;13;0' "$work/associations.txt"
show "jdoe's App:Associations: $(cat "$work/associations.txt") (launcher, Start Menu, desktop)"

# -------------------------------------------------------------------------
step "4. jdoe logs on; the shell extension shows the application; opening it launches it"
run "$bin/vprlaunch" install
run "$bin/vprlaunch" login jdoe.sales.acme
"$bin/vprlaunch" folders >"$work/folders.txt" 2>&1 || fail "vprlaunch folders exited with $?"
expect "FakeApp.sales.acme" "$work/folders.txt"
printf '#!/bin/sh\n"%s/VprExpLd.exe" "$@"\n[ $? -eq 1 ]\n' "$bin" >"$ws/c/LOADER.SH"
chmod +x "$ws/c/LOADER.SH"
cat > "$ws/shell.txt" <<'END'
run C:\LOADER.SH /s
wait load {5B2D7E10-4C3A-11d0-9E61-00A0C9D4F27B}
desktop
wait shortcut The fake application.lnk
shortcuts
explore VPR Explorer
open ACME
open jdoe.sales.acme
wait row The fake application
list
open The fake application
run C:\LOADER.SH /u /s
wait unload {5B2D7E10-4C3A-11d0-9E61-00A0C9D4F27B}
exit
END
"$ws/c/WINDOWS/EXPLORER.EXE" "$ws/shell.txt" >"$work/shell.txt" 2>&1 || fail "EXPLORER.EXE exited with $? (see shell.txt)"
expect "VPR Explorer" "$work/shell.txt"
expect "opened The fake application" "$work/shell.txt"
show "the shell's desktop: $(grep -m1 'VPR Explorer' "$work/shell.txt" | sed 's/^ *//; s/  */ /g')"
show "jdoe's folder lists: $(grep -m1 '^  The fake application$' "$work/shell.txt" | sed 's/^ *//')"
show "jdoe's desktop shortcut: $(grep -m1 'The fake application.lnk ->' "$work/shell.txt" | sed 's/^ *//')"
grep -q '^error:' "$work/shell.txt" && fail "the shell's script reported an error (see shell.txt)"
show "(the shell's whole run: shell.txt)"

# -------------------------------------------------------------------------
step "5. What the launch put on jdoe's workstation"
app="$ws/c/Program Files/Fake App"
for _ in $(seq 50); do [ -s "$app/fakeapp.log" ] && break; sleep 0.1; done
[ -s "$app/fakeapp.log" ] || fail "the program did not run: no fakeapp.log in C:\\Program Files\\Fake App"
show "files in C:\\Program Files\\Fake App: $(cd "$app" && find . -type f ! -name fakeapp.log | sed 's|^\./||; s|/|\\|g' | sort | joined)"
show "the program ran and wrote in fakeapp.log: $(head -1 "$app/fakeapp.log")"
[ "$(cat "$app/readme.txt")" = "$(cat "$rec/c/Program Files/Fake App/readme.txt")" ] ||
    fail "readme.txt differs from the recorded installation"
expect "Path=C:\\Program Files\\Fake App" "$ws/c/WINDOWS/fakeapp.ini"
show "fakeapp.ini [Settings]: $(grep -v '^\[' "$ws/c/WINDOWS/fakeapp.ini" | tr -d '\r' | joined)"
expect "Wallpaper=fakeapp.bmp" "$ws/c/WINDOWS/win.ini"
show "win.ini [Desktop]: Wallpaper=fakeapp.bmp"
"$bin/vprmachine" reg export 'HKEY_LOCAL_MACHINE\SOFTWARE\Fake Vendor' "$work/registry.reg" >>"$work/log.txt" 2>&1 ||
    fail "the registry key HKEY_LOCAL_MACHINE\\SOFTWARE\\Fake Vendor is missing"
expect '"InstallDir"="C:\\Program Files\\Fake App"' "$work/registry.reg"
# REGEDIT4 text doubles each backslash of a string value; shown as a person reads it.
installDir="$(grep -m1 '^"InstallDir"=' "$work/registry.reg" | sed 's/^"InstallDir"="//; s/"\r\{0,1\}$//; s/\\\\/\\/g')"
show "registry: HKEY_LOCAL_MACHINE\\SOFTWARE\\Fake Vendor\\Fake App\\Settings InstallDir is $installDir (all: registry.reg)"
link="$ws/c/WINDOWS/Profiles/jdoe/Start Menu/Programs/Fake App/Fake App.lnk"
[ -s "$link" ] || fail "no shortcut Programs\\Fake App\\Fake App.lnk in jdoe's Start Menu"
show "shortcut: Start Menu\\Programs\\Fake App\\Fake App.lnk"

echo
echo "Done: the recorded installation reached jdoe's workstation through the directory."
