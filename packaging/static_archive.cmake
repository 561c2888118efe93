# SPDX-License-Identifier: MIT
# Packs the statically linked tool, its manual page, the README, its licence
# and the copyright file of the C library linked into it, with the licences
# that file names, into a .tar.gz, with fixed modes, owners and timestamps,
# whatever the umask.  Every timestamp is SOURCE_DATE_EPOCH, which
# packaging/build sets from the changelog.
#
# cmake -D tool=FILE -D name=NAME -D version=VERSION -D archive=FILE -D compiler=CXX -D strip=STRIP
#       -P static_archive.cmake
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
list(GET facts 0 library_version)
list(GET facts 1 source_package)
list(GET facts 2 source_version)
# The library's copyright file as Debian ships it, and the licences it
# names by their path on a Debian system.
set(copyright /usr/share/doc/${package}/copyright)
if(NOT EXISTS "${copyright}")
	message(FATAL_ERROR "no ${copyright}, the C library's copyright file")
endif()
file(STRINGS "${copyright}" named REGEX "/usr/share/common-licenses/[A-Za-z0-9.+-]+")
string(REGEX MATCHALL "/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]" licences "${named}")
list(REMOVE_DUPLICATES licences)
list(SORT licences)
foreach(licence IN LISTS licences)
	if(NOT EXISTS "${licence}")
		message(FATAL_ERROR "no ${licence}, which ${copyright} names (Debian's package base-files has it)")
	endif()
endforeach()
list(TRANSFORM licences REPLACE "^/usr/share/common-licenses/" "" OUTPUT_VARIABLE licence_names)
list(JOIN licence_names ", " licence_names)

set(stage "${archive}.stage")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}/${name}")
file(CHMOD "${stage}/${name}" PERMISSIONS ${mode_755})
file(COPY "${tool}" DESTINATION "${stage}/${name}" FILE_PERMISSIONS ${mode_755})
execute_process(COMMAND "${strip}" --strip-all --remove-section=.comment "${stage}/${name}/renumber_tests" COMMAND_ERROR_IS_FATAL ANY)
file(COPY "${source_dir}/LICENSE" "${source_dir}/README.md" "${source_dir}/man/renumber_tests.1" ${licences}
	DESTINATION "${stage}/${name}" FILE_PERMISSIONS ${mode_644})
file(COPY_FILE "${copyright}" "${stage}/${name}/copyright.${package}")
file(WRITE "${stage}/${name}/NOTICE" "\
renumber_tests here is linked statically with the GNU C Library, which is
licensed under the GNU Lesser General Public License, version 2.1 or later.
The library comes from Debian's binary package

    ${package} ${library_version}

whose copyright file is copyright.${package}; the licences it names under
/usr/share/common-licenses are here beside it (${licence_names}).
Its source is Debian's source package

    ${source_package} ${source_version}

which \"apt-get source ${source_package}=${source_version}\" fetches, as does
https://snapshot.debian.org/package/${source_package}/${source_version}/.

renumber_tests ${version} itself is under the MIT licence (see LICENSE).  Its
source is the upstream tarball renumber-tests_${version}.orig.tar.gz, made
from the same commit as this archive, beside it, by packaging/build.  It
builds against any C library, so the tool can be linked again with a
changed one.
")
file(CHMOD "${stage}/${name}/NOTICE" "${stage}/${name}/copyright.${package}" PERMISSIONS ${mode_644})

execute_process(
	COMMAND tar --create --sort=name --format=gnu --owner=0 --group=0 --numeric-owner
		"--mtime=@$ENV{SOURCE_DATE_EPOCH}" --file=- "${name}"
	COMMAND gzip -9 -n
	WORKING_DIRECTORY "${stage}"
	OUTPUT_FILE "${archive}"
	COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE "${stage}")
message(STATUS "Static release ${archive} generated.")
