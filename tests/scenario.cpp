#include "scenario.h"

#include "fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct Outcome {
	int status;
	std::string out;
	std::string err;
};

// With RENUMBER_TESTS_VALGRIND set, every run of the tool is checked by
// memcheck, whose reports then show in stderr and fail the case.
std::vector<std::string> command_line(const fs::path &tool, const Scenario &scenario)
{
	std::vector<std::string> args;
	if (std::getenv("RENUMBER_TESTS_VALGRIND") != nullptr)
		args = {"valgrind", "-q", "--error-exitcode=1", "--leak-check=full"};
	args.push_back(tool.string());
	args.insert(args.end(), scenario.args.begin(), scenario.args.end());
	return args;
}

// Runs a copy of the tool, which an unprivileged user can reach, in work.
Outcome run_tool(const fs::path &scratch, const fs::path &work, const Scenario &scenario)
{
	fs::path tool = scratch / "renumber_tests";
	fs::copy_file(RENUMBER_TESTS_BINARY, tool);
	fs::path preload = scratch / "fail_call.so";
	if (scenario.fail_call > 0)
		fs::copy_file(FAIL_CALL_LIBRARY, preload);
	fs::path out = scratch / "stdout";
	fs::path err = scratch / "stderr";
	std::vector<std::string> args = command_line(tool, scenario);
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
		if (scenario.fail_call > 0) {
			setenv("LD_PRELOAD", preload.c_str(), 1);
			setenv("FAIL_CALL_NUMBER", std::to_string(scenario.fail_call).c_str(), 1);
			setenv("FAIL_CALL_ERRNO", std::to_string(scenario.fail_errno).c_str(), 1);
			setenv("FAIL_CALL_MARKER", (scratch / "injected").c_str(), 1);
			// A sanitized tool wants its runtime loaded first; the preload
			// itself is not sanitized.
			setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
		}
		if (scenario.user == User::nobody)
			become_nobody();
		execvp(argv[0], argv.data());
		_exit(127);
	}
	int status = 0;
	waitpid(pid, &status, 0);
	return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
		scenario.stdout_path ? "" : file_contents(out), file_contents(err)};
}

} // namespace

void PrintTo(const Scenario &scenario, std::ostream *out)
{
	*out << scenario.name;
}

std::string summary(int total, int score1)
{
	return "Total tests:   " + std::to_string(total) + "\nScore 1 tests: " + std::to_string(score1) +
	       "\n";
}

bool expect_run(const Scenario &scenario)
{
	ScratchDir scratch;
	fs::path work = scratch.path / "work";
	fs::create_directory(work);
	Tree before = describe(scenario.before);
	make_tree(work, before);
	if (scenario.user == User::nobody) {
		EXPECT_EQ(chown(work.c_str(), 65534, 65534), 0);
	}
	if (scenario.read_only) {
		EXPECT_EQ(chmod(work.c_str(), 0555), 0);
	}
	Tree expected = before;
	for (const auto &[name, what] : describe(scenario.changed))
		expected[name] = what;
	std::istringstream removed(scenario.removed);
	for (std::string name; removed >> name;)
		expected.erase(name);

	Outcome outcome = run_tool(scratch.path, work, scenario);

	EXPECT_EQ(outcome.status, scenario.status) << scenario.name;
	EXPECT_EQ(outcome.out, scenario.out) << scenario.name;
	EXPECT_EQ(outcome.err, scenario.err) << scenario.name;
	EXPECT_EQ(tree_difference(expected, read_tree(work)), "") << scenario.name;
	return fs::exists(scratch.path / "injected");
}
