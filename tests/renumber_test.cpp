// End-to-end cases: the built tool run in a directory made for each case.
#include "fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

enum class User { root, nobody };

struct Scenario {
	const char *name;
	std::string before = "";  // the directory, in the notation of describe()
	std::string changed = ""; // the entries that differ afterwards, same notation
	int status = 0;
	std::string out = "";
	std::string err = "";
	User user = User::root;
	bool read_only = false; // the directory, for its unprivileged owner
	std::vector<std::string> args = {};
	const char *stdout_path = nullptr; // instead of a file that is read back
};

// Names the case in test reports.
void PrintTo(const Scenario &scenario, std::ostream *out)
{
	*out << scenario.name;
}

struct Outcome {
	int status;
	std::string out;
	std::string err;
};

std::string summary(int total, int score1)
{
	return "Total tests:   " + std::to_string(total) + "\nScore 1 tests: " + std::to_string(score1) + "\n";
}

const std::string too_many = "too many tests: more than 100\n";

std::string file_contents(const fs::path &path)
{
	std::ifstream file(path);
	std::ostringstream contents;
	contents << file.rdbuf();
	return contents.str();
}

// Runs a copy of the tool, which an unprivileged user can reach, in work.
Outcome run_tool(const fs::path &scratch, const fs::path &work, const Scenario &scenario)
{
	fs::path tool = scratch / "renumber_tests";
	fs::copy_file(RENUMBER_TESTS_BINARY, tool);
	fs::path out = scratch / "stdout";
	fs::path err = scratch / "stderr";
	std::vector<std::string> args = {tool.string()};
	args.insert(args.end(), scenario.args.begin(), scenario.args.end());
	std::vector<char *> argv;
	for (auto &arg : args)
		argv.push_back(arg.data());
	argv.push_back(nullptr);

	pid_t pid = fork();
	if (pid == 0) {
		int out_fd = open(scenario.stdout_path ? scenario.stdout_path : out.c_str(),
				  O_WRONLY | O_CREAT | O_TRUNC, 0644);
		int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		if (out_fd < 0 || err_fd < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0 ||
		    chdir(work.c_str()) < 0)
			_exit(127);
		if (scenario.user == User::nobody)
			become_nobody();
		execv(argv[0], argv.data());
		_exit(127);
	}
	int status = 0;
	waitpid(pid, &status, 0);
	return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
		scenario.stdout_path ? "" : file_contents(out), file_contents(err)};
}

class Renumbering : public testing::TestWithParam<Scenario> {};

TEST_P(Renumbering, LeavesTheExpectedDirectory)
{
	const Scenario &scenario = GetParam();
	ScratchDir scratch;
	fs::path work = scratch.path / "work";
	fs::create_directory(work);
	Tree before = describe(scenario.before);
	make_tree(work, before);
	if (scenario.user == User::nobody) {
		ASSERT_EQ(chown(work.c_str(), 65534, 65534), 0);
	}
	if (scenario.read_only) {
		ASSERT_EQ(chmod(work.c_str(), 0555), 0);
	}
	Tree expected = before;
	for (const auto &[name, what] : describe(scenario.changed))
		expected[name] = what;

	Outcome outcome = run_tool(scratch.path, work, scenario);

	EXPECT_EQ(outcome.status, scenario.status);
	EXPECT_EQ(outcome.out, scenario.out);
	EXPECT_EQ(outcome.err, scenario.err);
	EXPECT_EQ(tree_difference(expected, read_tree(work)), "");
}

