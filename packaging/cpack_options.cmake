# SPDX-License-Identifier: MIT
# Read by cpack before it packages.  Packages made from one commit are the
# same to the bit: every timestamp in them is SOURCE_DATE_EPOCH, which
# defaults to the time of the last commit.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
	execute_process(COMMAND git -C "${CPACK_RENUMBER_TESTS_SOURCE_DIR}" log -1 --format=%ct
		OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
	if(failed OR epoch STREQUAL "")
		message(FATAL_ERROR "not a git checkout: set SOURCE_DATE_EPOCH to the time the packages should carry")
	endif()
	set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()

# Without these the package would quietly come out with no dependencies.
foreach(tool dpkg-shlibdeps file)
	find_program(found_${tool} ${tool})
	if(NOT found_${tool})
		message(FATAL_ERROR "${tool} is missing, and the package needs it to work out its dependencies; "
			"install it with: scripts/install-dependencies package")
	endif()
endforeach()
