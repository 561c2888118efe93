// SPDX-License-Identifier: MIT
#include "settings.h"

#include "scratch.h"
#include "tree_notation.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <stdexcept>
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

pid_t start_viewer(const fs::path &scratch, const fs::path &work, std::string &why)
{
	int ready[2];
	if (pipe2(ready, O_CLOEXEC) < 0)
		throw std::system_error(errno, std::generic_category(), "cannot make a pipe");
	pid_t pid = fork();
	if (pid == 0) {
		// Sends 0 once it sees the directory, else what kept it from that.
		// It ends with the test, should the test end first.
		close(ready[0]);
		if (prctl(PR_SET_PDEATHSIG, SIGKILL) < 0)
			_exit(1);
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
	close(ready[1]);
	int error = -1;
	bool answered = read(ready[0], &error, sizeof error) == sizeof error;
	close(ready[0]);
	if (answered && error == 0)
		return pid;
	waitpid(pid, nullptr, 0);
	why = std::string("no process can see the directory from a mount namespace of its own: ") +
	      (answered ? std::strerror(error) : "it ended at once");
	return -1;
}

namespace {

// A FUSE server starts in a fraction of a second, some seconds on a machine
// that is loaded or runs the suite under memcheck; past this it has hung.
constexpr int mount_wait_seconds = 60;
// Once unmounted, a server ends at once.
constexpr int end_wait_seconds = 5;

// Waits until the child ends, reaping it, up to the time given.  Returns
// whether it ended.
bool reaped_within(pid_t pid, std::chrono::milliseconds wait)
{
	const auto give_up = std::chrono::steady_clock::now() + wait;
	do {
		if (waitpid(pid, nullptr, WNOHANG) == pid)
			return true;
		usleep(10000);
	} while (std::chrono::steady_clock::now() < give_up);
	return false;
}

void kill_and_reap(pid_t pid)
{
	kill(pid, SIGKILL);
	waitpid(pid, nullptr, 0);
}

// Unmounts work lazily, so that nothing the test still holds there keeps it:
// as root, or as a user in the namespace where the user mounted it.
void unmount_lazily(const fs::path &work)
{
	umount2(work.c_str(), MNT_DETACH);
}

// In the server's child, as a user in a user namespace of its own: keeps the
// capability to mount there across the exec of the server, which would
// otherwise drop it, not being root there.
void keep_mount_capability()
{
	__user_cap_header_struct header = {.version = _LINUX_CAPABILITY_VERSION_3, .pid = 0};
	__user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
	if (syscall(SYS_capget, &header, data) < 0)
		setup_failed("cannot read the case-folding server's capabilities");
	data[CAP_SYS_ADMIN / 32].inheritable |= 1U << (CAP_SYS_ADMIN % 32);
	if (syscall(SYS_capset, &header, data) < 0 ||
	    prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, CAP_SYS_ADMIN, 0, 0) < 0)
		setup_failed("cannot keep the case-folding server's capability to mount");
}

bool is_mount_point(const fs::path &dir)
{
	struct stat parent = {};
	struct stat own = {};
	// A mount whose server is gone fails every stat, with ENOTCONN.
	return stat(dir.parent_path().c_str(), &parent) == 0 &&
	       (stat(dir.c_str(), &own) < 0 ? errno == ENOTCONN : own.st_dev != parent.st_dev);
}

// In the child: runs the server with its input from /dev/null and its
// output to log, and nothing else of the test open.  It ends, unmounting,
// on SIGTERM, which it gets should the test end first.
[[noreturn]] void run_server(const fs::path &backing, const fs::path &work, const char *inodes,
			     const fs::path &log, pid_t test)
{
	if (prctl(PR_SET_PDEATHSIG, SIGTERM) < 0 || getppid() != test)
		_exit(127);
	int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
	int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	if (null < 0 || fd < 0 || dup2(null, STDIN_FILENO) < 0 || dup2(fd, STDOUT_FILENO) < 0 ||
	    dup2(fd, STDERR_FILENO) < 0 || close_range(STDERR_FILENO + 1, ~0U, 0) < 0)
		setup_failed("cannot give the case-folding server its log");
	if (geteuid() != 0)
		keep_mount_capability();
	// Named in full: Python finds its library by the name it is run
	// as, in PATH, where another python3, as a virtualenv's, may come first.
	execl("/usr/bin/python3", "/usr/bin/python3", SOURCE_DIR "/tests/case_folding_fs.py", backing.c_str(),
	      work.c_str(), inodes, nullptr);
	setup_failed("cannot run /usr/bin/python3");
}

} // namespace

