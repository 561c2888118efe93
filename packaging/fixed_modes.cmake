# SPDX-License-Identifier: MIT
# Run by cpack after it made the Debian package: cpack gives its directories
# and the archive's own members the modes of the builder's umask, so the
# package is unpacked, its directories made 755, and packed again by
# dpkg-deb, whose members have fixed modes, owners and times.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
	if(NOT deb MATCHES "\\.deb$")
		continue()
	endif()
	set(tree "${CPACK_TOPLEVEL_DIRECTORY}/fixed-modes")
	file(REMOVE_RECURSE "${tree}")
	execute_process(COMMAND dpkg-deb --raw-extract "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
	file(GLOB_RECURSE directories LIST_DIRECTORIES true "${tree}/*")
	foreach(path "${tree}" ${directories})
		if(IS_DIRECTORY "${path}")
			file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
				GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
		endif()
	endforeach()
	execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip -z9 --build "${tree}" "${deb}"
		OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endforeach()
