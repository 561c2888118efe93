// SPDX-License-Identifier: MIT
#include "test_names.h"

#include <cstdio>
#include <cstring>

void test_file_name(char (&name)[name_size], int number, TestFile file)
{
	// Two whole formats: formatting the extension with %s costs a sixth of
	// the tool's instructions.
	std::snprintf(name, sizeof name, file == TestFile::input ? "%03d.dat" : "%03d.ans", number);
}

void to_answer_name(char (&name)[name_size])
{
	std::memcpy(name + std::strlen(name) - 3, "ans", 3);
}
