// SPDX-License-Identifier: MIT
#include "scratch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Serves as both uid and gid wherever privileges are dropped or files are handed over.
constexpr uid_t unprivileged_id = 65534;

std::string scratch_parent()
{
	const char *tmpdir = std::getenv("TMPDIR");
	// An empty TMPDIR counts as unset; otherwise the scratch pattern would begin at the root
	// directory.
	return tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
}

// Run as root, the permission cases run as uid 65534 in directories below
// TMPDIR, so that user must be able to reach it: checked before any case,
// which would otherwise fail with nothing but a status.  A failure here ends
// the test program, since gtest would count the cases as skipped.
class ScratchParentReachable : public testing::Environment {
	void SetUp() override
	{
		if (geteuid() != 0)
			return;
		std::string parent = scratch_parent();
		pid_t pid = fork();
		// The probe needs a child because root cannot regain its ids after setuid. access() judges
		// by the real uid, which setuid changes too when root calls it, and _exit keeps the child
		// from running the parent's exit handlers.
		if (pid == 0) {
			become_unprivileged();
			_exit(access(parent.c_str(), X_OK) == 0 ? 0 : 1);
		}
		int status = 0;
		if (waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0)
			return;
		std::fprintf(
			stderr,
			"uid 65534, which the permission cases run as when the suite runs as root, "
			"cannot reach TMPDIR (%s): set TMPDIR to a folder that it can reach, such as /tmp\n",
			parent.c_str());
		std::exit(1);
	}
};

// Registers during static initialization, before main runs the tests; gtest then owns and deletes
// the object.
const testing::Environment *const scratch_parent_check = testing::AddGlobalTestEnvironment(
	new ScratchParentReachable); // NOLINT(cppcoreguidelines-owning-memory)

} // namespace

ScratchDir::ScratchDir()
{
	std::string pattern = scratch_parent() + "/renumber_tests.XXXXXX";
	// mkdtemp fills in the X's in place and creates the directory with mode 0700, so the chmod is
	// what lets uid 65534 enter.
	if (mkdtemp(pattern.data()) == nullptr || chmod(pattern.c_str(), 0755) < 0)
		throw fs::filesystem_error("cannot make a scratch directory", pattern,
					   std::error_code(errno, std::generic_category()));
	path = pattern;
}

ScratchDir::~ScratchDir()
{
	// A directory that a case made read-only cannot be emptied as it is.
	std::error_code ignored;
	fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
	// The iterator descends into a directory only on increment, so each one gains owner
	// permissions just before it is read. Links are left out because changing permissions follows
	// them and could alter a target outside the tree.
	for (auto it = fs::recursive_directory_iterator(path, ignored);
	     it != fs::recursive_directory_iterator(); it.increment(ignored))
		if (it->is_directory(ignored) && !it->is_symlink(ignored))
			fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
	fs::remove_all(path, ignored);
}

void hand_to_unprivileged(const fs::path &path)
{
	if (geteuid() == 0 && lchown(path.c_str(), unprivileged_id, unprivileged_id) < 0)
		throw fs::filesystem_error("cannot give to uid 65534", path,
					   std::error_code(errno, std::generic_category()));
}

void become_unprivileged()
{
	// The order matters: once setuid has given up root, the groups and gid could no longer be
	// changed.
	if (geteuid() == 0 &&
	    (setgroups(0, nullptr) < 0 || setgid(unprivileged_id) < 0 || setuid(unprivileged_id) < 0))
		setup_failed("cannot become uid/gid 65534");
}

namespace {

bool write_file(const char *name, const std::string &text)
{
	int fd = open(name, O_WRONLY | O_CLOEXEC);
	bool written = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
	return close(fd) == 0 && written;
}

} // namespace

bool enter_private_mount_namespace()
{
	// Both ids are read before unshare, since in a new user namespace without mappings they would
	// show as the overflow id.
	uid_t uid = geteuid();
	gid_t gid = getegid();
	if (uid == 0)
		return unshare(CLONE_NEWNS) == 0 &&
		       mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
	// An unprivileged process must deny setgroups before the kernel accepts its gid_map. Each map
	// covers one id, itself to itself: uid 1000 writes "1000 1000 1".
	return unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && write_file("/proc/self/setgroups", "deny") &&
	       write_file("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") &&
	       write_file("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1") &&
	       mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

std::string in_private_mount_namespace()
{
	// The static runs the attempt once per process, so later callers get the first result, and
	// success leaves the whole test process in the new namespace.
	static const int error = enter_private_mount_namespace() ? 0 : errno;
	if (error == 0)
		return "";
	std::string why = std::string("cannot enter a mount namespace of its own: ") + std::strerror(error);
	if (geteuid() != 0 && (error == EPERM || error == ENOSPC))
		why += " (a user makes one inside a user namespace of its own, which the kernel refuses in a "
		       "chroot, and where the sysctls kernel.unprivileged_userns_clone, "
		       "user.max_user_namespaces or a security module forbid it)";
	return why;
}

void setup_failed(const char *what)
{
	char line[512];
	int length = std::snprintf(line, sizeof line, "test harness: %s: %s\n", what, std::strerror(errno));
	if (length > 0) {
		ssize_t written = write(STDERR_FILENO, line, static_cast<std::size_t>(length));
		static_cast<void>(written); // nothing more to be done if it fails
	}
	// _exit leaves alone the stdio buffers and exit handlers that the child inherited from the
	// test process.
	_exit(127);
}
