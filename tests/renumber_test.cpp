// SPDX-License-Identifier: MIT
// End-to-end cases: the built tool run in a directory made for each case.
#include "scenario.h"
#include "tree_notation.h"

#include <gtest/gtest.h>

namespace {

// The limit lies between 100 and 101 tests: 301-400 with 201 makes 101 and is refused, while
// 301-400 with 402 passes, as the gap at 401 ends the group and leaves 100. None of the three rows
// that expect this line gives .changed. It must stay above the scenarios table: objects at
// namespace scope in one file are initialised from top to bottom, and the rows copy this string as
// they are built.
const std::string too_many = "too many tests: more than 100\n";

// The target is the first replaced name on the source's way as the run would leave the directory,
// in the spelling the link uses. With 301.dat->002.ans and 302.dat->001.dat, the new 001.dat would
// link to 301.dat, so 302.dat would lead through 001.dat and then 002.ans; only 001.dat is
// expected for it. A link to 001.ANS is expected as 001.ANS, not as 001.ans.
std::string leads_through(const std::string &source, const std::string &target)
{
	// The newline is part of the message, so that calls joined with + make up the whole expected
	// stderr. Rows join them in the order of the new numbers, 301 to 303 before 101 and 102, with
	// a test's input before its answer.
	return "source " + source + " leads through " + target + ", which the run replaces\n";
}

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

// Holds no state and no set-up: what a case needs is in its Scenario, so a new case is a new row
// in the table and needs no new code here.
class Renumbering : public testing::TestWithParam<Scenario> {};

TEST_P(Renumbering, LeavesTheExpectedDirectory)
{
	// The result tells whether a failure asked for with .fail_call was injected, which the tests
	// in failure_test.cpp check. No row here sets .fail_call, so the result is dropped.
	expect_run(GetParam());
}

// Groups are taken from 301, then 101, then 201, each up to its first number without a readable
// input. The second number of summary counts the tests of the first two groups: "301-302 101-103
// 201" gives 6 and 5. Rows refused for where a source leads have no .changed, as the check comes
// before the first removal; a run that fails half way lists the links it had made, as with
// 001.dat->301.dat when 001.ans is a directory. Designated fields must follow the order in which
// Scenario declares them.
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
	 .err = "cannot follow source 301.dat: File name too long\n"},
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
	 .err = "cannot follow source 301.ans: Too many levels of symbolic links\n"},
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
	 .err = "cannot follow source 301.dat: File name too long\n"},
	{.name = "SplicedPathOf4095BytesEndingInOneByteName",
	 .before = "a 301.ans x->" + link_of_length(4093, ".") + " 301.dat->x/a",
	 .changed = numbered("301"),
	 .out = summary(1, 1)},
	{.name = "SplicedPathOf4096BytesEndingInOneByteName",
	 .before = "a 301.ans x->" + link_of_length(4094, ".") + " 301.dat->x/a",
	 .status = 1,
	 .err = "cannot follow source 301.dat: File name too long\n"},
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
	 .err = "cannot follow source 301.ans: Permission denied\n",
	 .unprivileged = true},
	{.name = "SourceLinkThroughDirectoryWithStdinClosed",
	 .before = "001 sub/ 301.dat->sub/../001.dat 301.ans",
	 .status = 1,
	 .err = leads_through("301.dat", "001.dat"),
	 .stdin_closed = true},
	{.name = "SourceLinkThroughDirectoryWithTooFewDescriptors",
	 .before = "302 002 sub/ 301.dat->sub/../002.dat 301.ans",
	 .status = 1,
	 .err = "cannot follow source 301.dat: Too many open files\n",
	 .descriptor_limit = 4},
	{.name = "EveryWalkClosesItsDirectories",
	 .before = linked_to_pool(40),
	 .changed = numbered("301-340"),
	 .out = summary(40, 40),
	 .pool = "301-340",
	 .descriptor_limit = 32},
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
	 .before = "301.dat->1.dat 301.ans->0001.ans 1.dat 0001.ans",
	 .changed = numbered("301"),
	 .out = summary(1, 1)},
	{.name = "SourceHardLinkedToNumberedName",
	 .before = "001.dat 301.dat=001.dat 301.ans",
	 .changed = numbered("301"),
	 .out = summary(1, 1)},
	{.name = "AnswerInLinkLoop",
	 .before = "301.dat 301.ans->x x->y y->x",
	 .changed = numbered("301"),
	 .out = summary(1, 1)},
	// Input files are all probed before anything changes, so a source link
	// to a numbered name that does not exist yet ends its group.
	{.name = "InputLinkToNumberedNameNotThereYetEndsGroup",
	 .before = "301 302.dat->001.dat 302.ans 101",
	 .changed = numbered("301 101"),
	 .out = summary(2, 2)},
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
