// SPDX-License-Identifier: MIT
#include "file_names.h"

#include <climits>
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

TestFileName read_test_file_name(const char *name)
{
	constexpr TestFileName none = {-1, TestFile::input, false};
	const char *end = name;
	long long number = 0;

	// Eleven digits are past any test number; the loop stops there.
	for (; *end >= '0' && *end <= '9' && end - name <= 10; ++end)
		number = (number * 10) + (*end - '0');
	// "%03d" writes three digits, or more without a leading zero.
	auto digits = end - name;
	if (digits < 3 || (digits > 3 && *name == '0') || number > INT_MAX || *end != '.')
		return none;
	// Only ASCII letters have a case, as in the C locale; | 0x20 makes an
	// upper-case one lower, and no other byte a letter.
	const char *extension = (end[1] | 0x20) == 'd' ? "dat" : "ans";
	bool exact = true;
	for (int at = 0; at < 3; ++at) {
		if ((end[1 + at] | 0x20) != extension[at])
			return none;
		exact = exact && end[1 + at] == extension[at];
	}
	if (end[4] != '\0')
		return none;
	return {static_cast<int>(number), *extension == 'd' ? TestFile::input : TestFile::answer, exact};
}
