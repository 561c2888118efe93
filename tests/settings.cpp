// SPDX-License-Identifier: MIT
#include "settings.h"

#include "scratch.h"
#include "tree_notation.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The directories between the scratch directory and the test directory of
// a deep case, enough that the path through them is longer than PATH_MAX.
constexpr int deep_levels = 20;
// A name of 250 bytes stays within the usual limit of 255 for one component, and 20 levels of 251
// bytes with the slash give 5020 bytes, more than the 4096 of PATH_MAX on Linux.
const std::string deep_name(250, 'd');

// Opens the scratch directory and the deep directories below it, making
// them if they are not there.  Returns them from the top down, or fewer,
// with errno set, when one cannot be made or opened.
std::vector<int> open_deep_directories(const fs::path &scratch)
{
	// Each level is made and opened relative to the descriptor of the one above, so no call is
	// ever handed a path as long as the whole chain. O_PATH is enough for a descriptor that only
	// serves as such a base.
	std::vector<int> dirs = {open(scratch.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
	for (int level = 0; level < deep_levels && dirs.back() >= 0; ++level) {
		// EEXIST is no failure, because move_back walks the same chain again after move_deep has
		// made it.
		if (mkdirat(dirs.back(), deep_name.c_str(), 0755) < 0 && errno != EEXIST)
			break;
		dirs.push_back(openat(dirs.back(), deep_name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
	}
	return dirs;
}

// Both tests are needed: a failed mkdirat leaves fewer than 21 descriptors, while a failed openat
// at the last level leaves 21 with -1 at the end.
bool all_deep_directories(const std::vector<int> &dirs)
{
	return dirs.size() == deep_levels + 1 && dirs.back() >= 0;
}

} // namespace

void move_deep(const fs::path &scratch, const fs::path &work)
{
	// The rename leaves a process that has entered work inside it, since a current directory
	// follows the directory and not its path. The descriptors stay open here and close on exec.
	std::vector<int> dirs = open_deep_directories(scratch);
	if (!all_deep_directories(dirs) || renameat(AT_FDCWD, work.c_str(), dirs.back(), "work") < 0)
		setup_failed("cannot move the test directory deeper than PATH_MAX");
}

void move_back(const fs::path &scratch, const fs::path &work)
{
	std::vector<int> dirs = open_deep_directories(scratch);
	if (!all_deep_directories(dirs))
		throw std::system_error(errno, std::generic_category(), "cannot find the deep directories");
	int moved = renameat(dirs.back(), "work", AT_FDCWD, work.c_str());
	// From the bottom up, as AT_REMOVEDIR removes only an empty directory: level 20 is removed
	// through the descriptor of level 19, and so on up to the scratch directory, which stays.
	for (int level = deep_levels; level > 0; --level) {
		close(dirs[level]);
		unlinkat(dirs[level - 1], deep_name.c_str(), AT_REMOVEDIR);
	}
	close(dirs[0]);
	if (moved < 0)
		throw std::system_error(errno, std::generic_category(), "cannot move the directory back");
}

// The child reports one int through a pipe, so the parent returns only once the view is in place
// or has failed. A viewer that succeeded then pauses, which keeps its namespace and current
// directory alive until a signal ends it.
pid_t start_viewer(const fs::path &scratch, const fs::path &work, std::string &why)
{
	int ready[2];
	if (pipe2(ready, O_CLOEXEC) < 0)
		throw std::system_error(errno, std::generic_category(), "cannot make a pipe");
	pid_t pid = fork();
	if (pid == 0) {
		// Sends 0 once it sees the directory, else what kept it from that.
		close(ready[0]);
		// The order matters: the namespace comes first so that the mounts stay private, then the
		// tmpfs, then view inside it, which therefore exists in this namespace alone. The chdir
		// makes /proc/<pid>/cwd lead to work through that mount.
		fs::path pool = scratch / "pool";
		fs::path view = pool / "view";
		int error = 0;
		if (!enter_private_mount_namespace() ||
		    mount("tmpfs", pool.c_str(), "tmpfs", 0, nullptr) < 0 || mkdir(view.c_str(), 0755) < 0 ||
		    mount(work.c_str(), view.c_str(), nullptr, MS_BIND, nullptr) < 0 ||
		    chdir(view.c_str()) < 0)
			error = errno;
		if (write(ready[1], &error, sizeof error) == sizeof error && error == 0)
			pause();
		_exit(0);
	}
	// Without this the read below would wait for ever on a child that died before writing, as the
	// parent itself would still hold the pipe open. Now it returns 0 and answered is false.
	close(ready[1]);
	int error = -1;
	bool answered = read(ready[0], &error, sizeof error) == sizeof error;
	close(ready[0]);
	if (answered && error == 0)
		return pid;
	// This cannot hang: a child that sent an error skips the pause and exits.
	waitpid(pid, nullptr, 0);
	why = std::string("no process can see the directory from a mount namespace of its own: ") +
	      (answered ? std::strerror(error) : "it ended at once");
	return -1;
}

// The parent learns of the mount by polling work, and of a failure by the server's exit or by the
// time limit. On each path that returns -1 the server has already been reaped.
pid_t mount_case_folding(const fs::path &backing, const fs::path &work, const char *inodes, std::string &why)
{
	fs::path log = backing.parent_path() / "case_folding.log";
	pid_t pid = fork();
	if (pid == 0) {
		// Only the copy that dup2 makes on stderr survives the exec, as it does not inherit
		// O_CLOEXEC. A null inodes simply ends the argument list early.
		int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
		if (fd < 0 || dup2(fd, STDERR_FILENO) < 0)
			setup_failed("cannot open the log of the case-folding file system");
		// Named in full: Python finds its library by the name it is run
		// as, in PATH, where another python3, as a virtualenv's, may come first.
		execl("/usr/bin/python3", "/usr/bin/python3", SOURCE_DIR "/tests/case_folding_fs.py",
		      backing.c_str(), work.c_str(), inodes, nullptr);
		// Reached only if the exec failed. The message goes to the log, which the parent then
		// quotes in why.
		setup_failed("cannot run /usr/bin/python3");
	}
	struct stat parent = {};
	struct stat mounted = {};
	// The mount shows as a device number at work that differs from its parent's, so work must lie
	// on its parent's file system until then.
	stat(work.parent_path().c_str(), &parent);
	const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
	while (std::chrono::steady_clock::now() < give_up) {
		if (stat(work.c_str(), &mounted) == 0 && mounted.st_dev != parent.st_dev)
			return pid;
		int status = 0;
		// With WNOHANG this gives 0 while the server still runs, and the loop looks again after 10
		// ms.
		if (waitpid(pid, &status, WNOHANG) == pid) {
			why = "the case-folding file system did not mount (it needs /dev/fuse, "
			      "the packages python3-fusepy and fuse, and root or fusermount): " +
			      file_contents(log);
			return -1;
		}
		usleep(10000);
	}
	kill(pid, SIGKILL);
	waitpid(pid, nullptr, 0);
	why = "the case-folding file system did not mount within 10 s";
	return -1;
}

void unmount_case_folding(pid_t server, const fs::path &work)
{
	// A plain umount needs privilege; where it is refused, fusermount detaches the mount lazily,
	// even if it is busy.
	if (umount(work.c_str()) < 0) {
		pid_t pid = fork();
		if (pid == 0) {
			execlp("fusermount", "fusermount", "-u", "-z", work.c_str(), nullptr);
			_exit(127);
		}
		waitpid(pid, nullptr, 0);
	}
	// Nothing signals the server, so this waits until it ends by itself.
	waitpid(server, nullptr, 0);
}

void skip(const std::string &why)
{
	// GTEST_SKIP returns from this function only, so a caller must itself leave the case, as
	// mount_file_systems does by returning false.
	GTEST_SKIP() << why;
}

namespace {

// How the case-folding server is to show the scenario's inode numbers.
const char *inode_numbers(const Scenario &scenario)
{
	// If a scenario sets both, unstable inodes win.
	if (scenario.unstable_inodes)
		return "unstable-inodes";
	if (scenario.shared_inodes)
		return "shared-inodes";
	return nullptr;
}

} // namespace

bool mount_file_systems(const Scenario &scenario, const fs::path &work, const fs::path &pool, pid_t &server)
{
	if (scenario.own_file_systems) {
		// Being static, this runs once in the process: later cases share the namespace already
		// entered, or are skipped for the same remembered errno.
		static const int entered = enter_private_mount_namespace() ? 0 : errno;
		if (entered != 0) {
			skip(scenario.name +
			     ": cannot enter a mount namespace of its own: " + std::strerror(entered));
			return false;
		}
		// Two separate mounts make work and pool different file systems. The mode is given because
		// the root of a tmpfs is otherwise writable by everyone.
		if (mount("tmpfs", work.c_str(), "tmpfs", 0, "mode=755") < 0 ||
		    mount("tmpfs", pool.c_str(), "tmpfs", 0, "mode=755") < 0)
			throw std::system_error(errno, std::generic_category(), "cannot mount a tmpfs");
	}
	if (scenario.case_insensitive) {
		std::string why;
		// A sibling of work, so that a link such as ../work.backing/002.dat reaches the same files
		// past the mount.
		fs::path backing = work.parent_path() / "work.backing";
		fs::create_directory(backing);
		server = mount_case_folding(backing, work, inode_numbers(scenario), why);
		if (server < 0) {
			skip(scenario.name + ": " + why);
			return false;
		}
	}
	return true;
}

void unmount_file_systems(const Scenario &scenario, const fs::path &work, const fs::path &pool, pid_t server)
{
	// A server of 0 or -1 means that no case-folding mount was made.
	if (server > 0)
		unmount_case_folding(server, work);
	if (scenario.own_file_systems) {
		// MNT_DETACH takes the mount out of the tree at once, even while something still uses it.
		umount2(work.c_str(), MNT_DETACH);
		umount2(pool.c_str(), MNT_DETACH);
	}
}
