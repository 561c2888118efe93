// SPDX-License-Identifier: MIT
// The names of a test's two files, NNN.dat and NNN.ans.
#ifndef RENUMBER_TESTS_TEST_NAMES_H
#define RENUMBER_TESTS_TEST_NAMES_H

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

#endif
