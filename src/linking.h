// SPDX-License-Identifier: MIT
// Linking one renumbered test to its source test, the check that keeps a
// source's file from being replaced, and the way the tool reports failure.
#ifndef RENUMBER_TESTS_LINKING_H
#define RENUMBER_TESTS_LINKING_H

#include <cstddef>

// Every test file name is built in a buffer of this size.
constexpr std::size_t name_size = 1024;

// Writes one line to stderr: format filled with the arguments that follow
// and, unless error is 0, ": " and the system's text for error.
[[gnu::format(printf, 2, 3)]] void complain(int error, const char *format, ...);

// Writes the line as complain() does and ends the process with status 1.
[[noreturn, gnu::format(printf, 2, 3)]] void fail(int error, const char *format, ...);

// The two files of a test: NNN.dat and NNN.ans.
enum class TestFile : unsigned char { input, answer };

// Writes the name of one file of test number: the number zero-padded to
// three digits, or in full when it has more, and the file's extension.
void test_file_name(char (&name)[name_size], int number, TestFile file);

// Turns the input file name that test_file_name wrote into the answer's.
void to_answer_name(char (&name)[name_size]);

// Whether both files of test source_number can be linked without loss:
// resolving neither passes through a file of tests 1 to total_tests in the
// working directory, which the run replaces, unless that file already is the
// link the run makes there.  sources[n - 1] is the source number of test n.
// Writes one line for each file that is not safe, or whose links cannot be
// followed to the end.  Costs one call for a source file that is no link,
// or missing, and one more than its walk's for one that is a link.
bool source_test_is_safe(int source_number, const int *sources, int total_tests);

// Leaves target_name as a symbolic link whose contents are source_name,
// removing whatever stood there first.  Returns only on success.
void replace_with_link(const char *source_name, const char *target_name);

// Links the input file and then the answer file of test target_number to
// those of test source_number.  Returns only if both links were made.
void link_test(int source_number, int target_number);

#endif
