// SPDX-License-Identifier: MIT
// Preloaded into the tool by the failure tests: the nth call of unlink or
// symlink (FAIL_CALL_NUMBER, counting both) does nothing but fail with errno
// FAIL_CALL_ERRNO, and creates the file FAIL_CALL_MARKER to show that it did.
// FAIL_CALL_STDOUT makes stdout misbehave: "writes nothing", every write
// returns 0, as a device may; "short writes", every write writes at most 8
// bytes, as a pipe or a network file system may; "failing close", closing
// it fails with EIO, as a network file system may report a lost write.
// FAIL_CALL_LISTING makes the second getdents64 call fail with that errno,
// as a listing may fail half way; FAIL_CALL_READLINK makes every readlinkat
// (the checked one of a fortified build too) fail with EPERM, so that a run
// that should make none shows one; and
// FAIL_CALL_STAT_DOT makes every fstatat of the working directory, as "."
// or by its descriptor, fail with that errno, as a file system whose root
// cannot be looked at.
// FAIL_CALL_FOREIGN_LINK names links, wherever they lie, whose owner an
// fstatat that does not follow them shows as another user than the tool's
// and than the owner of the directory it made them in.
// FAIL_CALL_APPEND names a file that grows by a byte each time an fstatat
// or statx of the tool finds it, as a log that another process writes, and
// FAIL_CALL_REWRITE one that is rewritten in place each time, truncated and
// written anew, shorter and longer in turn; either creates FAIL_CALL_MARKER
// too.
// FAIL_CALL_LOOK, "name:n:errno", makes the nth call of one of the calls
// that look (statx, fstatat, readlinkat, open, openat, fstatfs, statfs,
// getdents64) fail with that errno, as a kernel under load, a container's
// filter or a failing disk may fail one; FAIL_CALL_STATX makes every statx
// fail with that errno, as a container's filter that does not know it, and
// where that is ENOSYS, answer as the C library then does, by fstatat,
// without a birth time.
// FAIL_CALL_FILE_SYSTEM makes every statfs and fstatfs that succeeds show
// that type of file system (a number, as in f_type), and FAIL_CALL_BORN,
// "path:how", changes the birth time that each statx after the first
// finds of that file: "sec" a second later, "nsec" a nanosecond later,
// "none" not given at all, as a file system that keeps none.
// FAIL_CALL_LOOKS names a file to which the number of the tool's looks
// (statx, fstatat, readlinkat, open, openat, fstatfs and statfs calls, but
// those that the settings above fail) is written as it exits.
// Every other call goes through unchanged, straight to the system, as
// looking up the C library's own function would allocate memory, which the
// tool must not.
// The checked inline readlinkat of a fortified build would stand in the
// way of the one defined here.
#undef _FORTIFY_SOURCE
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <sys/vfs.h>

