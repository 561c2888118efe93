// SPDX-License-Identifier: MIT
// renumber_tests: links the tests of groups 300, 100 and 200 of the working
// directory, in that order, to one consecutive numbering 001, 002, ...
#include "linking.h"
#include "report.h"
#include "source_walk.h"
#include "test_names.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// The first number of each group, in the order the groups are linked.
constexpr int group_first[] = {301, 101, 201};
constexpr int groups = sizeof group_first / sizeof group_first[0];
// The groups whose tests the second line of the summary counts.
constexpr int score1_groups = 2;

// Target names from 101 on would be the names of source tests.
constexpr int max_tests = 100;

// A test's files that may be symbolic links, and so need the walk.
constexpr unsigned char input_may_be_link = 1;
constexpr unsigned char answer_may_be_link = 2;

// Counts the tests of the group that starts at first_number: the readable
// input files from there upward, up to the first that cannot be read.  Puts
// their numbers in sources and which of their files may be links in links,
// while the probe holds each name.  Stops once it has found one more than
// room, which is all the caller needs to know, and records only room.
int count_group(int first_number, int *sources, unsigned char *links, int room)
{
	char probe[name_size];
	int count = 0;

	for (;; ++count) {
		test_file_name(probe, first_number + count, TestFile::input);
		if (access(probe, R_OK) < 0)
			return count;
		if (count == room)
			return count + 1;
		sources[count] = first_number + count;
		links[count] = may_be_link(probe) ? input_may_be_link : 0;
		to_answer_name(probe);
		if (may_be_link(probe))
			links[count] |= answer_may_be_link;
	}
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
	int sources[max_tests];         // the source number of each test, by its new number - 1
	unsigned char links[max_tests]; // which of its files may be links
	int total_tests = 0;
	int score1_tests = 0;

	// Every test is found and checked before anything is touched, so that a
	// directory with too many tests, or with sources that lead into the
	// names to be replaced, is left exactly as it was.
	for (int group = 0; group < groups; ++group) {
		total_tests += count_group(group_first[group], sources + total_tests, links + total_tests,
					   max_tests - total_tests);
		if (total_tests > max_tests)
			fail(0, "too many tests: more than %d", max_tests);
		if (group + 1 == score1_groups)
			score1_tests = total_tests;
	}
	bool safe = true;
	for (int test = 0; test < total_tests; ++test) {
		if ((links[test] & input_may_be_link) != 0)
			safe = source_file_is_safe(sources[test], TestFile::input, sources, total_tests) &&
			       safe;
		if ((links[test] & answer_may_be_link) != 0)
			safe = source_file_is_safe(sources[test], TestFile::answer, sources, total_tests) &&
			       safe;
	}
	if (!safe)
		std::exit(1);

	for (int test = 0; test < total_tests; ++test)
		link_test(sources[test], test + 1);

	// A local buffer and write(): stdio would first stat the output and
	// allocate a buffer of its own.  Some file systems report a failed write
	// only when the file is closed.
	char summary[128];
	int length = std::snprintf(summary, sizeof summary, "Total tests:   %d\nScore 1 tests: %d\n",
				   total_tests, score1_tests);
	if (!write_all(summary, static_cast<std::size_t>(length)) || close(STDOUT_FILENO) < 0)
		fail(errno, "cannot write summary");
	return 0;
}
