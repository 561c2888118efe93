// SPDX-License-Identifier: MIT
// End-to-end cases that need a setting that few cases need and a machine
// may not give: each is skipped, saying why, where it cannot be had.
#include "scenario.h"
#include "tree_notation.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

class InSetting : public testing::TestWithParam<Scenario> {};

TEST_P(InSetting, LeavesTheExpectedDirectory)
{
	expect_run(GetParam());
}

const Scenario scenarios[] = {
	// Links on /proc lead where the system takes them, whatever their text.
	{.name = "SourceLinkThroughProcToTheDirectorySeenElsewhere",
	 .before = "302 002 301.dat->/proc/$VIEWER/cwd/002.dat 301.ans",
	 .status = 1,
	 .err = leads_through("301.dat", "002.dat"),
	 .viewer = true},
	{.name = "SourceLinkThroughProcFromDirectoryDeeperThanPathMax",
	 .before = "302 002 301.dat->/proc/self/cwd/002.dat 301.ans",
	 .status = 1,
	 .err = leads_through("301.dat", "002.dat"),
	 .deep = true},
	{.name = "SourceLinkToSameInodeOnAnotherFileSystem",
	 .before = "301.dat->../pool/001.dat 301.ans",
	 .changed = numbered("301"),
	 .out = summary(1, 1),
	 .pool = "001.dat",
	 .own_file_systems = true},
	{.name = "SourceLinkToNumberedNameOnItsOwnFileSystem",
	 .before = "001 301.dat->../work/001.dat 301.ans",
	 .status = 1,
	 .err = leads_through("301.dat", "001.dat"),
	 .own_file_systems = true},
	// A tmpfs directory's size grows with its entries, which the run adds to:
	// the look after the run does not count it.
	{.name = "AnswerLinkToItsDirectoryOnItsOwnFileSystem",
	 .before = "301.dat 301.ans->.",
	 .changed = numbered("301"),
	 .out = summary(1, 1),
	 .own_file_systems = true},
	// An overlay copies up the directory as the run makes its first link
	// there, and a file as another process first writes to it, keeping
	// their device and inode numbers but not their birth times: the same
	// directory and file all the same.
	{.name = "AnswerLinkToItsDirectoryThatAnOverlayCopiesUp",
	 .before = "301.dat 301.ans->.",
	 .changed = numbered("301"),
	 .out = summary(1, 1),
	 .overlay = true},
	{.name = "SourceLinkToAFileThatAnOverlayCopiesUpAsItIsAppendedTo",
	 .before = "301.dat->log log 301.ans",
	 .changed = numbered("301"),
	 .out = summary(1, 1),
	 .appended_to = "log",
	 .overlay = true},
	// Where the directory ignores case, 002.DAT is 002.dat, whatever the
	// inode numbers it gives each spelling.
	{.name = "SourceLinkToNumberedNameInOtherCase",
	 .before = "301-302 002 301.dat->002.DAT 301.ans->./002.Ans",
	 .status = 1,
	 .err = leads_through("301.dat", "002.DAT") + leads_through("301.ans", "002.Ans"),
	 .case_insensitive = true},
	{.name = "AnswerLinkToNumberedNameInOtherCaseNotThereYet",
	 .before = "301-302 002.dat 301.ans->$DIR/002.ANS",
	 .status = 1,
	 .err = leads_through("301.ans", "002.ANS"),
	 .case_insensitive = true},
	{.name = "NumberedLinksOfTheRunBeforeInOtherCase",
	 .before = "301 302.dat->001.DAT 302.ans->001.Ans 001.dat->301.dat 001.ans->301.ans",
	 .changed = numbered("301-302"),
	 .out = summary(2, 2),
	 .case_insensitive = true},
	{.name = "AnswerLinkToOtherCaseOfNumberedFileThatIgnoresCase",
	 .before = "101.dat 001.ans 101.ans->001.ANS",
	 .status = 1,
	 .err = leads_through("101.ans", "001.ANS"),
	 .case_insensitive = true},
	{.name = "AnswerLinkToOtherCaseOfNumberedFileOfUnstableInodes",
	 .before = "101.dat 001.ans 101.ans->001.ANS",
	 .status = 1,
	 .err = leads_through("101.ans", "001.ANS"),
	 .case_insensitive = true,
	 .unstable_inodes = true},
	// The look after the run sees what the walk could not: a link that leads
	// into the same files by another view of them, here the folder behind
	// the case-folding mount, whether the run ends or stops at a failure.
	{.name = "LossThatOnlyTheLookAfterTheRunSees",
	 .before = "301 101 002 303.dat->../work.backing/002.dat",
	 .changed = numbered("301 101"),
	 .status = 1,
	 .err = no_longer_leads("303.dat"),
	 .case_insensitive = true},
	// ... and by fstatat where statx is refused.
	{.name = "LossThatOnlyTheLookAfterTheRunSeesWhereStatxIsNotPermitted",
	 .before = "301 101 002 303.dat->../work.backing/002.dat",
	 .changed = numbered("301 101"),
	 .status = 1,
	 .err = no_longer_leads("303.dat"),
	 .statx_refused = EPERM,
	 .case_insensitive = true},
	{.name = "LossThatOnlyTheLookAfterAFailedRunSees",
	 .before = "301 101 002.dat 002.ans/ 303.dat->../work.backing/002.dat",
	 .changed = "001.dat->301.dat 001.ans->301.ans 002.dat->101.dat",
	 .status = 1,
	 .err = "cannot remove 002.ans: Is a directory\n" + no_longer_leads("303.dat"),
	 .case_insensitive = true},
	// The case-folding mount lists entries without their types, so that
	// each source file gets a look of its own, which a link that cannot be
	// read must fail.
	{.name = "SourceFilesOfUnknownTypeWhoseLinksCannotBeRead",
	 .before = "301",
	 .status = 1,
	 .err = cannot_follow("301.dat", "Operation not permitted") +
		cannot_follow("301.ans", "Operation not permitted"),
	 .fail_readlink = true,
	 .case_insensitive = true},
	// ... and each numbered name a look of its own, to see whether a
	// directory there stops the run.
	{.name = "RunThatStopsAtADirectoryOfUnknownType",
	 .before = "301.dat->. 302.dat->001.dat/002.ans 302.ans 001.dat->d d/ d/002.ans->../302.ans 002.ans/",
	 .status = 1,
	 .err = leads_through("302.dat", "001.dat"),
	 .case_insensitive = true},
	// ... and each test file and each other entry named as one, to see
	// whether it is a link: only links count towards those one run checks.
	// (Each link leads to a name that is there, which the server finds
	// without listing the directory.)
	{.name = "AsManyLinksAsOneRunChecksInAListingOfUnknownTypes",
	 .before = "301-310 " + untaken_links(1000, "301.dat") + untaken_files(10),
	 .changed = numbered("301-310"),
	 .out = summary(10, 10),
	 .case_insensitive = true},
	{.name = "MoreLinksThanOneRunChecksInAListingOfUnknownTypes",
	 .before = "301-310 " + untaken_links(1001, "301.dat") + untaken_files(10),
	 .status = 1,
	 .err = too_many_links(),
	 .case_insensitive = true},
	// An empty link leads to the directory that holds it.
	{.name = "SourceLinkThroughAnEmptyLink",
	 .before = "001 sub/ sub/e->(empty) 301.dat->$DIR/sub/e/../001.dat 301.ans",
	 .changed = "sub/e->",
	 .status = 1,
	 .err = leads_through("301.dat", "001.dat"),
	 .case_insensitive = true},
	// Where two files show one inode number, the rest of what a stat gives
	// tells them apart.
	{.name = "SourceLinkThatWouldLeadToAnotherFileOfTheSameInodeNumber",
	 .before = "301 302.dat->001.dat 302.ans 001.dat->keep_long keep_long",
	 .status = 1,
	 .err = leads_through("302.dat", "001.dat"),
	 .case_insensitive = true,
	 .shared_inodes = true},
	// ... and where nothing else tells them apart, a file that grows there is
	// taken for another by the look after the run, which gives the alarm.
	{.name = "SourceLinkToAFileAppendedToWhereTwoFilesShowOneInodeNumber",
	 .before = "301.dat->log log 301.ans",
	 .changed = numbered("301"),
	 .status = 1,
	 .err = no_longer_leads("301.dat"),
	 .appended_to = "log",
	 .case_insensitive = true,
	 .shared_inodes = true},
	// Before and after the run, the way ends at the same entry, d/log: the
	// same file on any view, which the look after the run, by the size
	// alone, takes for another.
	{.name = "SourceLinkThroughANumberedNameToAFileAppendedToWhereTwoFilesShowOneInodeNumber",
	 .before = "301.dat->d d/ d/log 301.ans 302.dat->001.dat/log 302.ans 001.dat->301.dat",
	 .changed = numbered("301-302"),
	 .status = 1,
	 .err = no_longer_leads("302.dat"),
	 .appended_to = "d/log",
	 .case_insensitive = true,
	 .shared_inodes = true},
	// 002.dat leads to d/f.dat, of 302.dat's inode number and size: after the
	// run it leads to 302.dat, another entry, which only that tells apart.
	{.name = "SourceLinkThroughANumberedNameToAnotherFileOfOneInodeNumberAndSize",
	 .before = "302 301.dat->002.dat 002.dat->d/f.dat d/ d/f.dat 301.ans",
	 .status = 1,
	 .err = leads_through("301.dat", "002.dat"),
	 .case_insensitive = true,
	 .shared_inodes = true},
	// 001.dat leads to test 301's input in another case, and the run's link
	// will lead to it in its own: on a view that may give two files one
	// inode number and keeps no birth times, as this one, 301.DAT may be
	// another file where the directory counts case.
	{.name = "NumberedLinkToTheRunsTargetInOtherCase",
	 .before = "301 302.dat->001.dat 302.ans 001.dat->301.DAT",
	 .status = 1,
	 .err = leads_through("302.dat", "001.dat"),
	 .case_insensitive = true},
	{.name = "NumberedLinkToTheRunsTargetInOtherCaseRefusedWhereEachSpellingHasItsInode",
	 .before = "301 302.dat->001.dat 302.ans 001.dat->301.DAT",
	 .status = 1,
	 .err = leads_through("302.dat", "001.dat"),
	 .case_insensitive = true,
	 .unstable_inodes = true},
	{.name = "NoLossReportedWhereEachSpellingHasItsInode",
	 .before = "301.dat->keep 301.ans->./KEEP keep 303.dat->keep",
	 .changed = numbered("301"),
	 .out = summary(1, 1),
	 .case_insensitive = true,
	 .unstable_inodes = true},
};

INSTANTIATE_TEST_SUITE_P(Cases, InSetting, testing::ValuesIn(scenarios), scenario_name);

} // namespace
