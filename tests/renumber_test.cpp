// SPDX-License-Identifier: MIT
// End-to-end cases: the built tool run in a directory made for each case.
#include "scenario.h"
#include "tree_notation.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// The limit lies between 100 and 101 tests: 301-400 with 201 makes 101 and is refused, while
// 301-400 with 402 passes, as the gap at 401 ends the group and leaves 100. None of the three rows
// that expect this line gives .changed. It must stay above the scenarios table: objects at
// namespace scope in one file are initialised from top to bottom, and the rows copy this string as
// they are built.
const std::string too_many = "too many tests: more than 100\n";

// The type of a FUSE file system, as statfs shows it.
constexpr long fuse_file_system = 0x65735546;

// A long way to name a directory: part count times over.
std::string repeated(const std::string &part, int count)
{
	// The rows use this to make paths long without changing where they lead. "../work/" 45 times
	// leaves the case's directory and enters it again 45 times, 360 bytes in all, which works only
	// while that directory is called work. "./" 1500 times is 3000 bytes: a link through x and the
	// contents of x each fit the 4095-byte limit, but putting one into the other gives some 6000
	// bytes, so the row expects "File name too long".
	std::string path;
	// A count of zero gives an empty string, which link_of_length needs when the name alone
	// already has the wanted length.
	for (int i = 0; i < count; ++i)
		path += part;
	return path;
}

// A chain of count links from from to to: from->l1, l1->l2, ... ->to.
std::string chain(const std::string &from, int count, const std::string &to)
{
	// A count of 3 from a to b gives "a->l1 l1->l2 l2->b", and a count of 1 gives just "a->b". The
	// names l1, l2 and so on are the same in each chain, so one directory can hold only one chain:
	// a second would describe the same links again.
	std::string links = from;
	// Each round completes the link begun before it and begins the next, so the text ends in a
	// name that still lacks its arrow. For count links the loop runs count - 1 times; the return
	// adds the last arrow.
	for (int i = 1; i < count; ++i)
		links += "->l" + std::to_string(i) + " l" + std::to_string(i);
	// No space follows the last link, so callers put one before the next token. The counts in the
	// rows lie around the system's limit of 40 links. An answer 39 links from its file still
	// works, as the new 001.ans is the 40th. At 40 links the source itself can be followed but the
	// new link would need 41, so the run is refused. At 41 the answer could not be followed before
	// the run either, so nothing is lost and the run goes ahead.
	return links + "->" + to;
}

// A link of exactly length bytes that leads to name in the same directory.
std::string link_of_length(std::size_t length, const std::string &name)
{
	// The length must not be less than the name's, as the unsigned subtraction would wrap round to
	// a huge count. Nor may it be exactly one more, as that would give "/" and the name, an
	// absolute path. For 4094 and "001.ans" the padding is 4087: 2043 times "./", one more slash
	// and the seven bytes of the name.
	std::size_t padding = length - name.size();
	// An odd byte becomes a second slash after the last "./", which the system reads as one. The
	// exact length matters where a path is put together from two links: contents of 2000 bytes for
	// x, the slash after x and a remainder of 2094 bytes make 4095, which can still be followed,
	// while a remainder of 2095 makes 4096, which cannot.
	return repeated("./", static_cast<int>(padding / 2)) + (padding % 2 == 1 ? "/" : "") + name;
}

// Tests 301 to 303, 101 and 102 numbered 001 to 005 as regular files, and
// grouped by links to them: every source file leads through its target.
const std::string numbered_files_grouped_by_links =
	"001-005 301.dat->001.dat 301.ans->001.ans 302.dat->002.dat 302.ans->002.ans "
	"303.dat->003.dat 303.ans->003.ans 101.dat->004.dat 101.ans->004.ans "
	"102.dat->005.dat 102.ans->005.ans";

// Sources from 301 on, count of them, whose files link to their namesakes
// in ../pool, which hold them.
std::string linked_to_pool(int count)
{
	// A count of 40 gives 80 links, 301.dat to 340.ans, and the row that uses them must put the
	// same tests into .pool and .changed. That row allows 32 open descriptors, fewer than the
	// links to be walked, so a walk that left a directory open each time would run out of them
	// before the last link. The links are relative and need the pool to stand beside the case's
	// directory.
	std::string tests;
	// The end is exclusive: 301 + 40 stops after 340. The numbers need no zero-padding, as they
	// start at 301.
	for (int n = 301; n < 301 + count; ++n)
		for (const char *extension : {".dat", ".ans"})
			tests += std::to_string(n) + extension + "->../pool/" + std::to_string(n) +
				 extension + " ";
	return tests;
}

// Sources from 301 on, count of them, whose files link by way to their
// namesakes in ../pool.
std::string linked_to_pool_by(const std::string &way, int count)
{
	std::string tests;
	for (int n = 301; n < 301 + count; ++n)
		for (const char *extension : {".dat", ".ans"})
			tests += std::to_string(n) + extension + "->" + way + std::to_string(n) + extension +
				 " ";
	return tests;
}

// Sources from 301 on, count of them, each of whose files is a link into a
// directory of its own, which holds it.
std::string linked_into_directories(int count)
{
	std::string tests;
	for (int n = 301; n < 301 + count; ++n)
		for (const char *extension : {".dat", ".ans"}) {
			std::string name = std::to_string(n) + extension;
			tests += name + "->d" + name + "/" + name + " d" + name + "/ d" + name + "/" + name +
				 " ";
		}
	return tests;
}

// Tests 301 to 400 whose answers are links to keep, and keep.
const std::string answers_linked = [] {
	std::string tests = "keep ";
	for (int n = 301; n <= 400; ++n)
		tests += std::to_string(n) + ".dat " + std::to_string(n) + ".ans->keep ";
	return tests;
}();

// Holds no state and no set-up: what a case needs is in its Scenario, so a new case is a new row
// in the table and needs no new code here.
class Renumbering : public testing::TestWithParam<Scenario> {};

TEST_P(Renumbering, LeavesTheExpectedDirectory)
{
	// The result tells whether a failure asked for with .fail_call was injected, which the tests
	// in failure_test.cpp check. No row here sets .fail_call, so the result is dropped.
	expect_run(GetParam());
}

