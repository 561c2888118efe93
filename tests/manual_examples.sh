#!/bin/sh
# SPDX-License-Identifier: MIT
# Usage: manual_examples.sh TOOL MANUAL SAMPLE [README]
# Runs the commands of the manual page's EXAMPLES, as a reader sees them,
# in order: cleaning the numbered links, listing the tests taken and the
# missing answers, on a copy of the sample that has held one test more, and
# so has a stale link, beside a gap and a missing answer; then linking tests
# named 1.in, 1.out, ... into group 100; fails unless each does what the
# manual page says.  MANUAL may be compressed.  With README, the README
# must quote the cleaning command as the manual gives it, on one line.
set -eu
tool=$1
manual=$2
sample=$3
readme=${4:-}

fail() {
	echo "manual_examples: $*" >&2
	exit 1
}
# A run takes milliseconds, seconds on a loaded machine; one that takes a
# minute has hung.
run_tool() { timeout 60 "$tool" || fail "the tool failed or hung, with status $?"; }
# The commands that start with "find" or "d=...; n=1;" in the rendered section,
# each line that ends in a backslash joined to the next.  What a reader
# copies must be plain ASCII, whatever the terminal.
source=$(zcat -f "$manual") || fail "cannot read $manual"
page=$(printf '%s\n' "$source" | LC_ALL=C.UTF-8 groff -man -Tutf8 -rLL=80n -P-cbu 2>/dev/null) ||
	fail "groff failed on $manual"
commands=$(printf '%s\n' "$page" | awk '
	/^[A-Z]/ { inside = $0 == "EXAMPLES"; next }
	!inside { next }
	{ sub(/^ +/, "") }
	joining { line = line " " $0 }
	!joining && /^(find|d=[^;]*; n=1;) / { line = $0 }
	line != "" && /\\$/ { sub(/ *\\$/, "", line); joining = 1; next }
	line != "" { print line; line = ""; joining = 0 }')
[ "$(printf "%s\n" "$commands" | wc -l)" = 4 ] || fail "expected 4 commands in the manual's EXAMPLES, found: $commands"
! printf "%s\n" "$commands" | LC_ALL=C grep -q '[^ -~]' || fail "a command of the manual's EXAMPLES is not plain ASCII: $commands"
clean=$(printf "%s\n" "$commands" | sed -n 1p)
taken=$(printf "%s\n" "$commands" | sed -n 2p)
missing=$(printf "%s\n" "$commands" | sed -n 3p)
link_others=$(printf "%s\n" "$commands" | sed -n 4p)
if [ -n "$readme" ]; then
	grep -qxF "    $clean" "$readme" || fail "$readme does not quote '$clean' as a command line of its own"
fi

top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
cp -r "$sample" "$top/work"
cd "$top/work"
# Test 203 was there for the first run, and has been removed since; a
# regular file at a numbered name above the total, and a source that is a
# link, must stay.
echo input >203.dat
echo answer >203.ans
run_tool >/dev/null
rm 203.dat 203.ans
echo mine >099.dat
mv 301.ans ../301.ans && ln -s ../301.ans 301.ans

sh -c "$clean"
left=$(find . -maxdepth 1 -type l -name '[0-9][0-9][0-9].*' | sort | tr '\n' ' ')
[ "$left" = "./301.ans " ] || fail "'$clean' left the links: $left"
{ [ -f 099.dat ] && [ ! -L 099.dat ]; } || fail "'$clean' removed the regular file 099.dat"

[ "$(run_tool)" = "$(printf 'Total tests:   7\nScore 1 tests: 5')" ] || fail "the second run did not link 7 tests"
{ [ ! -e 008.dat ] && [ ! -L 008.dat ]; } || fail "the stale 008.dat is still there"
expected="001.dat -> 301.dat
002.dat -> 302.dat
003.dat -> 101.dat
004.dat -> 102.dat
005.dat -> 103.dat
006.dat -> 201.dat
007.dat -> 202.dat"
[ "$(sh -c "$taken")" = "$expected" ] || fail "'$taken' printed: $(sh -c "$taken")"
[ "$(sh -c "$missing")" = "007.ans -> 202.ans" ] || fail "'$missing' printed: $(sh -c "$missing")"

# Tests 1 to 3 under other names, the third without its answer, and a fifth
# beyond the gap, in a folder named in the command: the first three are
# linked, nothing is renamed, and a second run says nothing and makes the
# same links.
mkdir "$top/others"
cd "$top/others"
for n in 1 2 3 5; do
	echo "input $n" >"$n.in"
	echo "answer $n" >"$n.out"
done
rm 3.out
case $link_others in
"d=tests; "*) ;;
*) fail "the command that links tests of other names does not start with d=tests: $link_others" ;;
esac
# The command, for the folder given.
link_others_in() { printf 'd=%s; %s' "$1" "${link_others#d=tests; }"; }
cd /
expected="101.ans -> 1.out 101.dat -> 1.in 102.ans -> 2.out 102.dat -> 2.in 103.ans -> 3.out 103.dat -> 3.in "
for run in first second; do
	said=$(sh -c "$(link_others_in "$top/others")" 2>&1) || fail "the $run run of '$link_others' failed: $said"
	[ -z "$said" ] || fail "the $run run of '$link_others' said: $said"
	links=$(cd "$top/others" && find . -type l -printf '%f -> %l\n' | sort | tr '\n' ' ')
	[ "$links" = "$expected" ] || fail "the $run run of '$link_others' made the links: $links"
done
cd "$top/others"
[ "$(run_tool)" = "$(printf 'Total tests:   3\nScore 1 tests: 3')" ] || fail "the run after '$link_others' did not link 3 tests"
{ [ ! -L 1.in ] && [ "$(cat 001.dat)" = "input 1" ] && [ "$(cat 002.ans)" = "answer 2" ]; } ||
	fail "the run after '$link_others' did not lead 001.dat to 1.in and 002.ans to 2.out"

# A hundredth test would be linked as 200.dat, into group 200: the command
# stops at the ninety-ninth.
mkdir "$top/hundred"
cd "$top/hundred"
n=1
while [ "$n" -le 100 ]; do
	: >"$n.in"
	: >"$n.out"
	n=$((n + 1))
done
sh -c "$(link_others_in .)"
{ [ -L 199.dat ] && [ -L 199.ans ] && [ ! -e 200.dat ] && [ ! -L 200.dat ]; } ||
	fail "'$link_others' did not stop at 199.dat with a hundred tests"
