// SPDX-License-Identifier: MIT
#include "scenario.h"

#include "scratch.h"
#include "tree_notation.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <sstream>
#include <system_error>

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
		args = {"valgrind", "-q", "--vgdb=no", "--error-exitcode=1", "--leak-check=full"};
	args.push_back(tool.string());
	args.insert(args.end(), scenario.args.begin(), scenario.args.end());
	return args;
}

// Points the child's stdout where the scenario wants it.
void redirect_stdout(const Scenario &scenario, const fs::path &file)
{
	if (scenario.stdout_to == Stdout::closed) {
		if (close(STDOUT_FILENO) < 0)
			setup_failed("cannot close stdout");
		return;
	}
	if (scenario.stdout_to == Stdout::full_pipe) {
		// The read end stays open, unread, so that writes would block.
		int ends[2];
		const char block[4096] = {};
		if (pipe2(ends, O_NONBLOCK) < 0)
			setup_failed("cannot make a pipe for stdout");
		while (write(ends[1], block, sizeof block) > 0) {
		}
		if (errno != EAGAIN || dup2(ends[1], STDOUT_FILENO) < 0 || close(ends[1]) < 0)
			setup_failed("cannot fill a pipe for stdout");
		return;
	}
	if (scenario.stdout_to == Stdout::sealed_file) {
		int fd = memfd_create("stdout", MFD_ALLOW_SEALING);
		if (fd < 0 || fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE) < 0 || dup2(fd, STDOUT_FILENO) < 0 ||
		    close(fd) < 0)
			setup_failed("cannot make a sealed file for stdout");
		return;
	}
	const char *name = scenario.stdout_to == Stdout::full_device ? "/dev/full" : file.c_str();
	int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
	if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0 || close(fd) < 0)
		setup_failed("cannot open stdout");
	if (scenario.stdout_limit == 0)
		return;
	const rlimit limit = {.rlim_cur = scenario.stdout_limit, .rlim_max = scenario.stdout_limit};
	if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) < 0)
		setup_failed("cannot limit the size of stdout");
}

// Copies a file built here to where, and with a mode by which, an
// unprivileged user can use it, whatever the umask it was built with.
void copy_for_everyone(const fs::path &from, const fs::path &to)
{
	fs::copy_file(from, to);
	fs::permissions(to, static_cast<fs::perms>(0755));
}

// Runs a copy of the tool, which an unprivileged user can reach, in work.
// Its stderr is a pipe, which no file-size limit applies to.
Outcome run_tool(const fs::path &scratch, const fs::path &work, const Scenario &scenario)
{
	fs::path tool = scratch / "renumber_tests";
	copy_for_everyone(RENUMBER_TESTS_BINARY, tool);
	fs::path preload = scratch / "fail_call.so";
	bool preloaded = scenario.fail_call > 0 || scenario.stdout_to == Stdout::writes_nothing;
	if (preloaded)
		copy_for_everyone(FAIL_CALL_LIBRARY, preload);
	fs::path out = scratch / "stdout";
	std::vector<std::string> args = command_line(tool, scenario);
	std::vector<char *> argv;
	argv.reserve(args.size() + 1);
	for (auto &arg : args)
		argv.push_back(arg.data());
	argv.push_back(nullptr);
	int err[2];
	if (pipe(err) < 0)
		throw std::system_error(errno, std::generic_category(), "cannot make a pipe");

	pid_t pid = fork();
	if (pid == 0) {
		if (dup2(err[1], STDERR_FILENO) < 0 || close(err[0]) < 0 || close(err[1]) < 0)
			setup_failed("cannot send stderr to the test");
		if (chdir(work.c_str()) < 0)
			setup_failed("cannot enter the test directory");
		redirect_stdout(scenario, out);
		if (preloaded) {
			setenv("LD_PRELOAD", preload.c_str(), 1);
			setenv("FAIL_CALL_NUMBER", std::to_string(scenario.fail_call).c_str(), 1);
			setenv("FAIL_CALL_ERRNO", std::to_string(scenario.fail_errno).c_str(), 1);
			setenv("FAIL_CALL_MARKER", (scratch / "injected").c_str(), 1);
			if (scenario.stdout_to == Stdout::writes_nothing)
				setenv("FAIL_CALL_STDOUT_WRITES_NOTHING", "1", 1);
			// A sanitized tool wants its runtime loaded first; the preload
			// itself is not sanitized.
			setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
		}
		if (scenario.unprivileged)
			become_unprivileged();
		execvp(argv[0], argv.data());
		setup_failed("cannot run the tool");
	}
	close(err[1]);
	std::string err_text;
	char buffer[4096];
	for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;)
		err_text.append(buffer, static_cast<std::size_t>(n));
	close(err[0]);
	int status = 0;
	waitpid(pid, &status, 0);
	bool read_back = scenario.stdout_to == Stdout::file || scenario.stdout_to == Stdout::writes_nothing;
	return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
		read_back ? file_contents(out) : "", err_text};
}

} // namespace

void PrintTo(const Scenario &scenario, std::ostream *out)
{
	*out << scenario.name;
}

std::string scenario_name(const testing::TestParamInfo<Scenario> &info)
{
	return info.param.name;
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
	if (scenario.unprivileged)
		hand_to_unprivileged(work);
	if (scenario.read_only)
		fs::permissions(work, static_cast<fs::perms>(0555));
	Tree expected = before;
	for (const auto &[name, entry] : describe(scenario.changed))
		expected[name] = entry;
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