namespace {

int calls;
int listings;
int looks;
int born_looks;
int looks_made;

// Creates the marker that shows that a failure was injected, or a file
// changed.
void mark()
{
	// By the system's own calls, which the looks that it counts are not.
	if (const char *marker = std::getenv("FAIL_CALL_MARKER"))
		syscall(SYS_close,
			syscall(SYS_openat, AT_FDCWD, marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
}

// A failed call: creates the marker, sets errno to error and returns -1.
int injected(int error)
{
	mark();
	errno = error;
	return -1;
}

// Where the file that a look found, by its device and inode, is the one
// that FAIL_CALL_APPEND or FAIL_CALL_REWRITE names, changes it.
void change_if_named(dev_t device, ino_t inode)
{
	const char *appended = std::getenv("FAIL_CALL_APPEND");
	const char *path = appended != nullptr ? appended : std::getenv("FAIL_CALL_REWRITE");
	if (path == nullptr)
		return;
	int flags = O_WRONLY | O_CLOEXEC | (appended != nullptr ? O_APPEND : 0);
	auto fd = static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, flags));
	struct stat file;
	if (fd < 0)
		return;
	if (syscall(SYS_fstat, fd, &file) == 0 && file.st_dev == device && file.st_ino == inode) {
		static const char text[] = "rewritten";
		if (appended != nullptr) {
			syscall(SYS_write, fd, text, 1);
		} else {
			std::size_t length = file.st_size > 1 ? 1 : sizeof text - 1;
			syscall(SYS_ftruncate, fd, 0);
			syscall(SYS_pwrite64, fd, text, length, 0);
		}
		mark();
	}
	syscall(SYS_close, fd);
}

// The error number that an environment variable holds.
int error_number(const char *text)
{
	return static_cast<int>(std::strtol(text, nullptr, 10));
}

bool fail_this_call()
{
	const char *number = std::getenv("FAIL_CALL_NUMBER");
	const char *error = std::getenv("FAIL_CALL_ERRNO");
	if (++calls != (number != nullptr ? std::strtol(number, nullptr, 10) : 0))
		return false;
	injected(error != nullptr ? error_number(error) : EIO);
	return true;
}

// Whether this call, of the look named call, is the one that FAIL_CALL_LOOK
// fails; if so, sets errno and creates the marker.
bool fail_this_look(const char *call)
{
	if (std::strcmp(call, "getdents64") != 0)
		++looks_made;
	const char *wanted = std::getenv("FAIL_CALL_LOOK");
	std::size_t length = std::strlen(call);
	if (wanted == nullptr || std::strncmp(wanted, call, length) != 0 || wanted[length] != ':')
		return false;
	char *error = nullptr;
	long number = std::strtol(wanted + length + 1, &error, 10);
	if (++looks != number || *error != ':')
		return false;
	injected(error_number(error + 1));
	return true;
}

// Where FAIL_CALL_BORN names the file that a statx found, changes its birth
// time as it says, at every look but the first.
void change_birth_if_named(struct statx &status)
{
	const char *wanted = std::getenv("FAIL_CALL_BORN");
	const char *how = wanted != nullptr ? std::strrchr(wanted, ':') : nullptr;
	if (how == nullptr)
		return;
	char path[4096];
	std::size_t length = static_cast<std::size_t>(how - wanted);
	if (length >= sizeof path)
		return;
	std::memcpy(path, wanted, length);
	path[length] = '\0';
	struct stat file;
	if (syscall(SYS_newfstatat, AT_FDCWD, path, &file, 0) != 0 ||
	    file.st_dev != makedev(status.stx_dev_major, status.stx_dev_minor) ||
	    file.st_ino != status.stx_ino || ++born_looks == 1)
		return;
	if (std::strcmp(how, ":sec") == 0)
		++status.stx_btime.tv_sec;
	else if (std::strcmp(how, ":nsec") == 0)
		status.stx_btime.tv_nsec = (status.stx_btime.tv_nsec + 1) % 1000000000;
	else
		status.stx_mask &= ~STATX_BTIME;
	mark();
}

// A statx as the C library makes it where the system has none.
int statx_by_fstatat(int dir, const char *path, int flags, struct statx &status)
{
	struct stat file;
	mark();
	if (syscall(SYS_newfstatat, dir, path, &file, flags) != 0)
		return -1;
	change_if_named(file.st_dev, file.st_ino);
	status = {};
	status.stx_mask = STATX_BASIC_STATS;
	status.stx_mode = static_cast<std::uint16_t>(file.st_mode);
	status.stx_ino = file.st_ino;
	status.stx_size = static_cast<std::uint64_t>(file.st_size);
	status.stx_dev_major = major(file.st_dev);
	status.stx_dev_minor = minor(file.st_dev);
	return 0;
}

// Shows the file system as FAIL_CALL_FILE_SYSTEM says, if it says.
void change_file_system(struct statfs &system)
{
	if (const char *type = std::getenv("FAIL_CALL_FILE_SYSTEM"))
		system.f_type = std::strtol(type, nullptr, 0);
}

bool stdout_fault(int fd, const char *fault)
{
	const char *wanted = std::getenv("FAIL_CALL_STDOUT");
	return fd == STDOUT_FILENO && wanted != nullptr && std::strcmp(wanted, fault) == 0;
}

// Writes the number of looks where FAIL_CALL_LOOKS says, as the tool exits.
__attribute__((destructor)) void write_looks_made()
{
	const char *path = std::getenv("FAIL_CALL_LOOKS");
	if (path == nullptr)
		return;
	char text[16];
	int length = std::snprintf(text, sizeof text, "%d\n", looks_made);
	auto fd = static_cast<int>(
		syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
	if (fd < 0)
		return;
	syscall(SYS_write, fd, text, static_cast<std::size_t>(length));
	syscall(SYS_close, fd);
}

} // namespace

extern "C" int unlink(const char *path)
{
	return fail_this_call() ? -1 : static_cast<int>(syscall(SYS_unlinkat, AT_FDCWD, path, 0));
}

extern "C" int symlink(const char *contents, const char *path)
{
	return fail_this_call() ? -1 : static_cast<int>(syscall(SYS_symlinkat, contents, AT_FDCWD, path));
}

extern "C" ssize_t getdents64(int fd, void *buffer, size_t length)
{
	const char *error = std::getenv("FAIL_CALL_LISTING");
	if (error != nullptr && ++listings == 2)
		return injected(error_number(error));
	if (fail_this_look("getdents64"))
		return -1;
	return syscall(SYS_getdents64, fd, buffer, length);
}

extern "C" ssize_t readlinkat(int dir, const char *path, char *contents, size_t size)
{
	if (std::getenv("FAIL_CALL_READLINK") != nullptr)
		return injected(EPERM);
	if (fail_this_look("readlinkat"))
		return -1;
	return syscall(SYS_readlinkat, dir, path, contents, size);
}

// Where the buffer's size is known, a fortified build may call the checked
// readlinkat instead, as clang does with Debian 13's C library.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" ssize_t __readlinkat_chk(int dir, const char *path, char *contents, size_t size,
				    size_t buffer_size)
{
	if (size > buffer_size)
		std::abort();
	return readlinkat(dir, path, contents, size);
}

