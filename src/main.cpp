// SPDX-License-Identifier: MIT
// renumber_tests: links the tests of groups 300, 100 and 200 of the working
// directory, in that order, to one consecutive numbering 001, 002, ...
#include "linking.h"
#include "report.h"
#include "run.h"
#include "test_file_check.h"
#include "test_names.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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
		if (run.total_tests > max_tests)
			fail(0, "too many tests: more than %d", max_tests);
		if (group + 1 == score1_groups)
			score1_tests = run.total_tests;
	}
	if (run.total_tests > 0) {
		Check check = check_test_files(run);
		if (!check.safe)
			std::exit(1);
		int target = 0;
		for (int group = 0; group < groups; ++group)
			for (int test = 0; test < run.group_tests[group]; ++test)
				if (!link_test(group_first[group] + test, ++target)) {
					test_files_kept(check);
					std::exit(1);
				}
		// What the walk could not see, another view of the same files or
		// another process, may still have cost a file.
		if (!test_files_kept(check))
			std::exit(1);
	}

	// A local buffer and write(): stdio would first stat the output and
	// allocate a buffer of its own.  Some file systems report a failed write
	// only when the file is closed.
	char summary[128];
	int length = std::snprintf(summary, sizeof summary, "Total tests:   %d\nScore 1 tests: %d\n",
				   run.total_tests, score1_tests);
	if (!write_all(summary, static_cast<std::size_t>(length)) || close(STDOUT_FILENO) < 0)
		fail(errno, "cannot write summary");
	return 0;
}
