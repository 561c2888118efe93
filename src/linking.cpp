// SPDX-License-Identifier: MIT
#include "linking.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

// A C-style variadic function, so that the compiler checks every call's
// format as it does printf's.
void fail(int error, const char *format, ...) // NOLINT(cert-dcl50-cpp)
{
	char text[3 * name_size]; // room for two names and the words around them
	va_list args;

	va_start(args, format);
	std::vsnprintf(text, sizeof text, format, args);
	va_end(args);
	// One call, so that the line reaches stderr in one write.
	if (error != 0)
		std::fprintf(stderr, "%s: %s\n", text, std::strerror(error));
	else
		std::fprintf(stderr, "%s\n", text);
	std::exit(1);
}

void test_file_name(char (&name)[name_size], int number, TestFile file)
{
	// Two whole formats: formatting the extension with %s costs a sixth of
	// the tool's instructions.
	std::snprintf(name, sizeof name, file == TestFile::input ? "%03d.dat" : "%03d.ans", number);
}

namespace {

// Linux gives up on a path after following this many symbolic links.
constexpr int max_links = 40;

// Whether name is that of a file of tests 1 to total_tests, as written by
// test_file_name.
bool is_replaced_name(const char *name, int total_tests)
{
	char replaced[name_size];
	long number = std::strtol(name, nullptr, 10);

	if (number < 1 || number > total_tests)
		return false;
	for (TestFile file : {TestFile::input, TestFile::answer}) {
		test_file_name(replaced, static_cast<int>(number), file);
		if (std::strcmp(name, replaced) == 0)
			return true;
	}
	return false;
}

// Whether dir, AT_FDCWD or a descriptor, is the working directory, however
// it was reached.
bool is_working_directory(int dir)
{
	struct stat here = {};
	struct stat there = {};

	if (dir == AT_FDCWD)
		return true;
	return stat(".", &here) == 0 && fstat(dir, &there) == 0 && here.st_dev == there.st_dev &&
	       here.st_ino == there.st_ino;
}

// Makes next, a descriptor or -1, the directory that dir stands for.
// Returns false, leaving dir as it was, when next is -1.
bool move_to(int &dir, int next)
{
	if (next < 0)
		return false;
	if (dir != AT_FDCWD)
		close(dir);
	dir = next;
	return true;
}

// Cuts the next name off rest, passing over empty names and ".", which
// lead nowhere.  Returns nullptr when none is left.
char *next_name(char *&rest)
{
	while (*rest != '\0') {
		char *name = rest;
		rest += std::strcspn(rest, "/");
		for (; *rest == '/'; ++rest)
			*rest = '\0';
		if (*name != '\0' && std::strcmp(name, ".") != 0)
			return name;
	}
	return nullptr;
}

// Resolves source_name one name at a time, as the system does, each
// symbolic link's contents taking its place where it stands, and fails if
// one of the names looked up is a file of tests 1 to total_tests in the
// working directory.  The walk ends where the system's would end too: at
// a name that is missing or no directory, or after too many links.  The
// source name itself is never such a name, as sources are numbered from 101.
void check_source_file(const char *source_name, int total_tests)
{
	char path[PATH_MAX] = ""; // the names still to be looked up
	char contents[PATH_MAX];  // a link's
	char *rest = path;
	const char *name = source_name;
	int dir = AT_FDCWD;
	int links = 0;

	for (;;) {
		ssize_t length = readlinkat(dir, name, contents, sizeof contents);
		if (length < 0) {
			// Not a link: a directory to go on from, or the end.
			if (errno != EINVAL || *rest == '\0' ||
			    !move_to(dir, openat(dir, name, O_PATH | O_DIRECTORY | O_CLOEXEC)))
				break;
		} else {
			if (++links > max_links)
				break;
			if (*contents == '/' && !move_to(dir, open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)))
				break;
			// The contents take the link's place before what followed it.
			// What does not fit cannot be followed, so cannot be shown safe.
			auto link_length = static_cast<std::size_t>(length);
			std::size_t rest_length = std::strlen(rest);
			if (link_length + 1 + rest_length >= sizeof path)
				fail(ENAMETOOLONG, "cannot follow source %s", source_name);
			std::memmove(path + link_length + 1, rest, rest_length + 1);
			std::memcpy(path, contents, link_length);
			path[link_length] = '/';
			rest = path;
		}
		name = next_name(rest);
		if (name == nullptr)
			break;
		if (is_replaced_name(name, total_tests) && is_working_directory(dir))
			fail(0, "source %s leads through %s, which the run replaces", source_name, name);
	}
	if (dir != AT_FDCWD)
		close(dir);
}

} // namespace

void check_source_test(int source_number, int total_tests)
{
	char source[name_size];

	for (TestFile file : {TestFile::input, TestFile::answer}) {
		test_file_name(source, source_number, file);
		check_source_file(source, total_tests);
	}
}

void replace_with_link(const char *source_name, const char *target_name)
{
	// A target that is not there yet is the usual case of a first run.
	if (unlink(target_name) < 0 && errno != ENOENT)
		fail(errno, "cannot remove %s", target_name);
	if (symlink(source_name, target_name) < 0)
		fail(errno, "cannot link %s->%s", source_name, target_name);
}

void link_test(int source_number, int target_number)
{
	char source[name_size];
	char target[name_size];

	for (TestFile file : {TestFile::input, TestFile::answer}) {
		test_file_name(source, source_number, file);
		test_file_name(target, target_number, file);
		replace_with_link(source, target);
	}
}
