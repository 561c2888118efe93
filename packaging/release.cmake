# SPDX-License-Identifier: MIT
# What both release artifacts share, included by cpack's options and by the
# static archive's script: the time every file in them carries,
# SOURCE_DATE_EPOCH, which defaults to the time of the last commit, and the
# modes their files get whatever the builder's umask.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
	execute_process(COMMAND git -C "${CMAKE_CURRENT_LIST_DIR}/.." log -1 --format=%ct
		OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
	if(failed OR epoch STREQUAL "")
		message(FATAL_ERROR "not a git checkout: set SOURCE_DATE_EPOCH to the time the packages should carry")
	endif()
	set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()

set(mode_755 OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(mode_644 OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
