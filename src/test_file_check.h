// SPDX-License-Identifier: MIT
// The check of every test file of the working directory that is a link,
// whether the run takes its test or not: before the run, that the run will
// leave it leading where it leads; after the run, that it did.
#ifndef RENUMBER_TESTS_TEST_FILE_CHECK_H
#define RENUMBER_TESTS_TEST_FILE_CHECK_H

#include "run.h"
#include "source_walk.h"

// The most test files that are links that one run checks.
constexpr int max_checked_links = 1000;

// A link the check walked, whether the run takes its test, and where it
// led before the run.
struct CheckedLink {
	char name[16]; // a test file name: ten digits at most and the extension
	bool taken;
	Leads before;
};

// What the check found: whether every link is safe, and each one it walked.
struct Check {
	bool safe;
	int links;
	CheckedLink checked[max_checked_links];
};

// Lists the working directory and walks each entry named as a test file,
// in any case, that is a link, and each file of the run's tests that the
// listing did not show to be no link, as the run will leave the directory:
// up to the first numbered name that is a directory, which stops it.
// Writes a line for each link that is not safe.  Ends the process with
// status 1, after one line, where the directory cannot be listed or holds
// more such links than one run checks.
Check check_test_files(const Run &run);

// Looks once more at each link that the check walked, and writes a line for
// each that no longer leads where it did.  Returns whether all do.
bool test_files_kept(const Check &check);

#endif
