// SPDX-License-Identifier: MIT
// Every look of the check made to fail in turn, once, with each error a
// machine may give for no reason of the file's (a kernel under load that
// reports a loop for a chain it resolves, a container's filter, a failing
// disk, a lack of memory): the run must still refuse, or link as it would
// have, and never lose a file or report a loss.
#include "scenario.h"
#include "scratch.h"
#include "tree_notation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A directory, and what a run does there where every look answers: the
// links it makes, or none where it is refused; and the looks that the run
// makes there, each of which is failed in turn.
struct Layout {
	std::string name;
	std::string before;
	std::string changed; // empty: the run is refused
	int total;
	int score1;
	// cppcheck-suppress unusedStructMember ; read through GetParam(), which it does not follow
	std::vector<std::string> looks_made;
};

const std::vector<std::string> in_the_directory = {"statx", "readlinkat", "open", "getdents64"};
const std::vector<std::string> and_others = {"statx",      "readlinkat", "open",
					     "getdents64", "openat",     "fstatfs"};
// ... where a link follows a numbered name, which the system may guard, the
// working directory is looked at too.
const std::vector<std::string> through_a_numbered_name = {"statx",  "readlinkat", "open",   "getdents64",
							  "openat", "fstatfs",    "fstatat"};

// 301.ans reaches 001.ans, the only copy of its answer, by 40 links, which
// the system resolves: the run would replace it.
std::string chain_to_numbered_file()
{
	std::string links = "301.dat 001.ans 301.ans->l1";
	for (int i = 1; i < 39; ++i)
		links += " l" + std::to_string(i) + "->l" + std::to_string(i + 1);
	return links + " l39->001.ans";
}

const Layout layouts[] = {
	{"ChainOf40LinksToANumberedFile", chain_to_numbered_file(), "", 0, 0, in_the_directory},
	// Safe: 001.dat leads to 301.dat already, as the run's link will.
	{"SourceThroughANumberedLinkThatStaysAlike",
	 "301.dat->d d/ d/f 301.ans 302.dat->001.dat/f 302.ans 001.dat->301.dat", numbered("301-302"), 2, 2,
	 through_a_numbered_name},
	{"LinksIntoAPool",
	 "301.dat->../pool/301.dat 301.ans->../pool/301.ans 101.dat->../pool/101.dat 101.ans",
	 numbered("301 101"), 2, 2, and_others},
	{"UntakenLinkToANumberedFile", "301 305.dat->001.dat 001.dat", "", 0, 0, in_the_directory},
	{"LoopThatIsNoHarm", "301.dat 301.ans->a a->b b->a 305.dat->a", numbered("301"), 1, 1,
	 in_the_directory},
};

void PrintTo(const Layout &layout, std::ostream *out)
{
	*out << layout.name;
}

std::string layout_name(const testing::TestParamInfo<Layout> &info)
{
	return info.param.name;
}

// Whether the run, with the look failed, did what the layout allows; where
// not, what it did instead.
std::string judged(const Layout &layout, const Outcome &outcome, const Tree &before, const Tree &after)
{
	std::ostringstream wrong;
	Tree linked = before;
	for (const auto &[name, entry] : describe(layout.changed))
		linked[name] = entry;
	bool as_linked = !layout.changed.empty() && outcome.status == 0 &&
			 outcome.out == summary(layout.total, layout.score1) && outcome.err.empty() &&
			 tree_difference(linked, after).empty();
	bool as_refused = outcome.status == 1 && outcome.out.empty() && !outcome.err.empty() &&
			  tree_difference(before, after).empty();
	if (!outcome.finished || !(as_linked || as_refused))
		wrong << "status " << outcome.status << ", printing \"" << outcome.out << "\" and \""
		      << outcome.err << "\", the directory changed:\n"
		      << tree_difference(before, after);
	return wrong.str();
}

// Runs the tool in a directory of the layout, with the look fail_look
// failed.  Returns what is wrong with what it did, and whether the look was
// made at all.
std::string run_with_failed_look(const Layout &layout, const std::string &fail_look, bool &failed)
{
	ScratchDir scratch;
	fs::path work = scratch.path / "work";
	fs::create_directory(work);
	fs::create_directory(scratch.path / "pool");
	make_tree(scratch.path / "pool", describe("301.dat 301.ans 101.dat"));
	Tree before = describe(layout.before);
	make_tree(work, before);
	Outcome outcome = run_tool(scratch.path, work, {.fail_look = fail_look});
	failed = fs::exists(scratch.path / "injected");
	return judged(layout, outcome, before, read_tree(work));
}

// Fails each call of the look in turn with error, from the first to the
// first that the run does not make.  Returns how many it failed, and the
// first that went wrong, with what.
int fail_each_call(const Layout &layout, const char *look, int error, std::string &wrong)
{
	// Under memcheck a run takes about a second: the first calls there,
	// the looks before the run and the first of the walks.
	const int calls = std::getenv("RENUMBER_TESTS_VALGRIND") != nullptr ? 8 : INT_MAX;
	for (int call = 1; call <= calls; ++call) {
		std::string fail_look =
			std::string(look) + ":" + std::to_string(call) + ":" + std::to_string(error);
		bool failed = false;
		wrong = run_with_failed_look(layout, fail_look, failed);
		if (!failed)
			return call - 1;
		if (!wrong.empty()) {
			wrong = fail_look + " (" + std::strerror(error) + "): " + wrong;
			return call;
		}
	}
	return calls;
}

class FailedLook : public testing::TestWithParam<Layout> {};

TEST_P(FailedLook, CostsNoFileAndReportsNoLoss)
{
	const char *every_look[] = {"statx",  "fstatat", "readlinkat", "open",
				    "openat", "fstatfs", "statfs",     "getdents64"};
	// ... and one error.
	const std::vector<int> errors = std::getenv("RENUMBER_TESTS_VALGRIND") != nullptr
						? std::vector<int>{ELOOP}
						: std::vector<int>{ELOOP, EIO, EPERM, ENOMEM, EACCES};
	for (const char *look : every_look) {
		int failed = 0;
		for (int error : errors) {
			std::string wrong;
			failed += fail_each_call(GetParam(), look, error, wrong);
			ASSERT_EQ(wrong, "");
		}
		const std::vector<std::string> &made = GetParam().looks_made;
		EXPECT_EQ(failed > 0, std::find(made.begin(), made.end(), look) != made.end())
			<< look << " failed " << failed << " times";
	}
}

INSTANTIATE_TEST_SUITE_P(EachLook, FailedLook, testing::ValuesIn(layouts), layout_name);

} // namespace
