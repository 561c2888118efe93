// SPDX-License-Identifier: MIT
// What a run links: the three groups, in the order they are linked, and the
// tests it finds in each.
#ifndef RENUMBER_TESTS_RUN_H
#define RENUMBER_TESTS_RUN_H

#include "file_names.h"

// The first number of each group, in the order the groups are linked.
constexpr int group_first[] = {301, 101, 201};
constexpr int groups = sizeof group_first / sizeof group_first[0];

// The groups whose tests the second line of the summary counts.
constexpr int score1_groups = 2;

// Target names from 101 on would be the names of source tests (its
// message names the number).
constexpr int max_tests = 100;

// The tests of a run: each group's from its first number upward, numbered
// from 1 in the order of the groups.
struct Run {
	int group_tests[groups];
	int total_tests;
};

// The source number of test, 1 to total_tests.
constexpr int source_of_test(const Run &run, int test)
{
	int group = 0;
	for (; test > run.group_tests[group]; ++group)
		test -= run.group_tests[group];
	return group_first[group] + test - 1;
}

// The test whose source number is number, or 0 if the run takes none.
constexpr int test_of_source(const Run &run, int number)
{
	int before = 0;
	for (int group = 0; group < groups; before += run.group_tests[group], ++group)
		if (number >= group_first[group] && number - group_first[group] < run.group_tests[group])
			return before + number - group_first[group] + 1;
	return 0;
}

// The place of a numbered name in the order the run replaces them, from 0:
// test 1's input, its answer, test 2's input, and so on.
constexpr int numbered_name_order(int test, TestFile file)
{
	return (2 * (test - 1)) + (file == TestFile::answer ? 1 : 0);
}

#endif
