// renumber_tests: links the tests of groups 300, 100 and 200 of the working
// directory, in that order, to one consecutive numbering 001, 002, ...
#include "link_test.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Target names from 101 on would be the names of source tests.
constexpr int max_tests = 100;

// Counts the tests of the group that starts at first_number: the readable
// input files from there upward, up to the first that cannot be read.  Stops
// once it has found one more than room, which is all the caller needs to know.
int count_group(int first_number, int room)
{
	char probe[1024];
	int count = 0;

	while (count <= room) {
		std::snprintf(probe, sizeof probe, "%03d.dat", first_number + count);
		if (access(probe, R_OK) < 0)
			break;
		++count;
	}
	return count;
}

} // namespace

int main()
{
	const int group_first[] = {301, 101, 201};
	int group_size[3];
	int total_tests = 0;
	int score1_tests = 0;

	// Every test is found before anything is touched, so that a directory
	// with too many tests is left exactly as it was.
	for (int group = 0; group < 3; ++group) {
		group_size[group] = count_group(group_first[group], max_tests - total_tests);
		total_tests += group_size[group];
		if (total_tests > max_tests) {
			std::fprintf(stderr, "too many tests: more than %d\n", max_tests);
			return 1;
		}
		if (group == 1)
			score1_tests = total_tests;
	}

	int next_target = 1;
	for (int group = 0; group < 3; ++group)
		for (int i = 0; i < group_size[group]; ++i)
			link_test(group_first[group] + i, next_target++);

	// One write of a local buffer: stdio would first stat the output and
	// allocate a buffer of its own.  A short write counts as an I/O error.
	char summary[1024];
	int length = std::snprintf(summary, sizeof summary, "Total tests:   %d\nScore 1 tests: %d\n",
				   total_tests, score1_tests);
	ssize_t written = write(STDOUT_FILENO, summary, length);
	if (written != length) {
		std::fprintf(stderr, "cannot write summary: %s\n", std::strerror(written < 0 ? errno : EIO));
		return 1;
	}
	return 0;
}
