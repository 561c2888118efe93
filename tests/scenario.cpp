// SPDX-License-Identifier: MIT
#include "scenario.h"

#include "scratch.h"
#include "settings.h"
#include "tree_notation.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// With RENUMBER_TESTS_VALGRIND set, every run of the tool is checked by
// memcheck, whose reports then show in stderr and fail the case.
bool under_valgrind()
{
	return std::getenv("RENUMBER_TESTS_VALGRIND") != nullptr;
}

// A run takes milliseconds, seconds on a loaded machine or under memcheck;
// one that takes a minute has hung, and is ended.  This catches a hang, and
// says nothing of speed, which bench/run measures.
std::chrono::seconds deadline()
{
	return std::chrono::seconds(60);
}

std::vector<std::string> command_line(const fs::path &tool, const Scenario &scenario)
{
	std::vector<std::string> args;
	if (under_valgrind())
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
	// The other kinds are files, made to misbehave by the preload.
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

// What the preload does to the tool's stdout, if anything.
const char *stdout_fault(Stdout stdout_to)
{
	switch (stdout_to) {
	case Stdout::writes_nothing:
		return "writes nothing";
	case Stdout::short_writes:
		return "short writes";
	case Stdout::failing_close:
		return "failing close";
	default:
		return nullptr;
	}
}

// The libraries preloaded into the tool: the one that refuses every
// allocation, where the build is not sanitized and memcheck is not used
// (both allocate in the tool's process), and the one that makes calls fail
// where the scenario wants that.
bool odd_looks(const Scenario &scenario)
{
	return !scenario.fail_look.empty() || scenario.statx_refused != 0 || !scenario.born.empty();
}

std::string preloads(const fs::path &scratch, const Scenario &scenario)
{
	std::vector<fs::path> libraries;
#ifdef NO_ALLOCATION_LIBRARY
	if (!under_valgrind())
		libraries.emplace_back(NO_ALLOCATION_LIBRARY);
#endif
	if (scenario.fail_call > 0 || scenario.fail_listing != 0 || scenario.fail_readlink ||
	    scenario.fail_stat_dot != 0 || !scenario.foreign_link.empty() || !scenario.appended_to.empty() ||
	    !scenario.rewritten.empty() || stdout_fault(scenario.stdout_to) != nullptr ||
	    odd_looks(scenario) || scenario.file_system != 0 || scenario.looks >= 0)
		libraries.emplace_back(FAIL_CALL_LIBRARY);
	std::string list;
	for (const fs::path &library : libraries) {
		fs::path copy = scratch / library.filename();
		copy_for_everyone(library, copy);
		if (!list.empty())
			list += ':';
		list += copy.string();
	}
	return list;
}

// In the child: what the scenario has the preload make of the tool's looks.
void set_odd_looks(const fs::path &work, const Scenario &scenario)
{
	if (!scenario.fail_look.empty())
		setenv("FAIL_CALL_LOOK", scenario.fail_look.c_str(), 1);
	if (scenario.statx_refused != 0)
		setenv("FAIL_CALL_STATX", std::to_string(scenario.statx_refused).c_str(), 1);
	if (scenario.file_system != 0)
		setenv("FAIL_CALL_FILE_SYSTEM", std::to_string(scenario.file_system).c_str(), 1);
	if (!scenario.born.empty())
		setenv("FAIL_CALL_BORN", (work / scenario.born).c_str(), 1);
}

// In the child: where the scenario counts the tool's looks, the file the
// preload writes their number to.
void set_looks_count(const fs::path &scratch, const Scenario &scenario)
{
	if (scenario.looks >= 0)
		setenv("FAIL_CALL_LOOKS", (scratch / "looks").c_str(), 1);
}

// In the child: the preloads, and what the scenario has them do.
void set_preload_environment(const fs::path &scratch, const fs::path &work, const Scenario &scenario,
			     const std::string &preload)
{
	setenv("LD_PRELOAD", preload.c_str(), 1);
	setenv("FAIL_CALL_NUMBER", std::to_string(scenario.fail_call).c_str(), 1);
	setenv("FAIL_CALL_ERRNO", std::to_string(scenario.fail_errno).c_str(), 1);
	setenv("FAIL_CALL_MARKER", (scratch / "injected").c_str(), 1);
	if (scenario.fail_readlink)
		setenv("FAIL_CALL_READLINK", "1", 1);
	if (scenario.fail_stat_dot != 0)
		setenv("FAIL_CALL_STAT_DOT", std::to_string(scenario.fail_stat_dot).c_str(), 1);
	if (!scenario.foreign_link.empty())
		setenv("FAIL_CALL_FOREIGN_LINK", scenario.foreign_link.c_str(), 1);
	if (!scenario.appended_to.empty())
		setenv("FAIL_CALL_APPEND", (work / scenario.appended_to).c_str(), 1);
	if (!scenario.rewritten.empty())
		setenv("FAIL_CALL_REWRITE", (work / scenario.rewritten).c_str(), 1);
	if (scenario.fail_listing != 0)
		setenv("FAIL_CALL_LISTING", std::to_string(scenario.fail_listing).c_str(), 1);
	if (const char *fault = stdout_fault(scenario.stdout_to))
		setenv("FAIL_CALL_STDOUT", fault, 1);
	set_odd_looks(work, scenario);
	set_looks_count(scratch, scenario);
	// A sanitized tool wants its runtime loaded first; the preloads
	// themselves are not sanitized.
	setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
}

// In the child: sets up what the tool is run with, and runs it.
[[noreturn]] void run_child(const fs::path &scratch, const fs::path &work, const Scenario &scenario,
			    int err_pipe[2], const std::string &preload, const std::vector<char *> &argv)
{
	if (dup2(err_pipe[1], STDERR_FILENO) < 0 || close(err_pipe[0]) < 0 || close(err_pipe[1]) < 0)
		setup_failed("cannot send stderr to the test");
	if (chdir(work.c_str()) < 0)
		setup_failed("cannot enter the test directory");
	if (scenario.deep)
		move_deep(scratch, work);
	// The tool starts with stdin, stdout and stderr alone, whatever the
	// test's own runner left open (but for a full pipe's unread end).
	if (close_range(STDERR_FILENO + 1, ~0U, 0) < 0)
		setup_failed("cannot close the test's descriptors");
	redirect_stdout(scenario, scratch / "stdout");
	if (scenario.stdin_closed && close(STDIN_FILENO) < 0)
		setup_failed("cannot close stdin");
	if (scenario.descriptor_limit > 0) {
		// memcheck keeps the top 12 descriptors of the limit for itself.
		const rlim_t most =
			static_cast<rlim_t>(scenario.descriptor_limit) + (under_valgrind() ? 12 : 0);
		const rlimit limit = {.rlim_cur = most, .rlim_max = most};
		if (setrlimit(RLIMIT_NOFILE, &limit) < 0)
			setup_failed("cannot limit the descriptors");
	}
	if (!preload.empty())
		set_preload_environment(scratch, work, scenario, preload);
	if (scenario.unprivileged)
		become_unprivileged();
	// Set after the change of user, which clears it: the tool ends with
	// the test, should the test end first.
	if (prctl(PR_SET_PDEATHSIG, SIGKILL) < 0)
		setup_failed("cannot have the tool end with the test");
	execvp(argv[0], argv.data());
	setup_failed("cannot run the tool");
}

// Reads the child's stderr until it closes and waits for the child to end,
// both until the deadline, when a child that has not ended is killed.
// Returns whether it ended by itself.
bool collect(pid_t pid, int err, std::string &err_text, int &status)
{
	using std::chrono::steady_clock;
	const auto give_up = steady_clock::now() + deadline();
	pollfd fds[] = {
		{.fd = err, .events = POLLIN, .revents = 0},
		{.fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0)), .events = POLLIN, .revents = 0}};
	if (fds[1].fd < 0) {
		int error = errno;
		kill(pid, SIGKILL);
		waitpid(pid, nullptr, 0);
		throw std::system_error(error, std::generic_category(), "cannot watch the tool");
	}
	while (fds[0].fd >= 0 || fds[1].fd >= 0) {
		auto left =
			std::chrono::duration_cast<std::chrono::milliseconds>(give_up - steady_clock::now());
		int ready = left.count() > 0 ? poll(fds, 2, static_cast<int>(left.count())) : 0;
		if (ready == 0)
			break;
		if (ready < 0)
			continue; // interrupted
		if (fds[0].revents != 0) {
			char buffer[4096];
			ssize_t n = read(err, buffer, sizeof buffer);
			if (n > 0)
				err_text.append(buffer, static_cast<std::size_t>(n));
			else
				fds[0].fd = -1; // closed: poll passes over it from now on
		}
		if (fds[1].revents != 0) {
			close(fds[1].fd);
			fds[1].fd = -1;
		}
	}
	bool ended = fds[0].fd < 0 && fds[1].fd < 0;
	if (!ended) {
		kill(pid, SIGKILL);
		if (fds[1].fd >= 0)
			close(fds[1].fd);
	}
	waitpid(pid, &status, 0);
	return ended;
}

} // namespace

