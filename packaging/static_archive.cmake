# SPDX-License-Identifier: MIT
# Packs the statically linked tool, its manual page and the same as plain
# text, the README, its licence, its source as the upstream tarball, and,
# for each Debian package whose files the linker's map shows in the tool,
# the package's copyright file and the licence that covers those files,
# each licence once, with a NOTICE that names them, into a .tar.gz, with
# fixed modes, owners and timestamps, whatever the umask.  Every timestamp
# is SOURCE_DATE_EPOCH, which packaging/build sets from the changelog; the
# upstream tarball is the one packaging/build puts beside the tree, as
# Debian's tools have it.  Warns where apt knows of a newer version of a
# package linked in.
#
# cmake -D tool=FILE -D map=FILE -D name=NAME -D version=VERSION -D archive=FILE -D strip=STRIP
#       -P static_archive.cmake
set(source_dir "${CMAKE_CURRENT_LIST_DIR}/..")
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
	message(FATAL_ERROR "no SOURCE_DATE_EPOCH: packaging/build makes the static archive")
endif()
set(tarball_name renumber-tests_${version}.orig.tar.gz)
file(REAL_PATH "${source_dir}/../${tarball_name}" tarball)
if(NOT EXISTS "${tarball}")
	message(FATAL_ERROR "no ${tarball_name} beside the source tree: packaging/build makes the static archive")
