// SPDX-License-Identifier: MIT
#include "report.h"

#include "test_names.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
