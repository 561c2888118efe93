// SPDX-License-Identifier: MIT
// The check that keeps the run from losing a source test's file: a source
// file that is a symbolic link is followed one name at a time, as the system
// resolves it, in the directory as the run will leave it.
#ifndef RENUMBER_TESTS_SOURCE_WALK_H
#define RENUMBER_TESTS_SOURCE_WALK_H

#include "test_names.h"

// Whether the name is a symbolic link, or cannot be told from one, and so
// needs the walk: one call.
bool may_be_link(const char *name);

// Whether file of test source_number leads, once the run has replaced the
// files of tests 1 to total_tests in the working directory by its links, to
// the file it leads to now, or fails to lead anywhere as it does now, and its
// numbered link will be followed to the end too.  sources[n - 1] is the
// source number of test n.  Otherwise writes the line that says why: the
// first name it leads through that the run replaces, or the error that kept
// the walk from the end.
bool source_file_is_safe(int source_number, TestFile file, const int *sources, int total_tests);

#endif