endif()
set(mode_755 OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(mode_644 OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# What of the system the link took, from the map: the object files it
# loaded and the members of archives it included, by absolute path; the
# build's own files have relative ones.  linked_PATH lists the members
# taken from the archive PATH, or the object file PATH itself.
file(STRINGS "${map}" map_lines)
set(paths "")
set(in_members FALSE)
foreach(line IN LISTS map_lines)
	if(line STREQUAL "Archive member included to satisfy reference by file (symbol)")
		set(in_members TRUE)
	elseif(line MATCHES "^[A-Z]" AND NOT line MATCHES "^LOAD ")
		set(in_members FALSE)
	elseif(in_members AND line MATCHES "^(/[^ (]+\\.a)\\(([^)]+)\\)")
		file(REAL_PATH "${CMAKE_MATCH_1}" path)
		list(APPEND paths "${path}")
		list(APPEND "linked_${path}" "${CMAKE_MATCH_2}")
	elseif(line MATCHES "^LOAD (/[^ ]+\\.o)$")
		file(REAL_PATH "${CMAKE_MATCH_1}" path)
		list(APPEND paths "${path}")
		get_filename_component(object "${path}" NAME)
		list(APPEND "linked_${path}" "${object}")
	endif()
endforeach()
list(REMOVE_DUPLICATES paths)
if(NOT paths)
	message(FATAL_ERROR "${map} shows nothing of the system's libraries linked")
endif()

# The package of each of those files.
execute_process(COMMAND dpkg-query --search ${paths}
	OUTPUT_VARIABLE owners RESULT_VARIABLE failed ERROR_VARIABLE unowned)
if(failed)
	message(FATAL_ERROR "no Debian package holds some of what the tool links, so the archive cannot name it: ${unowned}")
endif()
string(REGEX MATCHALL "[^\n]+" owners "${owners}")
set(packages "")
foreach(owner IN LISTS owners)
	if(NOT owner MATCHES "^([^ ,]+): (/.*)$")
		message(FATAL_ERROR "the archive cannot name the one package of what dpkg-query says: ${owner}")
	endif()
	list(APPEND packages "${CMAKE_MATCH_1}")
	string(MAKE_C_IDENTIFIER "${CMAKE_MATCH_1}" key)
	list(APPEND "files_${key}" "${CMAKE_MATCH_2}")
endforeach()
list(REMOVE_DUPLICATES packages)
list(SORT packages)

# Sets out to the words wrapped at 72 columns, each line after the indent,
# two spaces after the end of a sentence.
function(wrapped out indent)
	set(text "")
	set(line "")
	foreach(word IN LISTS ARGN)
		string(LENGTH "${indent}${line} ${word}" length)
		if(line STREQUAL "")
			set(line "${word}")
		elseif(length GREATER 72)
			string(APPEND text "${indent}${line}\n")
			set(line "${word}")
		elseif(line MATCHES "\\.$")
			string(APPEND line "  ${word}")
		else()
			string(APPEND line " ${word}")
		endif()
	endforeach()
	set(${out} "${text}${indent}${line}\n" PARENT_SCOPE)
endfunction()

# For each package, what its source package is, which licence covers what
# the tool takes from it, and what that is.  Which licence that is the
# copyright file says in words, for the whole source: the GNU C Library is
# under the LGPL 2.1 or later, with other notices for some of its files;
# the runtime of GCC, libgcc with its unwinder and start files, under the
# GPL 3 or later with the GCC Runtime Library Exception.  A source package
# of other files stops the archive until it is known here.
set(licences "")
set(copyrights "")
set(notices "")
foreach(package IN LISTS packages)
	execute_process(COMMAND dpkg-query --show "--showformat=\${Version}\n\${source:Package}\n\${source:Version}" "${package}"
		OUTPUT_VARIABLE facts COMMAND_ERROR_IS_FATAL ANY)
	string(REPLACE "\n" ";" facts "${facts}")
	list(GET facts 0 package_version)
	list(GET facts 1 source)
	list(GET facts 2 source_version)
	string(REGEX REPLACE ":.*" "" package_name "${package}")
	if(source STREQUAL "glibc")
		set(licence LGPL-2.1)
		set(what "the GNU C Library, licensed under the GNU Lesser General Public License, version 2.1 or later (LGPL-2.1 here), with the other notices of its copyright file")
	elseif(source MATCHES "^gcc-[0-9]+$")
		set(licence GPL-3)
		set(what "the GCC runtime library, licensed under the GNU General Public License, version 3 or later (GPL-3 here), with the GCC Runtime Library Exception, version 3.1, whose text stands in its copyright file")
	else()
		message(FATAL_ERROR "the tool links files of ${package}, from the source package ${source}, whose licence the archive does not know")
	endif()
	set(copyright /usr/share/doc/${package_name}/copyright)
	file(READ "${copyright}" copyright_text)
	if(NOT copyright_text MATCHES "/usr/share/common-licenses/${licence}[^A-Za-z0-9.+-]")
		message(FATAL_ERROR "${copyright} does not name ${licence}, which the archive takes for its licence")
	endif()
	list(APPEND licences ${licence})
	list(APPEND copyrights "${copyright}")

	# Where apt knows of a newer version, the tool would better link that.
	execute_process(COMMAND env LC_ALL=C apt-cache policy "${package}"
		OUTPUT_VARIABLE policy COMMAND_ERROR_IS_FATAL ANY)
	string(REGEX MATCH "Candidate: ([^\n]+)" candidate "${policy}")
	set(candidate "${CMAKE_MATCH_1}")
	if(candidate AND NOT candidate STREQUAL "(none)")
		execute_process(COMMAND dpkg --compare-versions "${package_version}" lt "${candidate}" RESULT_VARIABLE older)
		if(older EQUAL 0)
			message(NOTICE "warning: the static tool links ${package_name} ${package_version}, "
				"but apt knows of ${package_name} ${candidate}: install that and build again")
		endif()
	endif()

	set(linked "")
	string(MAKE_C_IDENTIFIER "${package}" key)
	# The object files first, then what of each archive.
	set(paths "${files_${key}}")
	list(SORT paths)
	set(archives "${paths}")
	list(FILTER paths EXCLUDE REGEX "\\.a$")
	list(FILTER archives INCLUDE REGEX "\\.a$")
	foreach(path IN LISTS paths archives)
		get_filename_component(file_name "${path}" NAME)
		set(members "${linked_${path}}")
		list(REMOVE_DUPLICATES members)
		list(SORT members)
		if(members STREQUAL file_name)
			string(APPEND linked "    ${file_name}\n")
		else()
			wrapped(member_lines "      " ${members})
			string(APPEND linked "    of ${file_name}:\n${member_lines}")
		endif()
	endforeach()
	string(REPLACE " " ";" words "The tool holds files of ${what}, copyright.${package_name}. They come from Debian's binary package")
	wrapped(holds "" ${words})
	string(REPLACE " " ";" words "which \"apt-get source ${source}=${source_version}\" fetches, as does https://snapshot.debian.org/package/${source}/${source_version}/. The linker took these of its files:")
	wrapped(fetches "" ${words})
	string(APPEND notices "
${holds}
    ${package_name} ${package_version}

whose source is Debian's source package

    ${source} ${source_version}

${fetches}
${linked}")
endforeach()
list(REMOVE_DUPLICATES licences)

set(stage "${archive}.stage")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}/${name}")
file(CHMOD "${stage}/${name}" PERMISSIONS ${mode_755})
file(COPY "${tool}" DESTINATION "${stage}/${name}" FILE_PERMISSIONS ${mode_755})
execute_process(COMMAND "${strip}" --strip-all --remove-section=.comment "${stage}/${name}/renumber_tests" COMMAND_ERROR_IS_FATAL ANY)
file(COPY "${source_dir}/LICENSE" "${source_dir}/README.md" "${source_dir}/man/renumber_tests.1" "${tarball}"
	DESTINATION "${stage}/${name}" FILE_PERMISSIONS ${mode_644})
set(copied "")
foreach(copyright IN LISTS copyrights)
	get_filename_component(package_name "${copyright}" DIRECTORY)
	get_filename_component(package_name "${package_name}" NAME)
	file(COPY_FILE "${copyright}" "${stage}/${name}/copyright.${package_name}")
	list(APPEND copied "${stage}/${name}/copyright.${package_name}")
endforeach()
# Each licence as a file of its own, where Debian's is a link to another.
foreach(licence IN LISTS licences)
	file(REAL_PATH "/usr/share/common-licenses/${licence}" licence_file)
	file(COPY_FILE "${licence_file}" "${stage}/${name}/${licence}")
	list(APPEND copied "${stage}/${name}/${licence}")
endforeach()
# The manual as plain text, for where man is missing.
execute_process(COMMAND groff -man -Tascii -P-cbou "${source_dir}/man/renumber_tests.1"
	OUTPUT_FILE "${stage}/${name}/renumber_tests.txt" COMMAND_ERROR_IS_FATAL ANY)
file(WRITE "${stage}/${name}/NOTICE" "\
renumber_tests ${version} is under the MIT licence (see LICENSE).  Here it is
linked statically with files of the system it was built on, which the
linker's map of the link names; each comes with its licence.
${notices}
The source of renumber_tests ${version} is here too, its upstream
tarball ${tarball_name}, so that the tool can be
linked again, with a changed C library for instance.  With CMake 3.25 or
later, make, and a C++20 compiler whose static C library is the one to
link, these commands make the tool again as build/static/renumber_tests:

    tar -xzf ${tarball_name}
    cmake -S renumber-tests-${version} -B build -D BUILD_TESTING=OFF -D CMAKE_BUILD_TYPE=Release
    cmake --build build --parallel --target renumber_tests_static
")
file(CHMOD "${stage}/${name}/NOTICE" "${stage}/${name}/renumber_tests.txt" ${copied} PERMISSIONS ${mode_644})

execute_process(
	COMMAND tar --create --sort=name --format=gnu --owner=0 --group=0 --numeric-owner
		"--mtime=@$ENV{SOURCE_DATE_EPOCH}" --file=- "${name}"
	COMMAND gzip -9 -n
	WORKING_DIRECTORY "${stage}"
	OUTPUT_FILE "${archive}"
	COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE "${stage}")
message(STATUS "Static release ${archive} generated.")
