#!/bin/sh
# SPDX-License-Identifier: MIT
# Usage: needed_libraries.sh BINARY LIBRARY...
# Fails unless BINARY names exactly the LIBRARYs as needed shared libraries.
binary=$1
shift
dynamic=$(readelf -d "$binary") || exit 1
needed=$(printf '%s\n' "$dynamic" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' | tr '\n' ' ')
if [ "$needed" != "$* " ]; then
	echo "$binary needs: $needed; expected: $*"
	exit 1
fi
