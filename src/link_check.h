// SPDX-License-Identifier: MIT
// The check of every test file of the working directory that is a link,
// whether the run takes its test or not: before the run, that the run will
// leave it leading where it leads; after the run, that it did.
#ifndef RENUMBER_TESTS_LINK_CHECK_H
#define RENUMBER_TESTS_LINK_CHECK_H

#include "leads.h"
#include "report.h"
#include "run.h"

// The most test files that are links that one run checks (its message
// names the number).
constexpr int max_checked_links = 1000;

// A link the check walked, whether the run takes its test, where it led
// before the run, and what is wrong with it, if anything.
struct CheckedLink {
	char name[message_name_size];
	bool taken;
	Leads before;
	Failure verdict;
};

// What the check found: the failure that kept it from looking at every
// link, if one did, and each link it walked.
struct Check {
	Failure failure = {};
	int links = 0;
	CheckedLink checked[max_checked_links];
};

// Lists the working directory and walks each entry named as a test file,
// in any case, that is a link, and each file of the run's tests that the
// listing did not show to be no link, as the run will leave the directory:
// up to the first numbered name that is a directory, which stops it.
Check check_test_files(const Run &run);

// Looks once more at each link that the check walked: the verdict of one
// that no longer leads where it did, or that no look can find now, becomes
// that.
void look_after_run(Check &check, const Run &run);

#endif
