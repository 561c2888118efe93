// SPDX-License-Identifier: MIT
// The check that keeps the run from losing a test's file: a test file that
// is a symbolic link is followed one name at a time, as the system resolves
// it, in the directory as the run will leave it.
#ifndef RENUMBER_TESTS_SOURCE_WALK_H
#define RENUMBER_TESTS_SOURCE_WALK_H

#include "run.h"
#include "test_names.h"

#include <sys/types.h>

// Where a name leads: to a file, told by its device and inode and, as
// some file systems give two files one inode number, its type, size and
// change time; or nowhere, by the error that ends its lookup.
struct Leads {
	int error;
	dev_t device;
	ino_t inode;
	mode_t type;
	off_t size;
	struct timespec changed;
};

// Where name leads now: one stat.
Leads leads_now(const char *name);

// Whether a look after the run found the same file as one before it, or
// the same error: by device, inode, type and, but for a directory, whose
// entries the run changes, size.  Not by the change time, which the run's
// removal of another hard link of the file changes, and which /proc gives
// anew each time it makes an inode.
bool leads_alike(const Leads &one, const Leads &other);

// How far the run gets: of its numbered names, in the order it replaces
// them, how many it replaces before the first it cannot remove (a
// directory), where the directory ignores case and where it does not.
struct RunEnd {
	int replaced_if_case_ignored;
	int replaced_if_case_counts;
};

// Whether the name is a symbolic link, or cannot be told from one, and so
// needs the walk: one call.
bool may_be_link(const char *name);

// Whether the link name, which now leads as before says, leads alike once
// the run has replaced, of the files of tests 1 to total_tests in the
// working directory, those that end says by its links; for a file of a
// test the run takes, also whether its numbered link will be followed to
// the end; either way where the directory may ignore case or not, and the
// system follow a link that it may guard or not.  Otherwise writes the line
// that says why: the first name it leads through that the run replaces, or
// the error that kept the walk from the end.
bool link_is_safe(const char *name, bool taken, const Run &run, const RunEnd &end, const Leads &before);

#endif
