#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs the tool on a fresh copy of the sample test directory in DIR, so that
# the checkout stays as it is, prints its summary and fails unless it is the
# expected one, to the byte.  RUNNER, if given, is a command that runs the
# tool, whose path follows it.  The one check of the sample: the example
# target, the suite, packaging/check, the package's own test and CI's fresh
# machines all run it, with nothing but a POSIX shell and coreutils.
#
# Usage: sh examples/run_sample.sh TOOL DIR [RUNNER...]
set -eu
tool=$1
dir=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$dir"
cp -R "$here/sample" "$dir"
# A run takes milliseconds, seconds on a loaded machine; one that takes a
# minute has hung.  The dot keeps the summary's last newlines from the shell.
summary=$(cd "$dir" && timeout 60 "$@" "$tool" && echo .) || {
	echo "run_sample: the tool failed or hung, with status $?" >&2
	exit 1
}
summary=${summary%.}
printf '%s' "$summary"
expected=$(cat "$here/sample.summary" && echo .)
expected=${expected%.}
[ "$summary" = "$expected" ] || {
	printf "run_sample: the sample's summary should be:\n%s" "$expected" >&2
	exit 1
}
