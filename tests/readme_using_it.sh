#!/bin/sh
# SPDX-License-Identifier: MIT
# Usage: readme_using_it.sh README [TOOL_DIR]
# Pastes the command blocks of the README's "Using it" section, as they
# stand and in order, into one bash, which starts in the folder this is run
# in (a clone of the repository), with TOOL_DIR, if given, first in PATH.
# A block that follows a paragraph ending in "prints:" is what the command
# block before it prints; a command block without one must print nothing.
# Fails, saying why, where a block prints anything else (a command not
# found, a wrong summary), or where numbered links are left after the last,
# which removes them.  What the blocks make in a temporary folder is made
# in one of this script's own, removed afterwards.
set -eu
readme=$1
# Made absolute, as the blocks change folder.
tool_dir=${2:+$(cd "$2" && pwd)}

fail() {
	echo "readme_using_it: $*" >&2
	exit 1
}
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
mkdir "$top/tmp" "$top/out"

# Each block to a file of its own: N.sh, a command block, or N.out, what
# the command block before it prints.
awk -v dir="$top/out" '
	/^## / { inside = $0 == "## Using it"; next }
	!inside { next }
	/^    / {
		if (!in_block) {
			n++
			file = dir "/" n (output ? ".out" : ".sh")
			in_block = 1
		}
		sub(/^    /, "")
		print > file
		next
	}
	/^$/ { in_block = 0; next }
	{ in_block = 0; output = $0 ~ /prints:$/ }' "$readme"
[ -f "$top/out/1.sh" ] || fail "no command block in the Using it section of $readme"

# The blocks, each with its output to a file of its own, then a look at the
# folder the last left the shell in.
script=$top/pasted
: >"$script"
for block in "$top"/out/*.sh; do
	printf 'exec >"%s" 2>&1\n' "${block%.sh}.said" >>"$script"
	cat "$block" >>"$script"
done
printf 'exec >"%s" 2>&1\n' "$top/out/left" >>"$script"
echo "find . -maxdepth 1 -type l -name '[0-9][0-9][0-9].*'" >>"$script"
# Its status is the look's: a block that fails shows in what it printed.
PATH=${tool_dir:+$tool_dir:}$PATH TMPDIR=$top/tmp bash <"$script" || fail "the pasted blocks ended with status $?"

for block in "$top"/out/*.sh; do
	said=${block%.sh}.said
	n=$(basename "$block" .sh)
	if [ -f "$top/out/$((n + 1)).out" ]; then
		expected=$top/out/$((n + 1)).out
	else
		expected=/dev/null
	fi
	[ -f "$said" ] || fail "block $n did not run: $(cat "$block")"
	! grep -q 'command not found' "$said" || fail "block $n: $(grep 'command not found' "$said")"
	cmp -s "$said" "$expected" ||
		fail "block $n printed, instead of what the README shows:
$(cat "$said")"
done
[ -f "$top/out/left" ] || fail "the blocks ended the shell"
[ ! -s "$top/out/left" ] || fail "the last block left numbered links: $(cat "$top/out/left")"
