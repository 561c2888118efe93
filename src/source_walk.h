// SPDX-License-Identifier: MIT
// The check that keeps the run from losing a test's file: a test file that
// is a symbolic link is followed one name at a time, as the system resolves
// it, in the directory as the run will leave it.
#ifndef RENUMBER_TESTS_SOURCE_WALK_H
#define RENUMBER_TESTS_SOURCE_WALK_H

#include "run.h"
#include "test_names.h"

#include <sys/types.h>

// Where a name leads: to a file, told by its device, inode and type, or
// nowhere, by the error that ends its lookup.
struct Leads {
	int error;
	dev_t device;
	ino_t inode;
	mode_t type;
};

// Where name leads now: one stat.
Leads leads_now(const char *name);

// Whether two looks found the same file, or the same error.
bool leads_alike(const Leads &one, const Leads &other);

// Whether the name is a symbolic link, or cannot be told from one, and so
// needs the walk: one call.
bool may_be_link(const char *name);

// Whether the link name, which now leads as before says, leads alike once
// the run has replaced the files of tests 1 to total_tests in the working
// directory by its links; for a file of a test the run takes, also whether
// its numbered link will be followed to the end.  Otherwise writes the line
// that says why: the first name it leads through that the run replaces, or
// the error that kept the walk from the end.
bool link_is_safe(const char *name, bool taken, const Run &run, const Leads &before);

#endif
