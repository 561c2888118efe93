// SPDX-License-Identifier: MIT
#include "linking.h"

#include "file_names.h"

#include <cerrno>
#include <unistd.h>

Failure replace_with_link(const char *source_name, const char *target_name)
{
	// A target that is not there yet is the usual case of a first run.
	if (unlink(target_name) < 0 && errno != ENOENT)
		return failure_of(Message::cannot_remove, errno, target_name);
	if (symlink(source_name, target_name) < 0)
		return failure_of(Message::cannot_link, errno, source_name, target_name);
	return {};
}

Failure link_test(int source_number, int target_number)
{
	char source[name_size];
	char target[name_size];

	test_file_name(source, source_number, TestFile::input);
	test_file_name(target, target_number, TestFile::input);
	Failure failed = replace_with_link(source, target);
	if (failed.message != Message::none)
		return failed;
	to_answer_name(source);
	to_answer_name(target);
	return replace_with_link(source, target);
}
