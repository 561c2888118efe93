// SPDX-License-Identifier: MIT
// The linking functions called directly, in a scratch working directory.
#include "file_names.h"
#include "linking.h"
#include "scratch.h"
#include "tree_notation.h"

#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class Linking : public testing::Test {
protected:
	void SetUp() override
	{
		previous = fs::current_path();
		fs::current_path(scratch.path);
	}
	void TearDown() override { fs::current_path(previous); }

	ScratchDir scratch;
	fs::path previous;
};

using testing::ExitedWithCode;

// Ends the process, with status 1 and the tool's line where a link was
// not made, so that its stderr can be compared.
[[noreturn]] void exit_by(const Failure &failed)
{
	if (failed.message != Message::none)
		report(failed);
	std::exit(failed.message != Message::none ? 1 : 0);
}

// Whether it linked.
bool linked(const Failure &failed)
{
	return failed.message == Message::none;
}

TEST_F(Linking, NamesAreZeroPaddedToThreeDigitsOrWrittenInFull)
{
	EXPECT_TRUE(linked(link_test(301, 1)));
	EXPECT_TRUE(linked(link_test(301, 7)));
	EXPECT_TRUE(linked(link_test(1234, 1000)));
	EXPECT_TRUE(linked(link_test(5, 99999)));
	EXPECT_EQ(tree_difference(
			  describe("001.dat->301.dat 001.ans->301.ans 007.dat->301.dat 007.ans->301.ans "
				   "1000.dat->1234.dat 1000.ans->1234.ans "
				   "99999.dat->005.dat 99999.ans->005.ans"),
			  read_tree(scratch.path)),
		  "");
}

TEST_F(Linking, DirectoryAtTargetIsReportedAndKept)
{
	make_tree(scratch.path, describe("001.dat/"));
	EXPECT_EXIT(exit_by(replace_with_link("301.dat", "001.dat")), ExitedWithCode(1),
		    testing::StrEq("cannot remove 001.dat: Is a directory\n"));
	EXPECT_EQ(tree_difference(describe("001.dat/"), read_tree(scratch.path)), "");
}

TEST_F(Linking, FailedAnswerPairKeepsInputLink)
{
	make_tree(scratch.path, describe("001.ans/"));
	EXPECT_EXIT(exit_by(link_test(301, 1)), ExitedWithCode(1),
		    testing::StrEq("cannot remove 001.ans: Is a directory\n"));
	EXPECT_EQ(tree_difference(describe("001.ans/ 001.dat->301.dat"), read_tree(scratch.path)), "");
}

TEST_F(Linking, AbsentTargetThatCannotBeCreatedIsALinkFailure)
{
	// The directory is read-only, so the removal finds no entry and the
	// creation is refused.
	EXPECT_EXIT(
		{
			fs::permissions(".", static_cast<fs::perms>(0555));
			become_unprivileged();
			exit_by(link_test(301, 1));
		},
		ExitedWithCode(1), testing::StrEq("cannot link 301.dat->001.dat: Permission denied\n"));
	EXPECT_EXIT(exit_by(replace_with_link("301.dat", "gone/001.dat")), ExitedWithCode(1),
		    testing::StrEq("cannot link 301.dat->gone/001.dat: No such file or directory\n"));
	EXPECT_EQ(tree_difference({}, read_tree(scratch.path)), "");
}

} // namespace
