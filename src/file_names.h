// SPDX-License-Identifier: MIT
// The names of a test's two files, NNN.dat and NNN.ans, written and read.
#ifndef RENUMBER_TESTS_FILE_NAMES_H
#define RENUMBER_TESTS_FILE_NAMES_H

#include <cstddef>

// Every test file name is built in a buffer of this size.
constexpr std::size_t name_size = 1024;

// The two files of a test: NNN.dat and NNN.ans.
enum class TestFile : unsigned char { input, answer };

// Writes the name of one file of test number: the number zero-padded to
// three digits, or in full when it has more, and the file's extension.
void test_file_name(char (&name)[name_size], int number, TestFile file);

// Turns the input file name that test_file_name wrote into the answer's.
void to_answer_name(char (&name)[name_size]);

// What a name says of a test, read back: the test whose file name, as
// test_file_name writes it, the name spells in any case of its letters
// (number -1 if none), which file, and whether it is that very spelling.
struct TestFileName {
	int number;
	TestFile file;
	bool exact;
};
TestFileName read_test_file_name(const char *name);

// Whether a name so read is the file of its test as the system takes it:
// in its very spelling, or in any case where the directory ignores case.
constexpr bool spells_test_file(const TestFileName &named, bool case_ignored)
{
	return named.number >= 0 && (named.exact || case_ignored);
}

#endif
