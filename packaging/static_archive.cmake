# SPDX-License-Identifier: MIT
# Run by cpack after the Debian package: packs the statically linked tool,
# its manual page and the licence into a .tar.gz beside the package, with
# fixed modes, owners and timestamps, whatever the umask.
set(static_tool "${CPACK_RENUMBER_TESTS_STATIC_TOOL}")
if(NOT EXISTS "${static_tool}")
	message(FATAL_ERROR "no ${static_tool}: build the target renumber_tests_static first "
		"(cmake --workflow --preset package does)")
endif()
set(name "renumber_tests-${CPACK_PACKAGE_VERSION}-linux-${CPACK_RENUMBER_TESTS_ARCHITECTURE}-static")
set(stage "${CPACK_TOPLEVEL_DIRECTORY}/static-archive")
file(REMOVE_RECURSE "${stage}")
set(mode_755 OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(MAKE_DIRECTORY "${stage}/${name}")
file(CHMOD "${stage}/${name}" PERMISSIONS ${mode_755})
file(COPY "${static_tool}" DESTINATION "${stage}/${name}" FILE_PERMISSIONS ${mode_755})
execute_process(COMMAND strip --strip-all "${stage}/${name}/renumber_tests" COMMAND_ERROR_IS_FATAL ANY)
file(COPY "${CPACK_RENUMBER_TESTS_SOURCE_DIR}/LICENSE" "${CPACK_RENUMBER_TESTS_SOURCE_DIR}/man/renumber_tests.1"
	DESTINATION "${stage}/${name}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
execute_process(
	COMMAND tar --create --sort=name --format=gnu --owner=0 --group=0 --numeric-owner
		"--mtime=@$ENV{SOURCE_DATE_EPOCH}" --file=- "${name}"
	COMMAND gzip -9 -n
	WORKING_DIRECTORY "${stage}"
	OUTPUT_FILE "${CPACK_PACKAGE_DIRECTORY}/${name}.tar.gz"
	COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "Static release ${CPACK_PACKAGE_DIRECTORY}/${name}.tar.gz generated.")
