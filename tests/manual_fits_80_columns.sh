#!/bin/sh
# SPDX-License-Identifier: MIT
# Whether the manual page given renders within 80 columns: prints the wider
# lines and fails where any is, and fails where groff does.
#
# Usage: sh tests/manual_fits_80_columns.sh MANUAL
set -eu
page=$(groff -man -Tascii -rLL=80n -P-cbu "$1") || {
	echo "groff failed on $1" >&2
	exit 1
}
wide=$(printf '%s\n' "$page" | awk 'length > 80')
[ -z "$wide" ] || {
	echo "$wide"
	exit 1
}
