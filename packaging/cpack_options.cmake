# SPDX-License-Identifier: MIT
# Read by cpack before it packages.
include(${CMAKE_CURRENT_LIST_DIR}/release.cmake)

# Without these the package would quietly come out with no dependencies.
foreach(tool dpkg-shlibdeps file)
	find_program(found_${tool} ${tool})
	if(NOT found_${tool})
		message(FATAL_ERROR "${tool} is missing, and the package needs it to work out its dependencies; "
			"install it with: scripts/install-dependencies package")
	endif()
endforeach()
