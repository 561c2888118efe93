# SPDX-License-Identifier: MIT
# Runs the tool on a copy of the sample test directory, so that the checkout
# stays as it is, prints its summary and fails unless it is the expected one.
# The one check of the sample: the example target, the suite, packaging/check
# and CI's fresh machines all run it.
#
# cmake -D tool=FILE -D dir=DIR [-D runner="COMMAND ARG..."] -P run_sample.cmake
# (the runner, if given, runs the tool: a command line that ends where the
# tool's path follows)
file(REMOVE_RECURSE "${dir}")
file(COPY "${CMAKE_CURRENT_LIST_DIR}/sample/" DESTINATION "${dir}")
separate_arguments(runner UNIX_COMMAND "${runner}")
# A run takes milliseconds; one that takes seconds has hung.
execute_process(COMMAND ${runner} "${tool}" WORKING_DIRECTORY "${dir}" OUTPUT_VARIABLE summary
	TIMEOUT 10 COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${CMAKE_COMMAND}" -E echo_append "${summary}")
file(READ "${CMAKE_CURRENT_LIST_DIR}/sample.summary" expected)
if(NOT summary STREQUAL expected)
	message(FATAL_ERROR "the sample's summary should be:\n${expected}")
endif()
