// SPDX-License-Identifier: MIT
#include "linking.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

void complain_with(int error, const char *format, va_list args)
{
	char text[3 * name_size]; // room for two names and the words around them

	std::vsnprintf(text, sizeof text, format, args);
	// One call, so that the line reaches stderr in one write.
	if (error != 0)
		std::fprintf(stderr, "%s: %s\n", text, std::strerror(error));
	else
		std::fprintf(stderr, "%s\n", text);
}

} // namespace

// C-style variadic functions, so that the compiler checks every call's
// format as it does printf's.
void complain(int error, const char *format, ...) // NOLINT(cert-dcl50-cpp)
{
	va_list args;

	va_start(args, format);
	complain_with(error, format, args);
	va_end(args);
}

void fail(int error, const char *format, ...) // NOLINT(cert-dcl50-cpp)
{
	va_list args;

	va_start(args, format);
	complain_with(error, format, args);
	va_end(args);
	std::exit(1);
}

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

void replace_with_link(const char *source_name, const char *target_name)
{
	// A target that is not there yet is the usual case of a first run.
	if (unlink(target_name) < 0 && errno != ENOENT)
		fail(errno, "cannot remove %s", target_name);
	if (symlink(source_name, target_name) < 0)
		fail(errno, "cannot link %s->%s", source_name, target_name);
}

void link_test(int source_number, int target_number)
{
	char source[name_size];
	char target[name_size];

	test_file_name(source, source_number, TestFile::input);
	test_file_name(target, target_number, TestFile::input);
	replace_with_link(source, target);
	to_answer_name(source);
	to_answer_name(target);
	replace_with_link(source, target);
}