CaseFoldingMount::CaseFoldingMount(const fs::path &backing, const fs::path &work, const char *inodes)
    : work_(work)
{
	if (access("/dev/fuse", R_OK | W_OK) < 0) {
		why_ = std::string(
			       "the case-folding file system needs /dev/fuse, which this user cannot open "
			       "for reading and writing (udev gives it to everyone): ") +
		       std::strerror(errno);
		return;
	}
	// A user mounts it in a user and mount namespace of its own, which the
	// tool, a child of this process, sees too.
	if (geteuid() != 0) {
		if (std::string refused = in_private_mount_namespace(); !refused.empty()) {
			why_ = "the case-folding file system, mounted by a user, " + refused;
			return;
		}
	}
	fs::path log = backing.parent_path() / "case_folding.log";
	pid_t test = getpid();
	pid_t pid = fork();
	if (pid < 0)
		throw std::system_error(errno, std::generic_category(),
					"cannot start the case-folding server");
	if (pid == 0)
		run_server(backing, work, inodes, log, test);
	const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(mount_wait_seconds);
	while (std::chrono::steady_clock::now() < give_up) {
		if (is_mount_point(work)) {
			server_ = pid;
			return;
		}
		if (waitpid(pid, nullptr, WNOHANG) == pid) {
			why_ = std::string("the case-folding file system did not mount (it needs the package "
					   "python3-fusepy") +
			       (geteuid() == 0 ? ")"
					       : ", and a kernel that lets a user mount FUSE in a user "
						 "namespace of its own, 4.18 or later)") +
			       "; its server said: " + file_contents(log);
			return;
		}
		usleep(10000);
	}
	kill(pid, SIGTERM);
	if (!reaped_within(pid, std::chrono::seconds(end_wait_seconds)))
		kill_and_reap(pid);
	if (is_mount_point(work))
		unmount_lazily(work);
	throw std::runtime_error(
		"the case-folding file system did not mount within " + std::to_string(mount_wait_seconds) +
		" s, the machine too loaded or its server hung; its log: " + file_contents(log));
}

CaseFoldingMount::~CaseFoldingMount()
{
	if (server_ <= 0)
		return;
	unmount_lazily(work_);
	// A server that something still held the mount for, or that hangs.
	if (!reaped_within(server_, std::chrono::seconds(end_wait_seconds)))
		kill_and_reap(server_);
	if (is_mount_point(work_))
		unmount_lazily(work_);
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

ScenarioMounts::ScenarioMounts(const Scenario &scenario, const fs::path &work, const fs::path &pool)
    : work_(work), pool_(pool)
{
	if (scenario.own_file_systems) {
		if (std::string why = in_private_mount_namespace(); !why.empty()) {
			skip(scenario.name + ": " + why);
			return;
		}
		own_file_systems_ = true;
		if (mount("tmpfs", work.c_str(), "tmpfs", 0, "mode=755") < 0 ||
		    mount("tmpfs", pool.c_str(), "tmpfs", 0, "mode=755") < 0) {
			int error = errno;
			unmount();
			throw std::system_error(error, std::generic_category(), "cannot mount a tmpfs");
		}
	}
	if (scenario.overlay) {
		if (std::string why = in_private_mount_namespace(); !why.empty()) {
			skip(scenario.name + ": " + why);
			return;
		}
		mount_overlay(scenario);
	}
	if (scenario.case_insensitive) {
		fs::path backing = work.parent_path() / "work.backing";
		try {
			fs::create_directory(backing);
			case_folding_.emplace(backing, work, inode_numbers(scenario));
		} catch (...) {
			unmount();
			throw;
		}
		if (!case_folding_->mounted()) {
			skip(scenario.name + ": " + case_folding_->why());
			return;
		}
	}
	ready_ = true;
}

ScenarioMounts::~ScenarioMounts()
{
	unmount();
}

// Makes the directory in the lower layer of an overlay mounted beside it,
// and mounts the overlay's view of it at work.
void ScenarioMounts::mount_overlay(const Scenario &scenario)
{
	fs::path beside = work_.parent_path();
	for (const char *layer : {"work.lower", "work.upper", "work.scratch", "work.overlay"})
		fs::create_directory(beside / layer);
	fs::create_directory(beside / "work.lower" / "work");
	make_tree(beside / "work.lower" / "work", describe(scenario.before));
	std::string layers = "lowerdir=" + (beside / "work.lower").string() +
			     ",upperdir=" + (beside / "work.upper").string() +
			     ",workdir=" + (beside / "work.scratch").string();
	if (mount("overlay", (beside / "work.overlay").c_str(), "overlay", 0, layers.c_str()) < 0)
		throw std::system_error(errno, std::generic_category(), "cannot mount an overlay");
	overlay_ = true;
	if (mount((beside / "work.overlay" / "work").c_str(), work_.c_str(), nullptr, MS_BIND, nullptr) < 0) {
		int error = errno;
		unmount();
		throw std::system_error(error, std::generic_category(),
					"cannot bind the overlay's directory");
	}
}

void ScenarioMounts::unmount()
{
	case_folding_.reset();
	if (overlay_) {
		umount2(work_.c_str(), MNT_DETACH);
		umount2((work_.parent_path() / "work.overlay").c_str(), MNT_DETACH);
		overlay_ = false;
	}
	if (own_file_systems_) {
		umount2(work_.c_str(), MNT_DETACH);
		umount2(pool_.c_str(), MNT_DETACH);
		own_file_systems_ = false;
	}
}
