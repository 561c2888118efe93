#!/bin/sh
# SPDX-License-Identifier: MIT
# The renumbering of renumber_tests written as a plain shell loop with rm -f
# and ln -s, the baseline that bench/run times the tool against.
target=1
score1=0
for first in 301 101 201; do
	source=$first
	while [ -r "$source.dat" ]; do
		case $target in
		?) name=00$target ;;
		??) name=0$target ;;
		*) name=$target ;;
		esac
		rm -f "$name.dat" && ln -s "$source.dat" "$name.dat" || exit 1
		rm -f "$name.ans" && ln -s "$source.ans" "$name.ans" || exit 1
		source=$((source + 1))
		target=$((target + 1))
	done
	[ "$first" = 101 ] && score1=$((target - 1))
done
printf 'Total tests:   %d\nScore 1 tests: %d\n' $((target - 1)) "$score1"
