// SPDX-License-Identifier: MIT
// The manual page's DIAGNOSTICS must list exactly the messages the tool writes.
#include "report.h"
#include "tree_notation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The formats of every message written to stderr, from the tool's table.
std::vector<std::string> tool_messages()
{
	std::vector<std::string> messages;
	for (int message = static_cast<int>(Message::none) + 1; message < message_count; ++message)
		messages.emplace_back(message_format(static_cast<Message>(message)));
	return messages;
}

// The tag line of each entry of the DIAGNOSTICS section, as the reader sees it.
std::vector<std::string> manual_messages()
{
	std::istringstream manual(file_contents(SOURCE_DIR "/man/renumber_tests.1"));
	std::vector<std::string> messages;
	bool in_diagnostics = false;
	bool tag_next = false;
	for (std::string line; std::getline(manual, line);) {
		if (line.rfind(".SH", 0) == 0)
			in_diagnostics = line == ".SH DIAGNOSTICS";
		else if (in_diagnostics && line == ".TP")
			tag_next = true;
		else if (tag_next) {
			std::string tag = std::regex_replace(line, std::regex(R"(\\f[BIRP])"), "");
			messages.push_back(std::regex_replace(tag, std::regex(R"(\\-)"), "-"));
			tag_next = false;
		}
	}
	return messages;
}

// A message format as a pattern: its conversions stand for any text.
std::regex as_pattern(const std::string &format)
{
	std::string escaped = std::regex_replace(format, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
	return std::regex(std::regex_replace(escaped, std::regex("%[sd]"), ".+"));
}

TEST(Manual, DiagnosticsListTheMessagesOfTheTool)
{
	std::vector<std::string> formats = tool_messages();
	std::vector<std::string> entries = manual_messages();
	ASSERT_EQ(formats.size(), 12U);
	EXPECT_EQ(entries.size(), formats.size());
	for (const std::string &format : formats) {
		// The system's text follows where the message has an error.
		const std::regex pattern = as_pattern(format);
		const std::regex with_error = as_pattern(format + ": %s");
		auto matches = std::count_if(entries.begin(), entries.end(), [&](const std::string &entry) {
			return std::regex_match(entry, pattern) || std::regex_match(entry, with_error);
		});
		EXPECT_EQ(matches, 1) << "message \"" << format << "\" in the manual's DIAGNOSTICS";
	}
}

} // namespace