const Scenario scenarios[] = {
	{.name = "EmptyDirectory", .before = "", .changed = "", .status = 0, .out = summary(0, 0)},
	{.name = "GroupsInOrder300Then100Then200",
	 .before = "301-302 101-103 201",
	 .changed = numbered("301-302 101-103 201"),
	 .status = 0,
	 .out = summary(6, 5)},
	{.name = "OnlyGroup200", .before = "201-205", .changed = numbered("201-205"), .status = 0, .out = summary(5, 0)},
	{.name = "OnlyGroup300", .before = "301-302", .changed = numbered("301-302"), .status = 0, .out = summary(2, 2)},
	{.name = "GapEndsGroup", .before = "101-102 104", .changed = numbered("101-102"), .status = 0, .out = summary(2, 2)},
	{.name = "MissingFirstNumberSkipsGroup",
	 .before = "302 101 201",
	 .changed = numbered("101 201"),
	 .status = 0,
	 .out = summary(2, 1)},
	{.name = "MissingAnswerFileGivesDanglingLink",
	 .before = "101-104 105.dat",
	 .changed = numbered("101-105"),
	 .status = 0,
	 .out = summary(5, 5)},
	{.name = "DanglingInputLinkEndsGroup",
	 .before = "301 302.dat->nowhere 302.ans 303 101",
	 .changed = numbered("301 101"),
	 .status = 0,
	 .out = summary(2, 2)},
	{.name = "ReadableDirectoryCountsAsInput",
	 .before = "301.dat/ 301.ans",
	 .changed = numbered("301"),
	 .status = 0,
	 .out = summary(1, 1)},
	{.name = "Group300Fills100ThenOneMoreIn200",
	 .before = "301-400 201",
	 .changed = "",
	 .status = 1,
	 .err = too_many},
	{.name = "Exactly100Tests301To400",
	 .before = "301-400 402",
	 .changed = numbered("301-400"),
	 .status = 0,
	 .out = summary(100, 100)},
	{.name = "Exactly100TestsOverThreeGroups",
	 .before = "301-350 101-140 201-210",
	 .changed = numbered("301-350 101-140 201-210"),
	 .status = 0,
	 .out = summary(100, 90)},
	{.name = "MoreThan100InOneGroupChangesNothing",
	 .before = "301-401 001.dat->x",
	 .changed = "",
	 .status = 1,
	 .err = too_many},
	{.name = "MoreThan100OverGroupsChangesNothing",
	 .before = "301-350 101-150 201-260",
	 .changed = "",
	 .status = 1,
	 .err = too_many},
	{.name = "SecondRunOverTheFirst",
	 .before = "301 101 " + numbered("301 101"),
	 .changed = numbered("301 101"),
	 .status = 0,
	 .out = summary(2, 2)},
	{.name = "StaleLinksAboveTotalStay",
	 .before = "301 101 001.dat->101.dat 001.ans->101.ans 003.dat->105.dat 003.ans->105.ans",
	 .changed = numbered("301 101"),
	 .status = 0,
	 .out = summary(2, 2)},
	{.name = "RegularFileAndOldLinkAreReplaced",
	 .before = "301-302 001.dat 002.ans->nowhere",
	 .changed = numbered("301-302"),
	 .status = 0,
	 .out = summary(2, 2)},
	{.name = "DirectoryAtInputTarget",
	 .before = "301-302 001.dat/",
	 .changed = "",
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
	 .status = 0,
	 .out = summary(3, 2),
	 .args = {"--help", "-n", "999"}},
	{.name = "UnwritableSummaryIsAFailure",
	 .before = "301 101",
	 .changed = numbered("301 101"),
	 .status = 1,
	 .err = "cannot write summary: No space left on device\n",
	 .stdout_path = "/dev/full"},
	{.name = "UnreadableInputEndsGroup",
	 .before = "301 302.dat:0 302.ans 303 101",
	 .changed = numbered("301 101"),
	 .status = 0,
	 .out = summary(2, 2),
	 .user = User::nobody},
	{.name = "ReadOnlyDirectoryAbsentTarget",
	 .before = "301",
	 .changed = "",
	 .status = 1,
	 .err = "cannot link 301.dat->001.dat: Permission denied\n",
	 .user = User::nobody,
	 .read_only = true},
	{.name = "ReadOnlyDirectoryStandingTarget",
	 .before = "301 001.dat->301.dat",
	 .changed = "",
	 .status = 1,
	 .err = "cannot remove 001.dat: Permission denied\n",
	 .user = User::nobody,
	 .read_only = true},
};

INSTANTIATE_TEST_SUITE_P(Cases, Renumbering, testing::ValuesIn(scenarios),
			 [](const testing::TestParamInfo<Scenario> &info) { return info.param.name; });

} // namespace
