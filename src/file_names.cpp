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
	long long number = 0;
	int digits = 0;

	// Eleven digits are past any test number; the loop stops there.
	for (unsigned digit = 0;
	     digits <= 10 && (digit = static_cast<unsigned char>(name[digits]) - '0') <= 9; ++digits)
		number = (number * 10) + digit;
	// "%03d" writes three digits, or more without a leading zero.
	if (digits < 3 || (digits > 3 && *name == '0') || number > INT_MAX || name[digits] != '.')
		return none;
	const char *extension = name + digits + 1;
	// Only ASCII letters have a case, as in the C locale; | 0x20 makes an
	// upper-case one lower, and no other byte a letter.
	TestFile file = (extension[0] | 0x20) == 'd' ? TestFile::input : TestFile::answer;
	const char *spelled = file == TestFile::input ? "dat" : "ans";
	bool exact = true;
	for (int at = 0; at < 3; ++at) {
		if ((extension[at] | 0x20) != spelled[at])
			return none;
		exact = exact && extension[at] == spelled[at];
	}
	if (extension[3] != '\0')
		return none;
	return {static_cast<int>(number), file, exact};
}
