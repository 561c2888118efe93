// SPDX-License-Identifier: MIT
// The tool's messages, and the one place that writes them: a line on stderr.
#ifndef RENUMBER_TESTS_REPORT_H
#define RENUMBER_TESTS_REPORT_H

#include <cstddef>

// What went wrong, one message each.
enum class Message : unsigned char {
	none,
	too_many_tests,
	cannot_list,
	too_many_links,
	cannot_follow_source,
	cannot_follow_untaken,
	source_leads_through,
	untaken_leads_through,
	no_longer_leads,
	cannot_look_after_run,
	cannot_remove,
	cannot_link,
	cannot_write_summary,
};
constexpr int message_count = static_cast<int>(Message::cannot_write_summary) + 1;

// The text of a message: a format of at most two names.  Where the failure
// has an error, ": " and the system's text for it follow.
const char *message_format(Message message);

// Room for a name that a message names: a test file name, whose number has
// ten digits and a sign at most.
constexpr std::size_t message_name_size = 16;

// A failure, whole: its message, the names it names, and the error number
// of the call that failed, or 0.  Message::none is no failure.
struct Failure {
	Message message;
	int error;
	char name[message_name_size];
	char other[message_name_size];
};

Failure failure_of(Message message, int error, const char *name = "", const char *other = "");

// Writes the failure's line to stderr, in one write.
void report(const Failure &failure);

#endif
