// SPDX-License-Identifier: MIT
// renumber_tests: links the tests of groups 300, 100 and 200 of the working
// directory, in that order, to one consecutive numbering 001, 002, ...
#include "file_names.h"
#include "link_check.h"
#include "linking.h"
#include "report.h"
#include "run.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {

// Counts the tests of the group that starts at first_number: the readable
// input files from there upward, up to the first that cannot be read.
// Stops once it has found one more than room, which is all the caller
// needs to know.
int count_group(int first_number, int room)
{
	char probe[name_size];
	int count = 0;

	for (; count <= room; ++count) {
		test_file_name(probe, first_number + count, TestFile::input);
		if (access(probe, R_OK) < 0)
			break;
	}
	return count;
}

// Links every test of the run in its order.  Returns the failure that
// stopped it, or none.
Failure link_tests(const Run &run)
{
	int target = 0;
	for (int group = 0; group < groups; ++group)
		for (int test = 0; test < run.group_tests[group]; ++test) {
			Failure failed = link_test(group_first[group] + test, ++target);
			if (failed.message != Message::none)
				return failed;
		}
	return {};
}

// Writes the line of each checked link whose verdict is a failure.
// Returns whether there was none.
bool all_kept(const Check &check)
{
	bool kept = true;
	for (int link = 0; link < check.links; ++link)
		if (check.checked[link].verdict.message != Message::none) {
			report(check.checked[link].verdict);
			kept = false;
		}
	return kept;
}

// Writes all of text to stdout, going on after a short write.  Returns
// false, with errno set, when a write fails; one that writes nothing would
// only be repeated, and is taken for a full device, as other tools do.
bool write_all(const char *text, std::size_t length)
{
	while (length > 0) {
		ssize_t written = write(STDOUT_FILENO, text, length);
		if (written < 0)
			return false;
		if (written == 0) {
			errno = ENOSPC;
			return false;
		}
		text += written;
		length -= static_cast<std::size_t>(written);
	}
	return true;
}

} // namespace

int main()
{
	Run run = {};
	int score1_tests = 0;

	// Every test is found and checked before anything is touched, so that a
	// directory with too many tests, or with links that the run would lead
	// elsewhere, is left exactly as it was.
	for (int group = 0; group < groups; ++group) {
		run.group_tests[group] = count_group(group_first[group], max_tests - run.total_tests);
		run.total_tests += run.group_tests[group];
		if (run.total_tests > max_tests) {
			report(failure_of(Message::too_many_tests, 0));
			return 1;
		}
		if (group + 1 == score1_groups)
			score1_tests = run.total_tests;
	}
	if (run.total_tests > 0) {
		Check check = check_test_files(run);
		if (check.failure.message != Message::none) {
			report(check.failure);
			return 1;
		}
		if (!all_kept(check))
			return 1;
		Failure failed = link_tests(run);
		if (failed.message != Message::none)
			report(failed);
		// What the walk could not see, another view of the same files or
		// another process, may still have cost a file, even where the run
		// stopped half way.
		look_after_run(check, run);
		if (!all_kept(check) || failed.message != Message::none)
			return 1;
	}

	// A local buffer and write(): stdio would first stat the output and
	// allocate a buffer of its own.  Some file systems report a failed write
	// only when the file is closed.
	char summary[128];
	int length = std::snprintf(summary, sizeof summary, "Total tests:   %d\nScore 1 tests: %d\n",
				   run.total_tests, score1_tests);
	if (!write_all(summary, static_cast<std::size_t>(length)) || close(STDOUT_FILENO) < 0) {
		report(failure_of(Message::cannot_write_summary, errno));
		return 1;
	}
	return 0;
}
