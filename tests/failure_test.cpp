// SPDX-License-Identifier: MIT
// Every unlink and symlink call of a run made to fail in turn, by the
// preloaded fail_call library: the run must stop there and lose nothing.
#include "scenario.h"
#include "tree_notation.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// Three groups; a stale link at 001.dat and a regular file at 002.ans.
const std::string before = "301-302 101-102 201 001.dat->999.dat 002.ans";
const std::string tests = "301-302 101-102 201";

// The (target, source) names of each link, in the order they are made.
std::vector<std::pair<std::string, std::string>> links_in_order()
{
	std::vector<std::pair<std::string, std::string>> links;
	std::istringstream tokens(numbered(tests));
	for (std::string token; tokens >> token;) {
		auto arrow = token.find("->");
		links.emplace_back(token.substr(0, arrow), token.substr(arrow + 2));
	}
	return links;
}

// A link is one unlink and then one symlink call: call 2j+1 removes target
// j, call 2j+2 creates it.  Each call fails once with each error.
std::vector<Scenario> failed_calls()
{
	const std::pair<int, const char *> errors[] = {
		{EIO, "EIO"}, {ENOSPC, "ENOSPC"}, {EROFS, "EROFS"}, {EEXIST, "EEXIST"}, {EPERM, "EPERM"}};
	const auto links = links_in_order();
	std::vector<Scenario> scenarios;
	for (const auto &[error, error_name] : errors) {
		for (int call = 1; call <= static_cast<int>(2 * links.size()); ++call) {
			const auto &[target, source] = links[(call - 1) / 2];
			bool removal = call % 2 == 1;
			std::string done;
			for (int j = 0; j < (call - 1) / 2; ++j)
				done += links[j].first + "->" + links[j].second + " ";
			std::string reason = std::string(": ") + std::strerror(error) + "\n";
			scenarios.push_back({
				.name = "Call" + std::to_string(call) + (removal ? "Unlink" : "Symlink") +
					error_name,
				.before = before,
				.changed = done,
				.removed = removal ? "" : target,
				.status = 1,
				.err = removal ? "cannot remove " + target + reason
					       : "cannot link " + source + "->" + target + reason,
				.fail_call = call,
				.fail_errno = error,
			});
		}
	}
	return scenarios;
}

class FailedCall : public testing::TestWithParam<Scenario> {};

TEST_P(FailedCall, StopsTheRunThere)
{
	EXPECT_TRUE(expect_run(GetParam())) << "the failure was not injected";
}

INSTANTIATE_TEST_SUITE_P(EveryCall, FailedCall, testing::ValuesIn(failed_calls()), scenario_name);

TEST(Failures, RunWithoutInjectedFailureMakesExactlyTheseCalls)
{
	Scenario scenario = {
		.name = "one call more than the run makes",
		.before = before,
		.changed = numbered(tests),
		.out = summary(5, 4),
		.fail_call = static_cast<int>(2 * links_in_order().size()) + 1,
		.fail_errno = EIO,
	};
	EXPECT_FALSE(expect_run(scenario));
}

// A removal that reports no entry although the target still stands: the
// creation then meets the old entry.
TEST(Failures, TargetLeftStandingIsALinkFailure)
{
	Scenario scenario = {
		.name = "ENOENT from the first removal",
		.before = before,
		.status = 1,
		.err = "cannot link 301.dat->001.dat: File exists\n",
		.fail_call = 1,
		.fail_errno = ENOENT,
	};
	EXPECT_TRUE(expect_run(scenario));
}

} // namespace
