# SPDX-License-Identifier: MIT
# Packs the statically linked tool, its manual page and the same as plain
# text, the README, its licence, its source as the upstream tarball, and,
# for each Debian package whose files the linker's map shows in the tool,
# the package's copyright file and the licence that covers those files,
# each licence once, with a NOTICE that names them, into a .tar.gz, with
# fixed modes, owners and timestamps, whatever the umask.  Every timestamp
# is SOURCE_DATE_EPOCH, which packaging/build sets from the changelog; the
# upstream tarball is the one packaging/build puts beside the tree, as
# Debian's tools have it.  The NOTICE's commands link the tool again from
# the archive's files alone, with the build's compiler, named with its
# linker, and flags, into the same code.  Stops where apt knows of a newer
# version of a package linked in than the one installed.
#
# cmake -D tool=FILE -D map=FILE -D name=NAME -D version=VERSION -D archive=FILE -D strip=STRIP
#       -D source_tree=DIR -D compiler=FILE -D compiler_id=ID -D compiler_version=VERSION
#       -D build_type=TYPE -D compiler_flags=FLAGS -D build_type_compiler_flags=FLAGS
#       -D linker_flags=FLAGS -D build_type_linker_flags=FLAGS -P static_archive.cmake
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

	# Where apt knows of a newer version, with the fixes of the release's
	# updates, the archive would ship the older one's code: it links that
	# newest version or none.
	execute_process(COMMAND env LC_ALL=C apt-cache policy "${package}"
		OUTPUT_VARIABLE policy COMMAND_ERROR_IS_FATAL ANY)
	string(REGEX MATCH "Candidate: ([^\n]+)" candidate "${policy}")
	set(candidate "${CMAKE_MATCH_1}")
	if(candidate AND NOT candidate STREQUAL "(none)")
		execute_process(COMMAND dpkg --compare-versions "${package_version}" lt "${candidate}" RESULT_VARIABLE older)
		if(older EQUAL 0)
			message(FATAL_ERROR "the static tool links ${package_name} ${package_version}, "
				"but apt knows of ${package_name} ${candidate}: scripts/install-dependencies package installs that; then build again")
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

# The compiler, by a name that runs it, and the linker that it runs, each
# with the Debian package and version that holds it.
file(REAL_PATH "${compiler}" compiler_file)
string(REGEX MATCH "^[0-9]+" major "${compiler_version}")
set(names "")
if(compiler_id STREQUAL "GNU")
	list(APPEND names g++-${major})
elseif(compiler_id STREQUAL "Clang")
	list(APPEND names clang++-${major})
endif()
get_filename_component(name_given "${compiler}" NAME)
set(compiler_command "${compiler}")
foreach(candidate IN LISTS names name_given)
	find_program(found NAMES "${candidate}" NO_CACHE NO_DEFAULT_PATH PATHS ENV PATH)
	if(found)
		file(REAL_PATH "${found}" found_file)
		if(found_file STREQUAL compiler_file)
			set(compiler_command "${candidate}")
			break()
		endif()
	endif()
	unset(found)
endforeach()
# The compiler names the linker it runs, or, where it finds it on the PATH,
# just its name.
execute_process(COMMAND "${compiler}" -print-prog-name=ld
	OUTPUT_VARIABLE linker_name OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(IS_ABSOLUTE "${linker_name}")
	set(linker "${linker_name}")
else()
	find_program(linker NAMES "${linker_name}" NO_CACHE REQUIRED)
endif()
file(REAL_PATH "${linker}" linker_file)
foreach(tool IN ITEMS compiler linker)
	execute_process(COMMAND dpkg-query --search "${${tool}_file}"
		OUTPUT_VARIABLE owner OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_VARIABLE unowned)
	if(failed OR NOT owner MATCHES "^([^ ,:]+)(:[^ ,]+)?: /[^\n]*$")
		message(FATAL_ERROR "no one Debian package holds the ${tool}, ${${tool}_file}, so the NOTICE cannot name it: ${owner}${unowned}")
	endif()
	set(${tool}_package "${CMAKE_MATCH_1}")
	execute_process(COMMAND dpkg-query --show --showformat=\${Version} "${CMAKE_MATCH_1}${CMAKE_MATCH_2}"
		OUTPUT_VARIABLE ${tool}_package_version COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# The flags of the build, as a shell gives them to CMake: the source tree's
# path, which the flags may map in the names that the debugging
# information and __FILE__ hold, is the one that the commands extract.
file(REAL_PATH "${source_tree}" source_tree)
set(flag_options "")
foreach(flags IN ITEMS compiler_flags linker_flags build_type_compiler_flags build_type_linker_flags)
	if("${${flags}}" MATCHES "[\"$`\\]")
		message(FATAL_ERROR "the build's flags hold a character that the NOTICE cannot quote: ${${flags}}")
	endif()
	string(REPLACE "${source_tree}" "$PWD/renumber-tests-${version}" ${flags} "${${flags}}")
endforeach()
if(build_type)
	string(TOUPPER "${build_type}" type)
	set(build_type_options " \\
        -D CMAKE_BUILD_TYPE=${build_type} -D \"CMAKE_CXX_FLAGS_${type}=${build_type_compiler_flags}\"")
	if(build_type_linker_flags)
		string(APPEND build_type_options " \\
        -D \"CMAKE_EXE_LINKER_FLAGS_${type}=${build_type_linker_flags}\"")
	endif()
endif()
string(REPLACE " " ";" words "The source of renumber_tests ${version} is here too, its upstream tarball ${tarball_name}, so that the tool can be linked again, with a changed C library for instance. The tool was built with the compiler ${compiler_command}, ${compiler_id} ${compiler_version} of Debian's package ${compiler_package} ${compiler_package_version}, whose linker is that of ${linker_package} ${linker_package_version}. With CMake 3.25 or later, make, that compiler and linker and the C library above, these commands make the tool again as build/static/renumber_tests, the same code as this one: the same file, once both are stripped of their symbols, the compiler's .comment and the build ID (strip --strip-all --remove-section=.comment --remove-section=.note.gnu.build-id). With a changed C library, they link that:")
wrapped(relinking "" ${words})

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
${relinking}
    tar -xzf ${tarball_name}
    cmake -S renumber-tests-${version} -B build -D BUILD_TESTING=OFF \\
        -D CMAKE_CXX_COMPILER=${compiler_command}${build_type_options} \\
        -D \"CMAKE_CXX_FLAGS=${compiler_flags}\" \\
        -D \"CMAKE_EXE_LINKER_FLAGS=${linker_flags}\"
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
