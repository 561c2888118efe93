# SPDX-License-Identifier: MIT
# Packs the statically linked tool, its manual page and the same as plain
# text, the README, its licence, and the copyright files of the C library
# and, where the link brought in its unwinder, of the GCC runtime library,
# with the licences those files name, into a .tar.gz, with fixed modes,
# owners and timestamps, whatever the umask.  Every timestamp is
# SOURCE_DATE_EPOCH, which packaging/build sets from the changelog.
#
# cmake -D tool=FILE -D name=NAME -D version=VERSION -D archive=FILE -D compiler=CXX -D strip=STRIP
#       -P static_archive.cmake
set(source_dir "${CMAKE_CURRENT_LIST_DIR}/..")
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
	message(FATAL_ERROR "no SOURCE_DATE_EPOCH: packaging/build makes the static archive")
endif()
set(mode_755 OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(mode_644 OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# Sets, for the static library of the given name that the compiler links,
# prefix_package, prefix_version, prefix_source and prefix_source_version to
# the Debian package that holds it and its source package, prefix_copyright
# to its copyright file, and prefix_licences to the licences that file names
# by their path on a Debian system, each checked to be there.
function(library_facts library prefix)
	execute_process(COMMAND "${compiler}" -print-file-name=${library}
		OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
	file(REAL_PATH "${path}" path)
	execute_process(COMMAND dpkg-query --search "${path}"
		OUTPUT_VARIABLE owner OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
	string(REGEX REPLACE ":.*" "" package "${owner}")
	if(failed OR package STREQUAL "")
		message(FATAL_ERROR "no Debian package holds ${path}, so the archive cannot name it")
	endif()
	execute_process(COMMAND dpkg-query --show "--showformat=\${Version}\n\${source:Package}\n\${source:Version}" "${package}"
		OUTPUT_VARIABLE facts COMMAND_ERROR_IS_FATAL ANY)
	string(REPLACE "\n" ";" facts "${facts}")
	list(GET facts 0 version)
	list(GET facts 1 source)
	list(GET facts 2 source_version)
	set(copyright /usr/share/doc/${package}/copyright)
	if(NOT EXISTS "${copyright}")
		message(FATAL_ERROR "no ${copyright}, the copyright file of ${path}")
	endif()
	file(STRINGS "${copyright}" named REGEX "/usr/share/common-licenses/[A-Za-z0-9.+-]+")
	string(REGEX MATCHALL "/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]" licences "${named}")
	list(REMOVE_DUPLICATES licences)
	foreach(licence IN LISTS licences)
		if(NOT EXISTS "${licence}")
			message(FATAL_ERROR "no ${licence}, which ${copyright} names (Debian's package base-files has it)")
		endif()
	endforeach()
	set(${prefix}_package "${package}" PARENT_SCOPE)
	set(${prefix}_version "${version}" PARENT_SCOPE)
	set(${prefix}_source "${source}" PARENT_SCOPE)
	set(${prefix}_source_version "${source_version}" PARENT_SCOPE)
	set(${prefix}_copyright "${copyright}" PARENT_SCOPE)
	set(${prefix}_licences "${licences}" PARENT_SCOPE)
endfunction()

# The C library is the one the compiler links statically, and its licence
# asks that the archive say which it is and where its source is.
library_facts(libc.a libc)
set(package ${libc_package})
set(licences ${libc_licences})
# The C library calls the GCC runtime's unwinder, which the link then
# brings in from libgcc_eh, under the GPL 3 with the GCC Runtime Library
# Exception, which Debian's copyright file of it holds.
execute_process(COMMAND nm "${tool}" OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "[ \n]_Unwind_[A-Za-z]" unwinder "${symbols}")
set(libgcc_notice "")
if(unwinder)
	library_facts(libgcc_eh.a libgcc)
	list(APPEND licences ${libgcc_licences})
	list(SORT libgcc_licences)
	list(TRANSFORM libgcc_licences REPLACE "^/usr/share/common-licenses/" "" OUTPUT_VARIABLE libgcc_names)
	list(JOIN libgcc_names ", " libgcc_names)
	set(libgcc_notice "
It also holds the unwinder of the GCC runtime library (libgcc_eh), which
the C library calls, licensed under the GNU General Public License,
version 3, with the GCC Runtime Library Exception, version 3.1, whose text
stands in copyright.${libgcc_package}, its copyright file.  It comes from
Debian's binary package

    ${libgcc_package} ${libgcc_version}

whose source is Debian's source package

    ${libgcc_source} ${libgcc_source_version}

which \"apt-get source ${libgcc_source}=${libgcc_source_version}\" fetches, as
does https://snapshot.debian.org/package/${libgcc_source}/${libgcc_source_version}/.
The licences its copyright file names are here too:

    ${libgcc_names}
")
endif()
list(REMOVE_DUPLICATES licences)
list(SORT licences)
list(TRANSFORM libc_licences REPLACE "^/usr/share/common-licenses/" "" OUTPUT_VARIABLE licence_names)
list(JOIN licence_names ", " licence_names)

set(stage "${archive}.stage")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}/${name}")
file(CHMOD "${stage}/${name}" PERMISSIONS ${mode_755})
file(COPY "${tool}" DESTINATION "${stage}/${name}" FILE_PERMISSIONS ${mode_755})
execute_process(COMMAND "${strip}" --strip-all --remove-section=.comment "${stage}/${name}/renumber_tests" COMMAND_ERROR_IS_FATAL ANY)
file(COPY "${source_dir}/LICENSE" "${source_dir}/README.md" "${source_dir}/man/renumber_tests.1"
	DESTINATION "${stage}/${name}" FILE_PERMISSIONS ${mode_644})
file(COPY_FILE "${libc_copyright}" "${stage}/${name}/copyright.${package}")
set(copyrights "${stage}/${name}/copyright.${package}")
if(unwinder)
	file(COPY_FILE "${libgcc_copyright}" "${stage}/${name}/copyright.${libgcc_package}")
	list(APPEND copyrights "${stage}/${name}/copyright.${libgcc_package}")
endif()
# Each licence as a file of its own, where Debian's is a link to another.
foreach(licence IN LISTS licences)
	get_filename_component(licence_name "${licence}" NAME)
	file(REAL_PATH "${licence}" licence_file)
	file(COPY_FILE "${licence_file}" "${stage}/${name}/${licence_name}")
	list(APPEND copyrights "${stage}/${name}/${licence_name}")
endforeach()
# The manual as plain text, for where man is missing.
execute_process(COMMAND groff -man -Tascii -P-cbou "${source_dir}/man/renumber_tests.1"
	OUTPUT_FILE "${stage}/${name}/renumber_tests.txt" COMMAND_ERROR_IS_FATAL ANY)
file(WRITE "${stage}/${name}/NOTICE" "\
renumber_tests here is linked statically with the GNU C Library, which is
licensed under the GNU Lesser General Public License, version 2.1 or later.
The library comes from Debian's binary package

    ${package} ${libc_version}

whose copyright file is copyright.${package}; the licences it names under
/usr/share/common-licenses are here beside it (${licence_names}).
Its source is Debian's source package

    ${libc_source} ${libc_source_version}

which \"apt-get source ${libc_source}=${libc_source_version}\" fetches, as does
https://snapshot.debian.org/package/${libc_source}/${libc_source_version}/.
${libgcc_notice}
renumber_tests ${version} itself is under the MIT licence (see LICENSE).  Its
source is its upstream tarball of the same version,
renumber-tests_${version}.orig.tar.gz, which packaging/build makes from the
same commit as this archive.  It builds against any C library, so the tool
can be linked again with a changed one.
")
file(CHMOD "${stage}/${name}/NOTICE" "${stage}/${name}/renumber_tests.txt" ${copyrights} PERMISSIONS ${mode_644})

execute_process(
	COMMAND tar --create --sort=name --format=gnu --owner=0 --group=0 --numeric-owner
		"--mtime=@$ENV{SOURCE_DATE_EPOCH}" --file=- "${name}"
	COMMAND gzip -9 -n
	WORKING_DIRECTORY "${stage}"
	OUTPUT_FILE "${archive}"
	COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE "${stage}")
message(STATUS "Static release ${archive} generated.")
