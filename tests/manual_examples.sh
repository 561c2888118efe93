#!/bin/sh
# SPDX-License-Identifier: MIT
# Usage: manual_examples.sh TOOL MANUAL SAMPLE
# Runs the find commands of the manual page's EXAMPLES, as a reader sees
# them, in order: cleaning the numbered links, listing the tests taken and
# the missing answers, on a copy of the sample that has held one test more,
# and so has a stale link, beside a gap and a missing answer; fails unless
# each does what the manual page says.  MANUAL may be compressed.
set -eu
tool=$1
manual=$2
sample=$3

fail() {
	echo "manual_examples: $*" >&2
	exit 1
}
# A run takes milliseconds; one that takes seconds has hung.
run_tool() { timeout 10 "$tool" || fail "the tool failed or hung, with status $?"; }
# The commands that follow "$ find" in the rendered section, each line that
# ends in a backslash joined to the next.  What a reader copies must be
# plain ASCII, whatever the terminal.
commands=$(zcat -f "$manual" | LC_ALL=C.UTF-8 groff -man -Tutf8 -rLL=80n -P-cbu 2>/dev/null | awk '
	/^[A-Z]/ { inside = $0 == "EXAMPLES"; next }
	!inside { next }
	{ sub(/^ +/, "") }
	joining { line = line " " $0 }
	!joining && /^\$ find / { line = substr($0, 3) }
	line != "" && /\\$/ { sub(/ *\\$/, "", line); joining = 1; next }
	line != "" { print line; line = ""; joining = 0 }')
[ "$(printf "%s\n" "$commands" | wc -l)" = 3 ] || fail "expected 3 find commands in the manual's EXAMPLES, found: $commands"
! printf "%s\n" "$commands" | LC_ALL=C grep -q '[^ -~]' || fail "a command of the manual's EXAMPLES is not plain ASCII: $commands"
clean=$(printf "%s\n" "$commands" | sed -n 1p)
taken=$(printf "%s\n" "$commands" | sed -n 2p)
missing=$(printf "%s\n" "$commands" | sed -n 3p)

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