const Scenario scenarios[] = {
	{.name = "EmptyDirectory", .out = summary(0, 0)},
	{.name = "GroupsInOrder300Then100Then200",
	 .before = "301-302 101-103 201",
	 .changed = numbered("301-302 101-103 201"),
	 .out = summary(6, 5)},
	{.name = "OnlyGroup200", .before = "201-205", .changed = numbered("201-205"), .out = summary(5, 0)},
	{.name = "OnlyGroup300", .before = "301-302", .changed = numbered("301-302"), .out = summary(2, 2)},
	{.name = "GapEndsGroup",
	 .before = "101-102 104",
	 .changed = numbered("101-102"),
	 .out = summary(2, 2)},
	{.name = "MissingFirstNumberSkipsGroup",
	 .before = "302 101 201",
	 .changed = numbered("101 201"),
	 .out = summary(2, 1)},
	{.name = "MissingAnswerFileGivesDanglingLink",
	 .before = "101-104 105.dat",
	 .changed = numbered("101-105"),
	 .out = summary(5, 5)},
	{.name = "DanglingInputLinkEndsGroup",
	 .before = "301 302.dat->nowhere 302.ans 303 101",
	 .changed = numbered("301 101"),
	 .out = summary(2, 2)},
	{.name = "ReadableDirectoryCountsAsInput",
	 .before = "301.dat/ 301.ans",
	 .changed = numbered("301"),
	 .out = summary(1, 1)},
	{.name = "Group300Fills100ThenOneMoreIn200", .before = "301-400 201", .status = 1, .err = too_many},
	{.name = "Exactly100Tests301To400",
	 .before = "301-400 402",
	 .changed = numbered("301-400"),
	 .out = summary(100, 100)},
	{.name = "Exactly100TestsOverThreeGroups",
	 .before = "301-350 101-140 201-210",
	 .changed = numbered("301-350 101-140 201-210"),
	 .out = summary(100, 90)},
	{.name = "MoreThan100InOneGroupChangesNothing",
	 .before = "301-401 001.dat->x",
	 .status = 1,
	 .err = too_many},
	{.name = "MoreThan100OverGroupsChangesNothing",
	 .before = "301-350 101-150 201-260",
	 .status = 1,
	 .err = too_many},
	{.name = "SecondRunOverTheFirst",
	 .before = "301 101 " + numbered("301 101"),
	 .changed = numbered("301 101"),
	 .out = summary(2, 2)},
	{.name = "StaleLinksAboveTotalStay",
	 .before = "301 101 001.dat->101.dat 001.ans->101.ans 003.dat->105.dat 003.ans->105.ans",
	 .changed = numbered("301 101"),
	 .out = summary(2, 2)},
	{.name = "RegularFileAndOldLinkAreReplaced",
	 .before = "301-302 001.dat 002.ans->nowhere",
	 .changed = numbered("301-302"),
	 .out = summary(2, 2)},
	{.name = "DirectoryAtInputTarget",
	 .before = "301-302 001.dat/",
	 .status = 1,
	 .err = "cannot remove 001.dat: Is a directory\n"},
	{.name = "DirectoryAtAnswerTargetKeepsInputLink",
	 .before = "301-302 001.ans/",
	 .changed = "001.dat->301.dat",
	 .status = 1,
	 .err = "cannot remove 001.ans: Is a directory\n"},
	{.name = "ArgumentsAreIgnored",
	 .before = "301 101 201",
	 .changed = numbered("301 101 201"),
	 .out = summary(3, 2),
	 .args = {"--help", "-n", "999"}},
	{.name = "SecondRunWhoseLastProbeMeetsALinkLoop",
	 .before = "301 101 201.dat->201.dat " + numbered("301 101"),
	 .changed = numbered("301 101"),
	 .out = summary(2, 2)},
	// Each way the write of the summary can end short of the whole.
	{.name = "SummaryWriteFailsAtOnce",
	 .before = "301 101",
	 .changed = numbered("301 101"),
	 .status = 1,
	 .err = "cannot write summary: No space left on device\n",
	 .stdout_to = Stdout::full_device},
	{.name = "SummaryWriteToClosedStdout",
	 .before = "301",
	 .changed = numbered("301"),
	 .status = 1,
	 .err = "cannot write summary: Bad file descriptor\n",
	 .stdout_to = Stdout::closed},
	{.name = "SummaryWriteToFullNonBlockingPipe",
	 .before = "301",
	 .changed = numbered("301"),
	 .status = 1,
	 .err = "cannot write summary: Resource temporarily unavailable\n",
	 .stdout_to = Stdout::full_pipe},
	{.name = "SummaryWriteToSealedFile",
	 .before = "301",
	 .changed = numbered("301"),
	 .status = 1,
	 .err = "cannot write summary: Operation not permitted\n",
	 .stdout_to = Stdout::sealed_file},
	{.name = "SummaryWriteShortThenFailing",
	 .before = "301 101",
	 .changed = numbered("301 101"),
	 .status = 1,
	 .out = "Total test",
	 .err = "cannot write summary: File too large\n",
	 .stdout_limit = 10},
	{.name = "SummaryWriteOneByteShort",
	 .before = "301 101",
	 .changed = numbered("301 101"),
	 .status = 1,
	 .out = summary(2, 2).substr(0, summary(2, 2).size() - 1),
	 .err = "cannot write summary: File too large\n",
	 .stdout_limit = summary(2, 2).size() - 1},
	{.name = "SummaryWriteThatWritesNothing",
	 .before = "301 101",
	 .changed = numbered("301 101"),
	 .status = 1,
	 .err = "cannot write summary: No space left on device\n",
	 .stdout_to = Stdout::writes_nothing},
	{.name = "ShortWritesMakeTheWholeSummary",
	 .before = "301 101",
	 .changed = numbered("301 101"),
	 .out = summary(2, 2),
	 .stdout_to = Stdout::short_writes},
	{.name = "SummaryLostAtClose",
	 .before = "301",
	 .changed = numbered("301"),
	 .status = 1,
	 .out = summary(1, 1),
	 .err = "cannot write summary: Input/output error\n",
	 .stdout_to = Stdout::failing_close},
	// A source that leads through a name the run replaces would lose its
	// file, or be linked to another test's: refused, however it leads there.
	{.name = "NumberedFilesGroupedByLinks",
	 .before = numbered_files_grouped_by_links,
	 .status = 1,
	 .err = leads_through("301.dat", "001.dat") + leads_through("301.ans", "001.ans") +
		leads_through("302.dat", "002.dat") + leads_through("302.ans", "002.ans") +
		leads_through("303.dat", "003.dat") + leads_through("303.ans", "003.ans") +
		leads_through("101.dat", "004.dat") + leads_through("101.ans", "004.ans") +
		leads_through("102.dat", "005.dat") + leads_through("102.ans", "005.ans")},
	{.name = "SourceLinkToNumberedName",
	 .before = "001 301.dat->001.dat 301.ans",
	 .status = 1,
	 .err = leads_through("301.dat", "001.dat")},
	{.name = "SourceLinkToNumberedNameFromDot",
	 .before = "001 301.dat->./001.dat 301.ans",
	 .status = 1,
	 .err = leads_through("301.dat", "001.dat")},
	{.name = "SourceLinkToNumberedNameByAbsolutePath",
	 .before = "001 301.dat->$DIR/001.dat 301.ans",
	 .status = 1,
	 .err = leads_through("301.dat", "001.dat")},
	{.name = "SourceLinkToNumberedNameFromParent",
	 .before = "001 301.dat->../work/001.dat 301.ans",
	 .status = 1,
	 .err = leads_through("301.dat", "001.dat")},
	{.name = "SourceLinkToNumberedNameThroughAnotherLink",
	 .before = "001 301.dat->x x->001.dat 301.ans",
	 .status = 1,
	 .err = leads_through("301.dat", "001.dat")},
	{.name = "SourceLinkToNumberedNameThroughLinkToDirectory",
	 .before = "001 sub->. 301.dat->sub/001.dat 301.ans",
	 .status = 1,
	 .err = leads_through("301.dat", "001.dat")},
	{.name = "SourceLinkToNumberedNameDeepDown",
	 .before = "001 301.dat->" + repeated("../work/", 45) + "001.dat 301.ans",
	 .status = 1,
	 .err = leads_through("301.dat", "001.dat")},
	{.name = "SourceLinkToNumberedNameOfOtherKind",
	 .before = "301 302.dat->001.ans 302.ans 001.ans",
	 .status = 1,
	 .err = leads_through("302.dat", "001.ans")},
	{.name = "SourceLinkOutsideThatLeadsBack",
	 .before = "301.dat->../pool/back 301.ans 002.dat 302",
	 .status = 1,
	 .err = leads_through("301.dat", "002.dat"),
	 .pool = "back->../work/002.dat"},
	{.name = "AnswerLinkToNumberedName",
	 .before = "301.dat 301.ans->001.ans 001.ans",
	 .status = 1,
	 .err = leads_through("301.ans", "001.ans")},
	{.name = "AnswerLinkToNumberedNameNotThereYet",
	 .before = "301.dat 301.ans->001.ans",
	 .status = 1,
	 .err = leads_through("301.ans", "001.ans")},
	{.name = "SourceLinkThroughNumberedLinkCrossWires",
	 .before = "301 302.dat->001.dat 302.ans 001.dat->../pool/900.dat",
	 .status = 1,
	 .err = leads_through("302.dat", "001.dat"),
	 .pool = "900.dat"},
	{.name = "SourceLinkTooLongToFollow",
	 .before = "301.dat->x/" + repeated("./", 1500) + "301.ans x->" + repeated("./", 1500) + " 301.ans",
	 .status = 1,
	 .err = cannot_follow("301.dat", "File name too long")},
	// The walk at its bounds: the system follows 40 links, and paths of
	// up to 4095 bytes.
	{.name = "ChainOf39LinksToNumberedName",
	 .before = "001 " + chain("301.dat", 39, "001.dat") + " 301.ans",
	 .status = 1,
	 .err = leads_through("301.dat", "001.dat")},
	{.name = "ChainOf40LinksToNumberedName",
	 .before = "001 " + chain("301.dat", 40, "001.dat") + " 301.ans",
	 .status = 1,
	 .err = leads_through("301.dat", "001.dat")},
	{.name = "ChainOf41LinksNobodyCanFollow",
	 .before = "301.dat " + chain("301.ans", 41, "001.ans"),
	 .changed = numbered("301"),
	 .out = summary(1, 1)},
	{.name = "AnswerThatNeeds39Links",
	 .before = "301.dat 050.ans " + chain("301.ans", 39, "050.ans"),
	 .changed = numbered("301"),
	 .out = summary(1, 1)},
	{.name = "AnswerThatNeeds40LinksWhoseLinkWouldNeed41",
	 .before = "301.dat 050.ans " + chain("301.ans", 40, "050.ans"),
	 .status = 1,
	 .err = cannot_follow("301.ans", "Too many levels of symbolic links")},
	{.name = "LinkOf4094BytesToNumberedName",
	 .before = "301.dat 001.ans 301.ans->" + link_of_length(4094, "001.ans"),
	 .status = 1,
	 .err = leads_through("301.ans", "001.ans")},
	{.name = "LinkOf4095BytesToNumberedName",
	 .before = "301.dat 001.ans 301.ans->" + link_of_length(4095, "001.ans"),
	 .status = 1,
	 .err = leads_through("301.ans", "001.ans")},
	{.name = "LinkOf4095BytesElsewhere",
	 .before = "301.dat 050.ans 301.ans->" + link_of_length(4095, "050.ans"),
	 .changed = numbered("301"),
	 .out = summary(1, 1)},
	{.name = "SplicedPathOf4095Bytes",
	 .before = "001 301.ans x->" + link_of_length(2000, ".") + " 301.dat->x/" +
		   link_of_length(2094, "001.dat"),
	 .status = 1,
	 .err = leads_through("301.dat", "001.dat")},
	{.name = "SplicedPathOf4096BytesCannotBeFollowed",
	 .before = "001 301.ans x->" + link_of_length(2000, ".") + " 301.dat->x/" +
		   link_of_length(2095, "001.dat"),
	 .status = 1,
	 .err = cannot_follow("301.dat", "File name too long")},
	{.name = "SplicedPathOf4095BytesEndingInOneByteName",
	 .before = "a 301.ans x->" + link_of_length(4093, ".") + " 301.dat->x/a",
	 .changed = numbered("301"),
	 .out = summary(1, 1)},
	{.name = "SplicedPathOf4096BytesEndingInOneByteName",
	 .before = "a 301.ans x->" + link_of_length(4094, ".") + " 301.dat->x/a",
	 .status = 1,
	 .err = cannot_follow("301.dat", "File name too long")},
	{.name = "LinkContentsLongerThanTheNameTheyReplace",
	 .before = "001 x->././. 301.dat->x/001.dat 301.ans",
	 .status = 1,
	 .err = leads_through("301.dat", "001.dat")},
	{.name = "NumberedNameReadInDecimal",
	 .before = "010.dat 301.dat->010.dat 301.ans 302-312",
	 .status = 1,
	 .err = leads_through("301.dat", "010.dat")},
	{.name = "SourceLinkToNumberedNameOfGroup200Test",
	 .before = "301 002.dat 201.dat->002.dat 201.ans",
	 .status = 1,
	 .err = leads_through("201.dat", "002.dat")},
	{.name = "SourceLinkThroughDirectoriesOfAnyName",
	 .before = "001 \xc3\xa9/ -d/ 301.dat->\xc3\xa9/../001.dat 301.ans->-d/../001.ans",
	 .status = 1,
	 .err = leads_through("301.dat", "001.dat") + leads_through("301.ans", "001.ans")},
	{.name = "SourceLinkThroughDirectoryTheUserMayNotRead",
	 .before = "001 sub/:311 301.dat->sub/../001.dat 301.ans",
	 .status = 1,
	 .err = leads_through("301.dat", "001.dat"),
	 .unprivileged = true},
	{.name = "SourceLinkThroughDirectoryTheUserMayNotSearch",
	 .before = "301-302 002 priv/:600 301.ans->priv/../002.ans",
	 .status = 1,
	 .err = cannot_follow("301.ans", "Permission denied"),
	 .unprivileged = true},
	{.name = "SourceLinkThroughDirectoryWithStdinClosed",
	 .before = "001 sub/ 301.dat->sub/../001.dat 301.ans",
	 .status = 1,
	 .err = leads_through("301.dat", "001.dat"),
	 .stdin_closed = true},
	{.name = "SourceLinkThroughDirectoryWithTooFewDescriptors",
	 .before = "302 002 sub/ 301.dat->sub/../002.dat 301.ans",
	 .status = 1,
	 .err = cannot_follow("301.dat", "Too many open files"),
	 .descriptor_limit = 4},
	{.name = "AbsoluteLinkWithTooFewDescriptorsForTheRoot",
	 .before = "001 sub/ 301.dat->sub/x sub/x->$DIR/001.dat 301.ans",
	 .status = 1,
	 .err = cannot_follow("301.dat", "Too many open files"),
	 .descriptor_limit = 4},
	{.name = "WorkingDirectoryThatCannotBeLookedAt",
	 .before = "001 sub/ 301.dat->sub/../001.dat 301.ans",
	 .status = 1,
	 .err = cannot_follow("301.dat", "Input/output error"),
	 .fail_stat_dot = EIO},
	{.name = "WorkingDirectoryThatCannotBeLookedAtForALinkOnTheWayThatTheRunMakes",
	 .before = "301.dat->. 302.dat->001.dat/y 302.ans 001.dat->d d/ d/y->../e e/ y->e/",
	 .status = 1,
	 .err = cannot_follow("302.dat", "Input/output error"),
	 .fail_stat_dot = EIO},
	{.name = "SourceLinkToNameInDirectoryTheUserMayNotSearch",
	 .before = "301.dat 301.ans->priv/x priv/:600",
	 .status = 1,
	 .err = cannot_follow("301.ans", "Permission denied"),
	 .unprivileged = true},
	{.name = "SourceLinkToProcessWhoseLinksTheUserMayNotRead",
	 .before = "301.dat 301.ans->/proc/1/cwd",
	 .changed = numbered("301"),
	 .out = summary(1, 1),
	 .unprivileged = true},
	{.name = "WalkWithDescriptorsForTwoDirectoriesAfterTheListing",
	 .before = "001 sub/ 301.dat->sub/../001.dat 301.ans",
	 .status = 1,
	 .err = leads_through("301.dat", "001.dat"),
	 .descriptor_limit = 5},
	// '.' leads nowhere, so the walk opens no descriptor for it.
	{.name = "WalkPassesOverDotWithDescriptorsForOneDirectory",
	 .before = "301.dat 301.ans->sub/./x sub/ sub/x",
	 .changed = numbered("301"),
	 .out = summary(1, 1),
	 .descriptor_limit = 4},
	// Each link of 80 costs its looks before and after the run, its text
	// and the look at its last name; .. and pool are opened, and their file
	// systems asked, once; and the listing is opened.
	{.name = "EveryWalkClosesItsDirectories",
	 .before = linked_to_pool(40),
	 .changed = numbered("301-340"),
	 .out = summary(40, 40),
	 .pool = "301-340",
	 .descriptor_limit = 32,
	 .looks = (80 * 4) + 4 + 1},
	// 305.ans ends at d/f, which 301.ans then asks for a directory, which it
	// is not; 302.dat ends at it through 001.dat, which leads there after
	// the run as before.
	{.name = "FileAskedForADirectoryBetweenLinksThatEndAtIt",
	 .before = "301.dat->d d/ d/f 301.ans->d/f/ 302.dat->001.dat/f 302.ans 001.dat->301.dat 305.ans->d/f",
	 .changed = numbered("301-302"),
	 .out = summary(2, 2)},
	// c's text is read once, for both sources, and f looked at once.
	{.name = "LinksThatShareAChainReadItOnce",
	 .before = "301.dat->c 301.ans->c c->f f",
	 .changed = numbered("301"),
	 .out = summary(1, 1),
	 .looks = 1 + (2 + 1 + 1 + 1) + (2 + 1)},
	// The directories of /proc that the walks pass through are their own,
	// closed as each walk leaves them ...
	{.name = "EveryWalkThroughProcClosesItsDirectories",
	 .before = linked_to_pool_by("/proc/self/cwd/../pool/", 20),
	 .changed = numbered("301-320"),
	 .out = summary(20, 20),
	 .pool = "301-320",
	 .descriptor_limit = 16},
	// ... and where the table's hold the descriptors, it lets go of them.
	{.name = "WalksIntoMoreDirectoriesThanDescriptors",
	 .before = linked_into_directories(20),
	 .changed = numbered("301-320"),
	 .out = summary(20, 20),
	 .descriptor_limit = 12},
	// Where descriptors run out, the table lets go of its directories for
	// the next walk, forgets the names it held of them, and of the parent
	// of the directory the walk stands in, which ".." then opens anew.
	{.name = "TableLetsGoOfADirectoryForTheNextWalk",
	 .before = "301.dat->a/x a/ a/x 301.ans->b/y b/ b/y",
	 .changed = numbered("301"),
	 .out = summary(1, 1),
	 .descriptor_limit = 4},
	{.name = "TableLetsGoOfADirectoryAndForgetsItsName",
	 .before = "301.dat->l1 l1->l2 l2->l3 l3->a/x a/ a/x 301.ans->b/y b/ b/y 302.dat->a/z a/z 302.ans",
	 .changed = numbered("301-302"),
	 .out = summary(2, 2),
	 .descriptor_limit = 4},
	{.name = "TableLetsGoOfTheParentOfTheWalksDirectory",
	 .before = "301.dat->../work/sub/../x sub/ x 301.ans",
	 .changed = numbered("301"),
	 .out = summary(1, 1),
	 .descriptor_limit = 5},
	// The root's parent is the root, and so is the parent of the
	// directories above the working directory, however many.
	{.name = "SourceLinkToNumberedNameFromTheRootsParent",
	 .before = "001 sub/ 301.dat->sub/x sub/x->/..$DIR/001.dat 301.ans",
	 .status = 1,
	 .err = leads_through("301.dat", "001.dat")},
	{.name = "SourceLinkToNumberedNameFromAboveTheWorkingDirectory",
	 .before = "001 301.dat->" + repeated("../", 20) + "..$DIR/001.dat 301.ans",
	 .status = 1,
	 .err = leads_through("301.dat", "001.dat")},
	// A link of a process on /proc leads to what lies on another file
	// system, here the working directory, which an overlay may copy up as
	// the run goes on: the same directory, through the numbered link as
	// directly.
	{.name = "SourceLinkThroughNumberedLinkToTheSameProcLinkBornAnew",
	 .before = "301.dat->002.dat 002.dat->/proc/self/cwd 301.ans 302.dat->/proc/self/cwd 302.ans",
	 .changed = numbered("301-302"),
	 .out = summary(2, 2),
	 .born = ".:sec"},
	// d is opened and its file system asked once, .. out of it looked up
	// once, and f looked at once: 301.ans, which takes the same way, costs
	// only its own looks.
	{.name = "LinksThatGoRoundADirectoryLookAtItOnce",
	 .before = "301.dat->d/../d/../d/../f f d/ 301.ans->./d/../d/../f",
	 .changed = numbered("301"),
	 .out = summary(1, 1),
	 .looks = 1 + (2 + 2 + 1 + 1 + 1) + (2 + 1)},
	{.name = "SourceLinkThroughTwoNumberedNamesNamesTheFirst",
	 .before = "301.dat->002.ans 301.ans 002.ans 302.dat->001.dat 302.ans 001.dat",
	 .status = 1,
	 .err = leads_through("301.dat", "002.ans") + leads_through("302.dat", "001.dat")},
	{.name = "AnswerMissingThatWouldLeadToTheDirectory",
	 .before = "301.dat->. 301.ans 302.dat 302.ans->001.dat/.",
	 .status = 1,
	 .err = leads_through("302.ans", "001.dat")},
	{.name = "SourceLinkThroughNumberedLinkToTheSameProcLink",
	 .before = "301.dat->/proc/self/exe 301.ans 302.dat 302.ans->001.dat 001.dat->/proc/self/exe",
	 .changed = numbered("301-302"),
	 .out = summary(2, 2)},
	{.name = "NumberedLinksOfTheRunBeforeLeadToTheSameTests",
	 .before = "301 302.dat->001.dat 302.ans->001.ans 001.dat->301.dat 001.ans->301.ans",
	 .changed = numbered("301-302"),
	 .out = summary(2, 2)},
	{.name = "AnswerLinkToItsDirectory",
	 .before = "301.dat 301.ans->.",
	 .changed = numbered("301"),
	 .out = summary(1, 1)},
	{.name = "SourceLinkToUnnumberedZero",
	 .before = "000.dat 301.dat->000.dat 301.ans",
	 .changed = numbered("301"),
	 .out = summary(1, 1)},
	// A name in another case counts as the numbered one wherever it is, as
	// whether the directory ignores case cannot always be told.
	{.name = "AnswerLinkToOtherCaseOfNumberedNameNotThereYet",
	 .before = "301.dat 301.ans->001.ANS",
	 .status = 1,
	 .err = leads_through("301.ans", "001.ANS")},
	{.name = "AnswerLinkToOtherCaseOfNumberedNameBesideIt",
	 .before = "301.dat 001.ans 001.ANS 301.ans->001.ANS",
	 .status = 1,
	 .err = leads_through("301.ans", "001.ANS")},
	// 001.DAT is 001.dat, or missing: the run loses 102.ans in the second
	// case alone, and 101.ans in the first.
	{.name = "SourceLinkThroughOtherCaseLostOnlyWhereCaseCounts",
	 .before = "301 101.dat 101.ans->001.DAT 102.dat 102.ans->002.ans 002.ans->003.dat 003.dat->301.dat",
	 .status = 1,
	 .err = leads_through("101.ans", "001.DAT") + leads_through("102.ans", "002.ans")},
	{.name = "AnswerLinkToOtherCaseOfNumberedNameRenamed",
	 .before = "301.dat 001.ans old-001.ANS 301.ans->old-001.ANS",
	 .changed = numbered("301"),
	 .out = summary(1, 1)},
	// What a source may lead to.
	{.name = "SourceLinksOutside",
	 .before = "301.dat->../pool/900.dat 301.ans->../pool/001.ans",
	 .changed = numbered("301"),
	 .out = summary(1, 1),
	 .pool = "900.dat 001.ans"},
	{.name = "SourceLinksToAnotherSource",
	 .before = "301 302.dat->301.dat 302.ans->301.ans",
	 .changed = numbered("301-302"),
	 .out = summary(2, 2)},
	{.name = "SourceLinksToNumberedNameAboveTotal",
	 .before = "301.dat->050.dat 301.ans->050.ans 050.dat 302-303",
	 .changed = numbered("301-303"),
	 .out = summary(3, 3)},
	{.name = "SourceLinksToNamesSpelledLikeNumberedOnes",
	 .before = "301.dat->1.dat 301.ans->0001.ans 1.dat 0001.ans 302.dat->01.dat 302.ans->01.ANS 01.dat "
		   "01.ANS",
	 .changed = numbered("301-302"),
	 .out = summary(2, 2)},
	{.name = "SourceHardLinkedToNumberedName",
	 .before = "001.dat 301.dat=001.dat 301.ans",
	 .changed = numbered("301"),
	 .out = summary(1, 1)},
	{.name = "DanglingAnswerThatNeeds40Links",
	 .before = "301.dat " + chain("301.ans", 40, "missing"),
	 .changed = numbered("301"),
	 .out = summary(1, 1)},
	{.name = "AnswerInLinkLoop",
	 .before = "301.dat 301.ans->x x->y y->x",
	 .changed = numbered("301"),
	 .out = summary(1, 1)},
	// A name longer than the system allows leads nowhere, before the run
	// and after it.
	{.name = "DanglingAnswerWhoseNameIsLongerThanTheSystemAllows",
	 .before = "301.dat 301.ans->" + std::string(300, 'a'),
	 .changed = numbered("301"),
	 .out = summary(1, 1)},
	// A file that is written while the run goes on is the same file: its
	// size, times and contents may change, not where a link leads.
	{.name = "SourceLinkToAFileAppendedTo",
	 .before = "301.dat->log log 301.ans",
	 .changed = numbered("301"),
	 .out = summary(1, 1),
	 .appended_to = "log"},
	{.name = "SourceLinkThroughANumberedNameLeftLeadingAlikeToAFileAppendedTo",
	 .before = "301.dat->d d/ d/log 301.ans 302.dat->001.dat/log 302.ans 001.dat->301.dat",
	 .changed = numbered("301-302"),
	 .out = summary(2, 2),
	 .appended_to = "d/log"},
	{.name = "LinkNamedAsTestToAFileAppendedTo",
	 .before = "301 305.ans->log log",
	 .changed = numbered("301"),
	 .out = summary(1, 1),
	 .appended_to = "log"},
	{.name = "SourceLinkToAFileRewrittenInPlace",
	 .before = "301.dat->log log 301.ans",
	 .changed = numbered("301"),
	 .out = summary(1, 1),
	 .rewritten = "log"},
	{.name = "SourceLinkThroughANumberedNameLeftLeadingAlikeToAFileRewrittenInPlace",
	 .before = "301.dat->d d/ d/log 301.ans 302.dat->001.dat/log 302.ans 001.dat->301.dat",
	 .changed = numbered("301-302"),
	 .out = summary(2, 2),
	 .rewritten = "d/log"},
	// Where the system's statx is refused, as a container's filter may, the
	// check looks by fstatat: without birth times, where the file system
	// keeps inode numbers apart, which is enough.
	{.name = "SourceLinkThroughANumberedNameLeftLeadingAlikeWhereStatxIsNotPermitted",
	 .before = "301.dat->d d/ d/f 301.ans 302.dat->001.dat/f 302.ans 001.dat->301.dat",
	 .changed = numbered("301-302"),
	 .out = summary(2, 2),
	 .statx_refused = EPERM},
	{.name = "SourceLinkThroughANumberedNameLeftLeadingAlikeWhereStatxKnowsNoSuchFlags",
	 .before = "301.dat->d d/ d/f 301.ans 302.dat->001.dat/f 302.ans 001.dat->301.dat",
	 .changed = numbered("301-302"),
	 .out = summary(2, 2),
	 .statx_refused = EINVAL},
	// The way ends in the directory d itself, looked at by its descriptor.
	{.name = "SourceLinkThroughANumberedNameToADirectoryWhereStatxIsNotPermitted",
	 .before = "301.dat->d d/ 301.ans 302.dat->001.dat/ 302.ans 001.dat->301.dat",
	 .changed = numbered("301-302"),
	 .out = summary(2, 2),
	 .statx_refused = EPERM},
	{.name = "SourceLinkThroughANumberedNameWhereStatxIsNotImplemented",
	 .before = "001 301.dat->001.dat 301.ans",
	 .status = 1,
	 .err = leads_through("301.dat", "001.dat"),
	 .statx_refused = ENOSYS},
	{.name = "SourceLinkToAFileAppendedToWhereStatxIsNotImplemented",
	 .before = "301.dat->log log 301.ans",
	 .changed = numbered("301"),
	 .out = summary(1, 1),
	 .appended_to = "log",
	 .statx_refused = ENOSYS},
	// An overlay that copies a file up gives it a birth time of its own,
	// keeping its device and inode number; so does a look that gives none.
	// Where the file system keeps inode numbers apart, as this one, either
	// is the same file.  Where it may not (FUSE, shown so), the birth time
	// tells two files apart, by the second or by the nanosecond, where both
	// looks have one, and else the size.
	{.name = "SourceLinkToAFileBornAnewAsAnOverlayCopiesItUp",
	 .before = "301.dat->f f 301.ans",
	 .changed = numbered("301"),
	 .out = summary(1, 1),
	 .born = "f:sec"},
	{.name = "SourceLinkToAFileBornAnotherSecondWhereTwoFilesMayShowOneInodeNumber",
	 .before = "301.dat->f f 301.ans",
	 .changed = numbered("301"),
	 .status = 1,
	 .err = no_longer_leads("301.dat"),
	 .file_system = fuse_file_system,
	 .born = "f:sec"},
	{.name = "SourceLinkToAFileBornAnotherNanosecondWhereTwoFilesMayShowOneInodeNumber",
	 .before = "301.dat->f f 301.ans",
	 .changed = numbered("301"),
	 .status = 1,
	 .err = no_longer_leads("301.dat"),
	 .file_system = fuse_file_system,
	 .born = "f:nsec"},
	{.name = "SourceLinkToAFileLookedAtOnceWithoutBirthTimeWhereTwoFilesMayShowOneInodeNumber",
	 .before = "301.dat->f f 301.ans",
	 .changed = numbered("301"),
	 .out = summary(1, 1),
	 .file_system = fuse_file_system,
	 .born = "f:none"},
	// ... as where statx is refused once and the look is an fstatat.
	{.name = "SourceLinkToAFileLookedAtOnceByFstatatWhereTwoFilesMayShowOneInodeNumber",
	 .before = "301.dat->f f 301.ans",
	 .changed = numbered("301"),
	 .out = summary(1, 1),
	 .fail_look = "statx:2:1",
	 .file_system = fuse_file_system},
	{.name = "SourceLinkToAFileAppendedToAndLookedAtOnceWithoutBirthTimeWhereTwoFilesMayShowOneInodeNumbe"
		 "r",
	 .before = "301.dat->f f 301.ans",
	 .changed = numbered("301"),
	 .status = 1,
	 .err = no_longer_leads("301.dat"),
	 .appended_to = "f",
	 .file_system = fuse_file_system,
	 .born = "f:none"},
	// Every link named as a test file is kept leading where it leads, whether
	// the run takes its test or not.  Test 301 dropped from tests kept as
	// numbered files: the run would give 002's file, test 302's only copy,
	// to test 102.
	{.name = "DroppedTestOfNumberedFilesGroupedByLinks",
	 .before = "002-004 301.dat->001.dat 301.ans->001.ans 302.dat->002.dat 302.ans->002.ans "
		   "101.dat->003.dat 101.ans->003.ans 102.dat->004.dat 102.ans->004.ans",
	 .status = 1,
	 .err = untaken_leads_through("301.dat", "001.dat") + untaken_leads_through("301.ans", "001.ans") +
		untaken_leads_through("302.dat", "002.dat") + untaken_leads_through("302.ans", "002.ans")},
	{.name = "AnswerLinkOfMissingInput",
	 .before = "301 101 001.ans 102.ans->001.ans",
	 .status = 1,
	 .err = untaken_leads_through("102.ans", "001.ans")},
	{.name = "LinksAboveGapAndOfFourDigits",
	 .before = "301 001.dat 002.ans 101 303.dat->001.dat 1000.ans->./002.ans",
	 .status = 1,
	 .err = untaken_leads_through("303.dat", "001.dat") + untaken_leads_through("1000.ans", "002.ans")},
	{.name = "LinkNamedAsTestInOtherCase",
	 .before = "301 001.dat 302.DAT->001.dat",
	 .status = 1,
	 .err = untaken_leads_through("302.DAT", "001.dat")},
	{.name = "LinkNamedAsTestThroughSubdirectory",
	 .before = "301 001.dat sub/ 305.ans->sub/../001.dat",
	 .status = 1,
	 .err = untaken_leads_through("305.ans", "001.dat")},
	{.name = "LinkNamedAsTestThatCannotBeFollowed",
	 .before = "301 priv/:600 305.ans->priv/x",
	 .status = 1,
	 .err = cannot_follow_untaken("305.ans", "Permission denied"),
	 .unprivileged = true},
	{.name = "LinkNamedAsTestThroughTheRunsOwnLink",
	 .before = "301 101 001.dat->301.dat 303.dat->001.dat 102.ans->./001.dat",
	 .changed = numbered("301 101"),
	 .out = summary(2, 2)},
	{.name = "LinksNamedAsTestsOutsideOrNotAsTests",
	 .before = "301 001.dat 303.dat->../pool/900.dat notes->001.dat 0302.dat->001.dat 099.dat->001.dat "
		   "100.dat->001.dat 30.dat->001.dat 302.da->001.dat 302.dat.old->001.dat 3O2.dat->001.dat "
		   "30a.ans->001.dat 30:.ans->001.dat 302.bns->001.dat 2147483648.dat->001.dat "
		   "4294967397.dat->001.dat "
		   "12147483647.ans->001.dat",
	 .changed = numbered("301"),
	 .out = summary(1, 1),
	 .pool = "900.dat"},
	{.name = "StaleLinksAboveTotalOfALargerRun",
	 .before = "301 101 003.dat->102.dat 003.ans->102.ans 102.dat->003.dat",
	 .changed = numbered("301 101"),
	 .out = summary(2, 2)},
	// Test numbers are those %03d writes of an int: ten digits at most.
	{.name = "LinkNamedAsTheLastTestNumber",
	 .before = "301 001.dat 2147483647.dat->001.dat",
	 .status = 1,
	 .err = untaken_leads_through("2147483647.dat", "001.dat")},
	// The listing, and each link's looks before and after the run and its
	// text; missing, where each leads, is looked up once.
	{.name = "AsManyLinksNamedAsTestsAsOneRunChecks",
	 .before = "301 " + untaken_links(1000),
	 .changed = numbered("301"),
	 .out = summary(1, 1),
	 .looks = 1 + (1000 * 3) + 1},
	// A missing answer is no link, and one look shows it.
	{.name = "AsManyLinksNamedAsTestsAsOneRunChecksBesideAMissingAnswer",
	 .before = "301.dat " + untaken_links(1000),
	 .changed = numbered("301"),
	 .out = summary(1, 1),
	 .looks = 1 + 1 + (1000 * 3) + 1},
	// A link after a name that is no directory leads nowhere, as the
	// system's look says at once: the listing, its looks before and after
	// the run, its text, and 301.dat opened as a directory and read as a
	// link.
	{.name = "LinkNamedAsATestThroughAFileLooksNowhereOnce",
	 .before = "301 305.dat->301.dat/x",
	 .changed = numbered("301"),
	 .out = summary(1, 1),
	 .looks = 1 + 2 + 1 + 2},
	// The listing refuses it before any link is walked.
	{.name = "MoreLinksNamedAsTestsThanOneRunChecks",
	 .before = "301 " + untaken_links(1001),
	 .status = 1,
	 .err = too_many_links(),
	 .looks = 1},
	{.name = "SourceLinksCountTowardsTheLinksOneRunChecks",
	 .before = "301.dat->301.ans 301.ans " + untaken_links(1000),
	 .status = 1,
	 .err = too_many_links()},
	// Only links count: regular files named as tests, the run's or not,
	// are not walked.
	{.name = "AsManyLinksAsOneRunChecksBesideRegularFilesNamedAsTests",
	 .before = answers_linked + untaken_links(900) + untaken_files(100),
	 .changed = numbered("301-400"),
	 .out = summary(100, 100)},
	{.name = "MoreLinksThanOneRunChecksBesideRegularFilesNamedAsTests",
	 .before = answers_linked + untaken_links(901) + untaken_files(100),
	 .status = 1,
	 .err = too_many_links()},
	{.name = "DirectoryThatCanBeSearchedButNotListed",
	 .before = "301",
	 .status = 1,
	 .err = cannot_list("Permission denied"),
	 .unprivileged = true,
	 .unlistable = true},
	{.name = "EmptyDirectoryThatCannotBeListed",
	 .before = "",
	 .out = summary(0, 0),
	 .unprivileged = true,
	 .unlistable = true},
	// The listing tells which test files are links: where none is, the run
	// reads no link, whatever stands at the numbered names.
	{.name = "NoLinkReadWhereNoTestFileIsALink",
	 .before = "301-309 101-190 201 100.dat 100.ans 001.dat->x 002.ans 0301.dat->x 500.dat sub/",
	 .changed = numbered("301-309 101-190 201"),
	 .out = summary(100, 99),
	 .fail_readlink = true},
	// A source's number is read in decimal, each of its digits.
	{.name = "SourceLinkAfterTestsOfTwoDigitsInTheirNumbers",
	 .before = "001 301-310 311.dat->001.dat 311.ans",
	 .status = 1,
	 .err = leads_through("311.dat", "001.dat")},
	{.name = "ListingThatFailsHalfWay",
	 .before = "301 " + untaken_links(300),
	 .status = 1,
	 .err = cannot_list("Input/output error"),
	 .fail_listing = EIO},
	// The run stops at the first numbered name it cannot remove, a
	// directory: a source is followed through the names before it as the
	// run's links, and through the rest as they stand.
	{.name = "RunThatStopsAtADirectoryHalfWayThroughASourcesWay",
	 .before = "301.dat->. 302.dat->001.dat/002.ans 302.ans 001.dat->d d/ d/002.ans->../302.ans 002.ans/",
	 .status = 1,
	 .err = leads_through("302.dat", "001.dat")},
	// A directory at a numbered name in another case stops the run only
	// where the directory ignores case: the source must be safe either way.
	{.name = "RunThatStopsOnlyWhereCaseIsIgnored",
	 .before = "301 302.dat->002.ans 302.ans 002.ans 001.ANS/",
	 .status = 1,
	 .err = leads_through("302.dat", "002.ans")},
	// ... and a way through a name in another case that the run would replace
	// where case is ignored, were it not to stop before it there.
	{.name = "SourceThroughOtherCaseLeftAsItIsWhereTheRunStopsIgnoringCase",
	 .before = "301 302.dat->002.DAT 302.ans 002.DAT 001.ANS/",
	 .changed = numbered("301-302"),
	 .out = summary(2, 2)},
	// 100.ans, the one numbered name of three digits from 1 on, is no
	// directory that stops the run, nor a test file the run does not take.
	{.name = "SourceLinkThroughTheHundredthNumberedName",
	 .before = "301-399 400.ans 400.dat->100.ans 100.ans->keep keep",
	 .status = 1,
	 .err = leads_through("400.dat", "100.ans")},
	{.name = "DirectoryAtTheUnnumberedZero",
	 .before = "000.dat/ 000.ans/ 001 301.dat->001.dat 301.ans",
	 .status = 1,
	 .err = leads_through("301.dat", "001.dat")},
	{.name = "RunThatStopsBeforeTheNameASourceLeadsThrough",
	 .before = "301 302.dat->002.dat 302.ans 002.dat 001.ans/",
	 .changed = "001.dat->301.dat",
	 .status = 1,
	 .err = "cannot remove 001.ans: Is a directory\n"},
	// A name followed by '/' must be a directory, or lead to one.
	{.name = "TrailingSlashAfterALinkToAFile",
	 .before = "301.dat->. 302.dat->001.dat/y 302.ans 001.dat->d d/ d/y->../F y->F/ F",
	 .status = 1,
	 .err = leads_through("302.dat", "001.dat")},
	{.name = "TrailingSlashAfterALinkToADirectory",
	 .before = "301.dat->. 302.dat->001.dat/y 302.ans 001.dat->d d/ d/y->../e e/ y->e/",
	 .changed = numbered("301-302"),
	 .out = summary(2, 2)},
	// Where the system guards links, it does not follow one in a sticky
	// directory that everyone may write whose owner is neither the one who
	// follows it nor the directory's owner: the run must be safe either way.
	{.name = "GuardedLinkOnTheWayThatTheRunMakes",
	 .before = "301.dat->sd sd/:1777 sd/x->../F 302.dat->001.dat/x 302.ans 001.dat->dA dA/ dA/x->../F F",
	 .status = 1,
	 .err = leads_through("302.dat", "001.dat"),
	 .foreign_link = "x"},
	{.name = "GuardedLinkOnTheWayThatTheRunLeaves",
	 .before = "301.dat->sd/x sd/:1777 sd/x->../F 301.ans F",
	 .changed = numbered("301"),
	 .out = summary(1, 1),
	 .foreign_link = "x"},
	{.name = "GuardedLinkOnTheWayThatTheRunMakesWhereTheUserCannotFollowItNow",
	 .before = "301.dat->sd sd/:1777 sd/x->../F F 302.dat->001.dat/x 302.ans 001.dat->priv priv/:600",
	 .status = 1,
	 .err = cannot_follow_untaken("302.dat", "Permission denied"),
	 .unprivileged = true,
	 .foreign_link = "x"},
	// Where case counts, 002.DAT/ stops no run and 003.dat is replaced; and
	// where the system then refuses x, 1000.dat leads nowhere: the one way
	// of the four that loses its file.
	{.name = "GuardedLinkAfterANumberedNameWhereCaseCounts",
	 .before = "301 302 303.dat->sd/x 303.ans sd/:1777 sd/x->../F F 002.DAT/ 003.dat->303.dat "
		   "1000.dat->003.dat",
	 .status = 1,
	 .err = untaken_leads_through("1000.dat", "003.dat"),
	 .foreign_link = "x"},
	{.name = "LinkOfTheUserInAnotherUsersStickyDirectory",
	 .before = "301.dat->sd sd/:1777 sd/x->../F 302.dat->001.dat/x 302.ans 001.dat->dA dA/ dA/x->../F F",
	 .changed = numbered("301-302"),
	 .out = summary(2, 2),
	 .given_away = "sd"},
	// Run as root, the directory's links are root's, as its subdirectories.
	{.name = "LinkOfTheStickyDirectorysOwner",
	 .before = "301.dat->sd sd/:1777 sd/x->../F 302.dat->001.dat/x 302.ans 001.dat->dA dA/ dA/x->../F F",
	 .changed = numbered("301-302"),
	 .out = summary(2, 2),
	 .unprivileged = true},
	{.name = "GuardedLinksInDirectoriesNotStickyOrNotWritableForEveryone",
	 .before = "301.dat->sa 301.ans->sb sa/:1775 sb/:777 sa/x->../F sb/x->../F 302.dat->001.dat/x "
		   "302.ans->001.ans/x 001.dat->dA 001.ans->dA dA/ dA/x->../F F",
	 .changed = numbered("301-302"),
	 .out = summary(2, 2),
	 .foreign_link = "x"},
	// /proc/net is a link to self/net, and self one to the process's
	// number: two links, which the system counts.
	{.name = "AnswerThatNeeds39LinksByWayOfProcNet",
	 .before = "301.dat " + chain("301.ans", 37, "/proc/net/unix"),
	 .changed = numbered("301"),
	 .out = summary(1, 1)},
	{.name = "AnswerThatNeeds40LinksByWayOfProcNet",
	 .before = "301.dat " + chain("301.ans", 38, "/proc/net/unix"),
	 .status = 1,
	 .err = cannot_follow("301.ans", "Too many levels of symbolic links")},
	// /proc/self is a link to the process's number, its cwd one that leads
	// where the system takes it.
	{.name = "AnswerThatNeeds39LinksByWayOfProcSelfCwd",
	 .before = "301.dat x " + chain("301.ans", 37, "/proc/self/cwd/x"),
	 .changed = numbered("301"),
	 .out = summary(1, 1)},
	{.name = "AnswerThatNeeds40LinksByWayOfProcSelfCwd",
	 .before = "301.dat x " + chain("301.ans", 38, "/proc/self/cwd/x"),
	 .status = 1,
	 .err = cannot_follow("301.ans", "Too many levels of symbolic links")},
	// ... and self's 41st link, cwd, is one too many for a way through a
	// numbered name, as it is now.
	{.name = "AnswerThatNeeds41LinksThroughANumberedNameByWayOfProcSelfCwd",
	 .before = "301.dat 302.dat 302.ans->001.ans 001.ans->301.ans " +
		   chain("301.ans", 37, "/proc/self/cwd"),
	 .changed = numbered("301-302"),
	 .out = summary(2, 2)},
	{.name = "SourceLinkThroughALinkToTheRoot",
	 .before = "001 rt->/ 301.dat->rt$DIR/001.dat 301.ans",
	 .status = 1,
	 .err = leads_through("301.dat", "001.dat")},
	// Where a way through a numbered name ends at a link the user may not
	// follow, where it leads for others cannot be told.
	{.name = "AnswerLinkThroughANumberedNameToAProcessTheUserMayNotFollow",
	 .before = "301.dat 301.ans->/proc/1/cwd 302.dat 302.ans->001.ans 001.ans->/proc/1/cwd",
	 .status = 1,
	 .err = cannot_follow("302.ans", "Permission denied"),
	 .unprivileged = true},
	// Input files are all probed before anything changes, so a source link
	// to a numbered name that does not exist yet ends its group.
	{.name = "InputLinkToNumberedNameNotThereYetEndsGroupAndWouldReadTheFirstTest",
	 .before = "301 302.dat->001.dat 302.ans 101",
	 .status = 1,
	 .err = untaken_leads_through("302.dat", "001.dat")},
	{.name = "UnreadableInputEndsGroup",
	 .before = "301 302.dat:0 302.ans 303 101",
	 .changed = numbered("301 101"),
	 .out = summary(2, 2),
	 .unprivileged = true},
	{.name = "ReadOnlyDirectoryAbsentTarget",
	 .before = "301",
	 .status = 1,
	 .err = "cannot link 301.dat->001.dat: Permission denied\n",
	 .unprivileged = true,
	 .read_only = true},
	{.name = "ReadOnlyDirectoryStandingTarget",
	 .before = "301 001.dat->301.dat",
	 .status = 1,
	 .err = "cannot remove 001.dat: Permission denied\n",
	 .unprivileged = true,
	 .read_only = true},
};

// ValuesIn takes the length from the array, so an added row runs without a count to update. The
// tests are called Cases/Renumbering.LeavesTheExpectedDirectory/ and then what scenario_name
// returns for the row; GoogleTest requires those endings to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Renumbering, testing::ValuesIn(scenarios), scenario_name);

} // namespace
