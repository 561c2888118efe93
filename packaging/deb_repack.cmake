# SPDX-License-Identifier: MIT
# Run by cpack after it made the Debian package, which it gets wrong in three
# ways: its directories and the archive's own members have the modes of the
# builder's umask, its Installed-Size counts each directory's blocks on the
# builder's file system, and it cannot say Multi-Arch.  The package is
# unpacked, mended, and packed again by dpkg-deb, whose members have fixed
# modes, owners and times.
include(${CMAKE_CURRENT_LIST_DIR}/release.cmake)

# The size as dpkg counts it: each file's size in KiB, rounded up, and one
# KiB for every other entry (directories here), the top one included.
function(installed_size tree entries result)
	set(size 1)
	foreach(path IN LISTS entries)
		if(path MATCHES "^${tree}/DEBIAN(/|$)")
			continue()
		elseif(IS_DIRECTORY "${path}" OR IS_SYMLINK "${path}")
			math(EXPR size "${size} + 1")
		else()
			file(SIZE "${path}" bytes)
			math(EXPR size "${size} + (${bytes} + 1023) / 1024")
		endif()
	endforeach()
	set(${result} ${size} PARENT_SCOPE)
endfunction()

foreach(deb IN LISTS CPACK_PACKAGE_FILES)
	if(NOT deb MATCHES "\\.deb$")
		continue()
	endif()
	set(tree "${CPACK_TOPLEVEL_DIRECTORY}/repack")
	file(REMOVE_RECURSE "${tree}")
	execute_process(COMMAND dpkg-deb --raw-extract "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
	file(GLOB_RECURSE entries LIST_DIRECTORIES true "${tree}/*")
	foreach(path "${tree}" ${entries})
		if(IS_DIRECTORY "${path}")
			file(CHMOD "${path}" PERMISSIONS ${mode_755})
		endif()
	endforeach()

	installed_size("${tree}" "${entries}" size)
	file(READ "${tree}/DEBIAN/control" control)
	string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${size}\n" control "${control}")
	# An executable with no library interface serves every architecture alike.
	string(REGEX REPLACE "(^|\n)(Architecture: [^\n]*\n)" "\\1\\2Multi-Arch: foreign\n" control "${control}")
	if(NOT control MATCHES "\nInstalled-Size: ${size}\n" OR NOT control MATCHES "\nMulti-Arch: foreign\n")
		message(FATAL_ERROR "${deb}: could not set Installed-Size and Multi-Arch in:\n${control}")
	endif()
	file(WRITE "${tree}/DEBIAN/control" "${control}")

	execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip -z9 --build "${tree}" "${deb}"
		OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endforeach()