// Its stderr is a pipe, which no file-size limit applies to.
Outcome run_tool(const fs::path &scratch, const fs::path &work, const Scenario &scenario)
{
	fs::path tool = scratch / "renumber_tests";
	copy_for_everyone(RENUMBER_TESTS_BINARY, tool);
	std::string preload = preloads(scratch, scenario);
	std::vector<std::string> args = command_line(tool, scenario);
	std::vector<char *> argv(args.size() + 1, nullptr);
	// cppcheck-suppress constParameterReference ; execvp takes the arguments as char *
	std::transform(args.begin(), args.end(), argv.begin(), [](std::string &arg) { return arg.data(); });
	int err[2];
	if (pipe(err) < 0)
		throw std::system_error(errno, std::generic_category(), "cannot make a pipe");

	pid_t pid = fork();
	if (pid == 0)
		run_child(scratch, work, scenario, err, preload, argv);
	close(err[1]);
	std::string err_text;
	int status = 0;
	bool ended = collect(pid, err[0], err_text, status);
	close(err[0]);
	// Where stdout is no file of the scratch directory, there is none to read.
	return {ended, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
		file_contents(scratch / "stdout"), err_text};
}

std::string in_directory(std::string description, const fs::path &dir, pid_t viewer)
{
	for (const auto &[variable, value] :
	     {std::pair<std::string, std::string>{"$DIR", dir.string()}, {"$VIEWER", std::to_string(viewer)}})
		for (std::size_t at; (at = description.find(variable)) != std::string::npos;)
			description.replace(at, variable.size(), value);
	return description;
}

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

