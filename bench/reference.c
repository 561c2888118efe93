/* SPDX-License-Identifier: MIT */
/* The least a run on a directory of tests can do: the system calls of
 * renumber_tests in the same order (the probes, one listing of the
 * directory into a 32 KiB buffer, the removals and links, the summary), the
 * probe, source and target names each formatted once, as the tool formats
 * them, with snprintf into a 1024-byte buffer, the extension swapped for
 * the answer's, and nothing else.  bench/run holds the tool's instructions
 * against these where no source is a link.
 *
 * With --linked, for a directory whose test files are links into ../pool,
 * each NNN.dat -> ../pool/NNN.dat, it also makes what a sound check of the
 * links must learn, once each: where each link leads before the run
 * (statx), its text (readlinkat), each directory on its way opened once for
 * the run, which also shows it to be no link, and its file system asked
 * once (fstatfs), ".." never read as a link, one look at each last name
 * (readlinkat), the directories closed, and where each link leads after the
 * run (statx).  bench/run holds the tool's calls there against these. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

static void to_answer(char *name)
{
	memcpy(name + strlen(name) - 3, "ans", 3);
}

/* The directories opened, by the directory and the name they were opened
 * from. */
struct Opened {
	int from;
	char name[4096];
	int fd;
};

static struct Opened opened[16];
static int opened_count;

/* The descriptor of name in dir, opened the first time. */
static int directory(int dir, const char *name)
{
	for (int i = 0; i < opened_count; ++i)
		if (opened[i].from == dir && strcmp(opened[i].name, name) == 0)
			return opened[i].fd;
	struct statfs system;
	int fd = openat(dir, name, O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
	if (fd < 0 || fstatfs(fd, &system) < 0 || opened_count == 16)
		return -1;
	opened[opened_count].from = dir;
	snprintf(opened[opened_count].name, sizeof opened[opened_count].name, "%s", name);
	opened[opened_count++].fd = fd;
	return fd;
}

/* Where name leads, as the tool looks before and after the run. */
static int look(const char *name)
{
	struct statx status;
	return statx(AT_FDCWD, name, 0, STATX_TYPE | STATX_INO | STATX_SIZE | STATX_BTIME, &status);
}

/* Looks at the link name in the working directory, all of whose names but
 * the last are directories, and follows its text. */
static int check_link(const char *name)
{
	char text[4096];
	if (look(name) < 0)
		return -1;
	ssize_t length = readlinkat(AT_FDCWD, name, text, sizeof text - 1);
	if (length < 0)
		return -1;
	text[length] = '\0';
	int dir = AT_FDCWD;
	char *next = text;
	for (char *slash; (slash = strchr(next, '/')) != NULL; next = slash + 1) {
		*slash = '\0';
		dir = directory(dir, next);
		if (dir < 0)
			return -1;
	}
	char byte;
	return readlinkat(dir, next, &byte, 1) < 0 ? 0 : -1;
}

/* Does to both files of each source what look_at does to one name. */
static int each_source_file(const int *sources, int total, int (*look_at)(const char *))
{
	char source[1024];
	for (int i = 0; i < total; ++i) {
		snprintf(source, sizeof source, "%03d.dat", sources[i]);
		if (look_at(source) < 0)
			return -1;
		to_answer(source);
		if (look_at(source) < 0)
			return -1;
	}
	return 0;
}

int main(int argc, char **argv)
{
	static const int first[] = {301, 101, 201};
	int linked = argc > 1 && strcmp(argv[1], "--linked") == 0;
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
	if (linked && each_source_file(sources, total, check_link) < 0)
		return 1;
	for (int i = 0; i < opened_count; ++i)
		close(opened[i].fd);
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
	if (linked && each_source_file(sources, total, look) < 0)
		return 1;
	int length = snprintf(summary, sizeof summary, "Total tests:   %d\nScore 1 tests: %d\n", total, score1);
	if (write(STDOUT_FILENO, summary, (size_t)length) != length || close(STDOUT_FILENO) < 0)
		return 1;
	return 0;
}
