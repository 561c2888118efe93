/*
 * Replaces a target test's .dat and then .ans name with symbolic links to the source test's,
 * exiting with status 1 at the first failure.
 */
#include "link_test.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

void replace_with_link(const char *source_name, const char *target_name)
{
	// A target that is not there yet is the usual case of a first run.
	if (unlink(target_name) < 0 && errno != ENOENT) {
		std::fprintf(stderr, "cannot remove %s: %s\n", target_name, std::strerror(errno));
		std::exit(1);
	}
	// symlink() fails on an existing name, so the removal has to come first.
	if (symlink(source_name, target_name) < 0) {
		std::fprintf(stderr, "cannot link %s->%s: %s\n", source_name, target_name,
			     std::strerror(errno));
		std::exit(1);
	}
}

void link_test(int source_number, int target_number)
{
	char source[1024];
	char target[1024];

	// With 301 and 1, 001.dat becomes a link to 301.dat.
	std::snprintf(source, sizeof source, "%03d.dat", source_number);
	std::snprintf(target, sizeof target, "%03d.dat", target_number);
	replace_with_link(source, target);
	// A failure from here on leaves the .dat link in place.
	std::snprintf(source, sizeof source, "%03d.ans", source_number);
	std::snprintf(target, sizeof target, "%03d.ans", target_number);
	replace_with_link(source, target);
}