std::string leads_through(const std::string &source, const std::string &target)
{
	return "source " + source + " leads through " + target + ", which the run replaces\n";
}

std::string untaken_leads_through(const std::string &name, const std::string &target)
{
	return "test file " + name + ", which the run does not take, leads through " + target +
	       ", which the run replaces\n";
}

std::string cannot_follow(const std::string &source, const std::string &reason)
{
	return "cannot follow source " + source + ": " + reason + "\n";
}

std::string cannot_follow_untaken(const std::string &name, const std::string &reason)
{
	return "cannot follow test file " + name + ", which the run does not take: " + reason + "\n";
}

std::string no_longer_leads(const std::string &name)
{
	return name + " no longer leads where it did before the run\n";
}

std::string cannot_remove(const std::string &name, const std::string &reason)
{
	return "cannot remove " + name + ": " + reason + "\n";
}

std::string cannot_list(const std::string &reason)
{
	return "cannot list the directory: " + reason + "\n";
}

std::string too_many_links()
{
	return "too many test files are links: more than 1000\n";
}

std::string untaken_links(int count, const std::string &target)
{
	std::string links;
	for (int n = 1001; n <= 1000 + count; ++n)
		links += std::to_string(n) + ".dat->" + target + " ";
	return links;
}

std::string untaken_files(int count)
{
	std::string files;
	for (int n = 1001; n <= 1000 + count; ++n)
		files += std::to_string(n) + ".ans ";
	return files;
}

