// SPDX-License-Identifier: MIT
#include "report.h"

#include <cstdio>
#include <cstring>

namespace {

// Each message beside its text, so that the table is checked whole as it
// compiles: every message has its text, in the order of the enumeration.
struct MessageText {
	Message message;
	const char *format;
};

constexpr MessageText message_texts[] = {
	{Message::none, ""},
	{Message::too_many_tests, "too many tests: more than 100"},
	{Message::cannot_list, "cannot list the directory"},
	{Message::too_many_links, "too many test files are links: more than 1000"},
	{Message::cannot_follow_source, "cannot follow source %s"},
	{Message::cannot_follow_untaken, "cannot follow test file %s, which the run does not take"},
	{Message::source_leads_through, "source %s leads through %s, which the run replaces"},
	{Message::untaken_leads_through,
	 "test file %s, which the run does not take, leads through %s, which the run replaces"},
	{Message::no_longer_leads, "%s no longer leads where it did before the run"},
	{Message::cannot_look_after_run, "cannot tell whether %s still leads where it did before the run"},
	{Message::cannot_remove, "cannot remove %s"},
	{Message::cannot_link, "cannot link %s->%s"},
	{Message::cannot_write_summary, "cannot write summary"},
};

constexpr bool in_order()
{
	constexpr int count = sizeof message_texts / sizeof message_texts[0];
	int at = 0;
	while (at < count && static_cast<int>(message_texts[at].message) == at)
		++at;
	return at == count && count == message_count;
}
static_assert(in_order(), "message_texts holds each message once, in order");

} // namespace

const char *message_format(Message message)
{
	return message_texts[static_cast<int>(message)].format;
}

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
	std::snprintf(text, sizeof text, message_format(failure.message), failure.name, failure.other);
	// One call, so that the line reaches stderr in one write.
	if (failure.error != 0)
		std::fprintf(stderr, "%s: %s\n", text, std::strerror(failure.error));
	else
		std::fprintf(stderr, "%s\n", text);
}
