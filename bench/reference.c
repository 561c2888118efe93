/* SPDX-License-Identifier: MIT */
/* The least a run on a directory of tests with no links among its sources
 * can do: the system calls of renumber_tests in the same order, each name
 * formatted as the tool formats it, with snprintf into a 1024-byte buffer,
 * and nothing else.  bench/run holds the tool's instructions against these. */
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(void)
{
	static const int first[] = {301, 101, 201};
	int sources[100];
	int total = 0;
	int score1 = 0;
	char name[1024];
	char target[1024];
	char contents[PATH_MAX];
	char summary[128];

	for (int group = 0; group < 3; ++group) {
		for (int n = first[group];; ++n) {
			snprintf(name, sizeof name, "%03d.dat", n);
			if (access(name, R_OK) < 0)
				break;
			sources[total++] = n;
		}
		if (group == 1)
			score1 = total;
	}
	for (int i = 0; i < total; ++i) {
		snprintf(name, sizeof name, "%03d.dat", sources[i]);
		if (readlinkat(-100, name, contents, sizeof contents) >= 0)
			return 1;
		memcpy(name + strlen(name) - 3, "ans", 3);
		if (readlinkat(-100, name, contents, sizeof contents) >= 0)
			return 1;
	}
	for (int i = 0; i < total; ++i) {
		snprintf(name, sizeof name, "%03d.dat", sources[i]);
		snprintf(target, sizeof target, "%03d.dat", i + 1);
		if (unlink(target) < 0 || symlink(name, target) < 0)
			return 1;
		memcpy(name + strlen(name) - 3, "ans", 3);
		memcpy(target + strlen(target) - 3, "ans", 3);
		if (unlink(target) < 0 || symlink(name, target) < 0)
			return 1;
	}
	int length = snprintf(summary, sizeof summary, "Total tests:   %d\nScore 1 tests: %d\n", total, score1);
	if (write(STDOUT_FILENO, summary, (size_t)length) != length || close(STDOUT_FILENO) < 0)
		return 1;
	return 0;
}
