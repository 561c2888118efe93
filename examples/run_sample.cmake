# SPDX-License-Identifier: MIT
# Runs the tool on a copy of the sample test directory, so that the checkout
# stays as it is, prints its summary and fails unless it is the expected one.
#
# cmake -D tool=FILE -D dir=DIR -P run_sample.cmake
file(REMOVE_RECURSE "${dir}")
file(COPY "${CMAKE_CURRENT_LIST_DIR}/sample/" DESTINATION "${dir}")
execute_process(COMMAND "${tool}" WORKING_DIRECTORY "${dir}" OUTPUT_VARIABLE summary COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${CMAKE_COMMAND}" -E echo_append "${summary}")
file(READ "${CMAKE_CURRENT_LIST_DIR}/sample.summary" expected)
if(NOT summary STREQUAL expected)
	message(FATAL_ERROR "the sample's summary should be:\n${expected}")
endif()
