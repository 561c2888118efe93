# SPDX-License-Identifier: MIT
# Packs the statically linked tool, its manual page, the README, its licence
# and the licence of the C library linked into it into a .tar.gz, with fixed
# modes, owners and timestamps, whatever the umask.  Every timestamp is
# SOURCE_DATE_EPOCH, which packaging/build sets from the changelog.
#
# cmake -D tool=FILE -D name=NAME -D archive=FILE -D compiler=CXX -D strip=STRIP -P static_archive.cmake
set(source_dir "${CMAKE_CURRENT_LIST_DIR}/..")
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
	message(FATAL_ERROR "no SOURCE_DATE_EPOCH: packaging/build makes the static archive")
endif()
set(mode_755 OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(mode_644 OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The C library is the one the compiler links statically, and its licence
# asks that the archive say which it is and where its source is.
execute_process(COMMAND "${compiler}" -print-file-name=libc.a
	OUTPUT_VARIABLE libc OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
file(REAL_PATH "${libc}" libc)
execute_process(COMMAND dpkg-query --search "${libc}"
	OUTPUT_VARIABLE owner OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
string(REGEX REPLACE ":.*" "" package "${owner}")
if(failed OR package STREQUAL "")
	message(FATAL_ERROR "no Debian package holds ${libc}, so the archive cannot name its C library")
endif()
execute_process(COMMAND dpkg-query --show "--showformat=\${Version}\n\${source:Package}\n\${source:Version}" "${package}"
	OUTPUT_VARIABLE facts COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" facts "${facts}")
list(GET facts 0 version)
list(GET facts 1 source_package)
list(GET facts 2 source_version)
set(lgpl /usr/share/common-licenses/LGPL-2.1)
if(NOT EXISTS "${lgpl}")
	message(FATAL_ERROR "no ${lgpl}, the C library's licence (Debian's package base-files has it)")
endif()

set(stage "${archive}.stage")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}/${name}")
file(CHMOD "${stage}/${name}" PERMISSIONS ${mode_755})
file(COPY "${tool}" DESTINATION "${stage}/${name}" FILE_PERMISSIONS ${mode_755})
execute_process(COMMAND "${strip}" --strip-all --remove-section=.comment "${stage}/${name}/renumber_tests" COMMAND_ERROR_IS_FATAL ANY)
file(COPY "${source_dir}/LICENSE" "${source_dir}/README.md" "${source_dir}/man/renumber_tests.1" "${lgpl}"
	DESTINATION "${stage}/${name}" FILE_PERMISSIONS ${mode_644})
file(WRITE "${stage}/${name}/NOTICE" "\
renumber_tests here is linked statically with the GNU C Library, which is
licensed under the GNU Lesser General Public License, version 2.1 or later
(see LGPL-2.1).  The library comes from Debian's binary package

    ${package} ${version}

and its source is Debian's source package

    ${source_package} ${source_version}

which \"apt-get source ${source_package}=${source_version}\" fetches, as does
https://snapshot.debian.org/package/${source_package}/${source_version}/.

renumber_tests itself is under the MIT licence (see LICENSE).  Its source
builds against any C library, so the tool can be linked again with a
changed one.
")
file(CHMOD "${stage}/${name}/NOTICE" PERMISSIONS ${mode_644})

execute_process(
	COMMAND tar --create --sort=name --format=gnu --owner=0 --group=0 --numeric-owner
		"--mtime=@$ENV{SOURCE_DATE_EPOCH}" --file=- "${name}"
	COMMAND gzip -9 -n
	WORKING_DIRECTORY "${stage}"
	OUTPUT_FILE "${archive}"
	COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE "${stage}")
message(STATUS "Static release ${archive} generated.")
