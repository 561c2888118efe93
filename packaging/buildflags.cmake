# SPDX-License-Identifier: MIT
# Gives a build by a preset the flags of the Debian package's own build, the
# hardening of Debian's newest release, from the one place that sets them,
# debian/rules, by dpkg-buildflags.  A builder's own flags, in CXXFLAGS,
# CPPFLAGS or LDFLAGS or on CMake's command line, stand alone.  project()
# includes this before it enables C++, which takes CXXFLAGS and LDFLAGS from
# the environment into the cache, once.
if(DEFINED CACHE{CMAKE_CXX_FLAGS} OR DEFINED CACHE{CMAKE_EXE_LINKER_FLAGS}
		OR DEFINED ENV{CXXFLAGS} OR DEFINED ENV{CPPFLAGS} OR DEFINED ENV{LDFLAGS})
	return()
endif()
find_program(make_program make)
find_program(buildflags_program dpkg-buildflags)
if(NOT make_program OR NOT buildflags_program)
	message(FATAL_ERROR "the presets take the hardening flags from dpkg-buildflags: scripts/install-dependencies installs it")
endif()
execute_process(COMMAND "${make_program}" -s --no-print-directory -f "${CMAKE_CURRENT_LIST_DIR}/debian/rules" buildflags
	WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
	OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" flags "${flags}")
list(LENGTH flags lines)
if(NOT lines EQUAL 2)
	message(FATAL_ERROR "debian/rules buildflags gave ${lines} lines, not the compiler's and the linker's flags")
endif()
list(GET flags 0 compiler_flags)
list(GET flags 1 linker_flags)
set(ENV{CXXFLAGS} "${compiler_flags}")
set(ENV{LDFLAGS} "${linker_flags}")
message(STATUS "The flags of debian/rules: ${compiler_flags}; ${linker_flags}")