namespace {

// The directory as the scenario expects it after the run.
Tree expected_tree(const Scenario &scenario, const Tree &before, const fs::path &work, pid_t viewer)
{
	Tree expected = before;
	for (const auto &[name, entry] : describe(in_directory(scenario.changed, work, viewer)))
		expected[name] = entry;
	std::istringstream removed(scenario.removed);
	for (std::string name; removed >> name;)
		expected.erase(name);
	return expected;
}

// The lines of a text, sorted: the tool checks test files in the order the
// directory lists them, which differs between file systems.
std::string sorted_lines(const std::string &text)
{
	std::vector<std::string> lines;
	std::istringstream in(text);
	for (std::string line; std::getline(in, line);)
		lines.push_back(line + "\n");
	std::sort(lines.begin(), lines.end());
	std::string sorted;
	for (const std::string &line : lines)
		sorted += line;
	return sorted;
}

void expect_outcome(const Scenario &scenario, const Outcome &outcome, const std::string &work_difference,
		    const std::string &pool_difference)
{
	if (!outcome.finished) {
		ADD_FAILURE() << scenario.name << ": the tool did not finish within " << deadline().count()
			      << " s, and was killed";
		return;
	}
	EXPECT_EQ(outcome.status, scenario.status) << scenario.name;
	EXPECT_EQ(outcome.out, scenario.out) << scenario.name;
	EXPECT_EQ(sorted_lines(outcome.err), sorted_lines(scenario.err)) << scenario.name;
	EXPECT_EQ(work_difference, "") << scenario.name;
	EXPECT_EQ(pool_difference, "") << scenario.name << ", in pool";
}

// A child of the test, killed and reaped as the scope ends.
struct KilledAtEnd {
	explicit KilledAtEnd(pid_t child) : pid(child) {}
	KilledAtEnd(const KilledAtEnd &) = delete;
	KilledAtEnd &operator=(const KilledAtEnd &) = delete;
	~KilledAtEnd()
	{
		if (pid > 0) {
			kill(pid, SIGKILL);
			waitpid(pid, nullptr, 0);
		}
	}
	pid_t pid;
};

// Expects that the files the scenario changes while the tool runs changed,
// and the looks it makes odd took place, and puts the files back.
void expect_preload_acted(const Scenario &scenario, bool acted, const fs::path &work, const Tree &before)
{
	for (const std::string &name : {scenario.appended_to, scenario.rewritten})
		if (!name.empty()) {
			EXPECT_TRUE(acted)
				<< scenario.name << ": " << name << " did not change while the tool ran";
			std::ofstream(work / name, std::ios::trunc) << before.at(name).data;
		}
	if (odd_looks(scenario)) {
		EXPECT_TRUE(acted) << scenario.name << ": the tool met no odd look";
	}
}

} // namespace

bool expect_run(const Scenario &scenario)
{
	// They end in the reverse of the order they are declared in: the
	// viewer, then the mounts, then the scratch directory.
	ScratchDir scratch;
	fs::path work = scratch.path / "work";
	fs::path pool = scratch.path / "pool";
	fs::create_directory(work);
	fs::create_directory(pool);
	ScenarioMounts mounts(scenario, work, pool);
	if (!mounts.ready())
		return false;
	std::string why;
	const KilledAtEnd viewer{scenario.viewer ? start_viewer(scratch.path, work, why) : 0};
	if (viewer.pid < 0) {
		skip(scenario.name + ": " + why);
		return false;
	}
	Tree before = describe(in_directory(scenario.before, work, viewer.pid));
	if (!mounts.made_the_directory())
		make_tree(work, before);
	Tree pool_before = describe(scenario.pool);
	make_tree(pool, pool_before);
	if (scenario.unprivileged)
		hand_to_unprivileged(work);
	std::istringstream given_away(scenario.given_away);
	for (std::string name; given_away >> name;)
		hand_to_unprivileged(work / name);
	if (scenario.read_only)
		fs::permissions(work, static_cast<fs::perms>(0555));
	if (scenario.unlistable)
		fs::permissions(work, static_cast<fs::perms>(0311));
	Tree expected = expected_tree(scenario, before, work, viewer.pid);

	Outcome outcome = run_tool(scratch.path, work, scenario);
	if (scenario.deep && !fs::exists(work))
		move_back(scratch.path, work);
	if (scenario.unlistable) // so that its owner can read it back
		fs::permissions(work, static_cast<fs::perms>(0755));
	expect_preload_acted(scenario, fs::exists(scratch.path / "injected"), work, before);
	if (scenario.looks >= 0) {
		EXPECT_EQ(file_contents(scratch.path / "looks"), std::to_string(scenario.looks) + "\n")
			<< scenario.name << ": the tool's looks";
	}
	expect_outcome(scenario, outcome, tree_difference(expected, read_tree(work)),
		       tree_difference(pool_before, read_tree(pool)));
	return outcome.finished && fs::exists(scratch.path / "injected");
}
