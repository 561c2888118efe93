/* SPDX-License-Identifier: MIT */
/* The least a run on a directory of tests with no links among its sources
 * can do: the system calls of renumber_tests in the same order (the probes,
 * one listing of the directory into a 32 KiB buffer, the removals and
 * links, the summary), the probe, source and target names each formatted
 * once, as the tool formats them, with snprintf into a 1024-byte buffer,
 * the extension swapped for the answer's, and nothing else.  bench/run
 * holds the tool's instructions against these. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static void to_answer(char *name)
{
	memcpy(name + strlen(name) - 3, "ans", 3);
}

int main(void)
{
	static const int first[] = {301, 101, 201};
	int sources[100];
	int total = 0;
	int score1 = 0;
	char probe[1024];
	char source[1024];
	char target[1024];
	char summary[128];
	_Alignas(struct dirent64) char entries[32768];
	ssize_t listed = -1;

	for (int group = 0; group < 3; ++group) {
		for (int n = first[group];; ++n) {
			snprintf(probe, sizeof probe, "%03d.dat", n);
			if (access(probe, R_OK) < 0)
				break;
			sources[total++] = n;
		}
		if (group == 1)
			score1 = total;
	}
	int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	while (dir >= 0 && (listed = getdents64(dir, entries, sizeof entries)) > 0)
		;
	if (listed < 0)
		return 1;
	close(dir);
	for (int i = 0; i < total; ++i) {
		snprintf(source, sizeof source, "%03d.dat", sources[i]);
		snprintf(target, sizeof target, "%03d.dat", i + 1);
		if (unlink(target) < 0 || symlink(source, target) < 0)
			return 1;
		to_answer(source);
		to_answer(target);
		if (unlink(target) < 0 || symlink(source, target) < 0)
			return 1;
	}
	int length = snprintf(summary, sizeof summary, "Total tests:   %d\nScore 1 tests: %d\n", total, score1);
	if (write(STDOUT_FILENO, summary, (size_t)length) != length || close(STDOUT_FILENO) < 0)
		return 1;
	return 0;
}