extern "C" int fstatat(int dir, const char *path, struct stat *status, int flags)
{
	const char *error = std::getenv("FAIL_CALL_STAT_DOT");
	if (error != nullptr && dir == AT_FDCWD &&
	    (std::strcmp(path, ".") == 0 || (*path == '\0' && (flags & AT_EMPTY_PATH) != 0)))
		return injected(error_number(error));
	if (fail_this_look("fstatat"))
		return -1;
	auto result = static_cast<int>(syscall(SYS_newfstatat, dir, path, status, flags));
	const char *foreign = std::getenv("FAIL_CALL_FOREIGN_LINK");
	if (result == 0)
		change_if_named(status->st_dev, status->st_ino);
	if (result == 0 && foreign != nullptr && (flags & AT_SYMLINK_NOFOLLOW) != 0 &&
	    S_ISLNK(status->st_mode) && std::strcmp(path, foreign) == 0)
		status->st_uid = geteuid() + 1;
	return result;
}

extern "C" int statx(int dir, const char *path, int flags, unsigned mask, struct statx *status)
{
	if (const char *refused = std::getenv("FAIL_CALL_STATX"))
		return error_number(refused) == ENOSYS ? statx_by_fstatat(dir, path, flags, *status)
						       : injected(error_number(refused));
	if (fail_this_look("statx"))
		return -1;
	auto result = static_cast<int>(syscall(SYS_statx, dir, path, flags, mask, status));
	if (result == 0) {
		change_if_named(makedev(status->stx_dev_major, status->stx_dev_minor), status->stx_ino);
		change_birth_if_named(*status);
	}
	return result;
}

// The tool opens only with flags that take no mode.
extern "C" int open(const char *path, int flags, ...)
{
	if (fail_this_look("open"))
		return -1;
	return static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, flags, 0));
}

extern "C" int openat(int dir, const char *path, int flags, ...)
{
	if (fail_this_look("openat"))
		return -1;
	return static_cast<int>(syscall(SYS_openat, dir, path, flags, 0));
}

// Where the flags are not known as it compiles, a fortified build calls the
// checked open and openat instead, as clang's does with Debian 13's C
// library even where they are.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" int __open_2(const char *path, int flags)
{
	return open(path, flags);
}

// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" int __openat_2(int dir, const char *path, int flags)
{
	return openat(dir, path, flags);
}

extern "C" int fstatfs(int fd, struct statfs *system)
{
	if (fail_this_look("fstatfs"))
		return -1;
	auto result = static_cast<int>(syscall(SYS_fstatfs, fd, system));
	if (result == 0)
		change_file_system(*system);
	return result;
}

extern "C" int statfs(const char *path, struct statfs *system)
{
	if (fail_this_look("statfs"))
		return -1;
	auto result = static_cast<int>(syscall(SYS_statfs, path, system));
	if (result == 0)
		change_file_system(*system);
	return result;
}

extern "C" ssize_t write(int fd, const void *data, size_t size)
{
	if (stdout_fault(fd, "writes nothing"))
		return 0;
	if (stdout_fault(fd, "short writes") && size > 8)
		size = 8;
	return syscall(SYS_write, fd, data, size);
}

extern "C" int close(int fd)
{
	int result = static_cast<int>(syscall(SYS_close, fd));
	if (result == 0 && stdout_fault(fd, "failing close")) {
		errno = EIO;
		return -1;
	}
	return result;
}
