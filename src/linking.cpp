// SPDX-License-Identifier: MIT
#include "linking.h"

#include "report.h"
#include "test_names.h"

#include <cerrno>
#include <unistd.h>

bool replace_with_link(const char *source_name, const char *target_name)
{
	// A target that is not there yet is the usual case of a first run.
	if (unlink(target_name) < 0 && errno != ENOENT) {
		complain(errno, "cannot remove %s", target_name);
		return false;
	}
	if (symlink(source_name, target_name) < 0) {
		complain(errno, "cannot link %s->%s", source_name, target_name);
		return false;
	}
	return true;
}

bool link_test(int source_number, int target_number)
{
	char source[name_size];
	char target[name_size];

	test_file_name(source, source_number, TestFile::input);
	test_file_name(target, target_number, TestFile::input);
	if (!replace_with_link(source, target))
		return false;
	to_answer_name(source);
	to_answer_name(target);
	return replace_with_link(source, target);
}
