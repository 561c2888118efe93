// SPDX-License-Identifier: MIT
#include "report.h"

#include <cstdio>
#include <cstring>

const char *const message_formats[message_count] = {
	"",
	"too many tests: more than 100",
	"cannot list the directory",
	"too many test files are links: more than 1000",
	"cannot follow source %s",
	"cannot follow test file %s, which the run does not take",
	"source %s leads through %s, which the run replaces",
	"test file %s, which the run does not take, leads through %s, which the run replaces",
	"%s no longer leads where it did before the run",
	"cannot remove %s",
	"cannot link %s->%s",
	"cannot write summary",
};

Failure failure_of(Message message, int error, const char *name, const char *other)
{
	Failure failure = {message, error, {}, {}};

	std::snprintf(failure.name, sizeof failure.name, "%s", name);
	std::snprintf(failure.other, sizeof failure.other, "%s", other);
	return failure;
}

void report(const Failure &failure)
{
	char text[256];

	// Every format is given both names, and uses those it names.
	std::snprintf(text, sizeof text, message_formats[static_cast<int>(failure.message)], failure.name,
		      failure.other);
	// One call, so that the line reaches stderr in one write.
	if (failure.error != 0)
		std::fprintf(stderr, "%s: %s\n", text, std::strerror(failure.error));
	else
		std::fprintf(stderr, "%s\n", text);
}
