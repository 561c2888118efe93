// SPDX-License-Identifier: MIT
// Preloaded into the tool by the failure tests: the nth call of unlink or
// symlink (FAIL_CALL_NUMBER, counting both) does nothing but fail with errno
// FAIL_CALL_ERRNO, and creates the file FAIL_CALL_MARKER to show that it did.
// With FAIL_CALL_STDOUT_WRITES_NOTHING set, every write to stdout returns 0,
// as a device may.  Every other call goes through unchanged.
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

int calls;

bool fail_this_call()
{
	const char *number = std::getenv("FAIL_CALL_NUMBER");
	const char *error = std::getenv("FAIL_CALL_ERRNO");
	const char *marker = std::getenv("FAIL_CALL_MARKER");
	if (++calls != (number != nullptr ? std::strtol(number, nullptr, 10) : 0))
		return false;
	if (marker != nullptr)
		close(open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
	errno = error != nullptr ? static_cast<int>(std::strtol(error, nullptr, 10)) : EIO;
	return true;
}

template <typename Function> Function *next(const char *name)
{
	return reinterpret_cast<Function *>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int unlink(const char *path)
{
	static auto *real = next<int(const char *)>("unlink");
	return fail_this_call() ? -1 : real(path);
}

extern "C" int symlink(const char *contents, const char *path)
{
	static auto *real = next<int(const char *, const char *)>("symlink");
	return fail_this_call() ? -1 : real(contents, path);
}

extern "C" ssize_t write(int fd, const void *data, size_t size)
{
	static auto *real = next<ssize_t(int, const void *, size_t)>("write");
	if (fd == STDOUT_FILENO && std::getenv("FAIL_CALL_STDOUT_WRITES_NOTHING") != nullptr)
		return 0;
	return real(fd, data, size);
}
