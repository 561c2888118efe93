// SPDX-License-Identifier: MIT
// Following a source file's symbolic links one name at a time, as the system
// resolves them, to see whether they pass through a name the run replaces.
#include "linking.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <linux/magic.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// Linux gives up on a path after following this many symbolic links.
constexpr int max_links = 40;

// A walk that passes through a name the run replaces; other results of a
// walk are 0, for none, or the error that kept it from the end.
constexpr int leads_through = -1;

// The number of the test whose file name, as test_file_name writes it,
// name is, with file set to which file; its negative when name differs from
// it in the case of its letters alone, as a directory that ignores case
// would take it; 0 when name is no file of tests 1 to total_tests.
int replaced_number(const char *name, int total_tests, TestFile &file)
{
	char spelled[name_size];
	int number = 0;

	for (const char *digit = name; *digit >= '0' && *digit <= '9'; ++digit) {
		number = number * 10 + (*digit - '0');
		if (number > total_tests)
			return 0;
	}
	if (number < 1)
		return 0;
	for (TestFile kind : {TestFile::input, TestFile::answer}) {
		file = kind;
		test_file_name(spelled, number, kind);
		if (std::strcmp(name, spelled) == 0)
			return number;
		if (strcasecmp(name, spelled) == 0)
			return -number;
	}
	return 0;
}

// Sets here to whether dir, AT_FDCWD or a descriptor, is the working
// directory, however it was reached.  Returns 0, or the error of a failed
// look.
int is_working_directory(int dir, bool &here)
{
	struct stat cwd;
	struct stat there;

	here = true;
	if (dir == AT_FDCWD)
		return 0;
	if (stat(".", &cwd) < 0 || fstat(dir, &there) < 0)
		return errno;
	here = cwd.st_dev == there.st_dev && cwd.st_ino == there.st_ino;
	return 0;
}

// Whether a name that differs from number's file name only in case stands
// for that file in the working directory: yes where both are one entry, and
// where neither exists, since the directory may ignore case, and the run
// makes the file.  Returns 0 and sets same, or the error of a failed look.
int is_same_in_any_case(const char *name, int number, TestFile file, bool &same)
{
	char spelled[name_size];
	struct stat variant;
	struct stat exact;

	test_file_name(spelled, number, file);
	bool variant_found = fstatat(AT_FDCWD, name, &variant, AT_SYMLINK_NOFOLLOW) == 0;
	if (!variant_found && errno != ENOENT)
		return errno;
	bool exact_found = fstatat(AT_FDCWD, spelled, &exact, AT_SYMLINK_NOFOLLOW) == 0;
	if (!exact_found && errno != ENOENT)
		return errno;
	same = variant_found == exact_found &&
	       (!variant_found || (variant.st_dev == exact.st_dev && variant.st_ino == exact.st_ino));
	return 0;
}

// A walk that ends where the system's own lookup would end, or past the
// links it follows: nothing more to look at.
constexpr int walk_ends = -2;

// Sets expected to what the run links name in dir to, when name is a file
// of tests 1 to total_tests in the working directory (in any case of its
// letters, where the directory takes it so), else to "".  Returns 0, or the
// error of a failed look.
int contents_the_run_writes(int dir, const char *name, const int *sources, int total_tests,
			    char (&expected)[name_size])
{
	bool replaced = false;
	TestFile file = TestFile::input;
	int number = replaced_number(name, total_tests, file);
	int error = 0;

	*expected = '\0';
	if (number != 0)
		error = is_working_directory(dir, replaced);
	if (error == 0 && replaced && number < 0) {
		number = -number;
		error = is_same_in_any_case(name, number, file, replaced);
	}
	if (error == 0 && replaced)
		test_file_name(expected, sources[number - 1], file);
	return error;
}

// Whether a link's contents, as readlinkat returned them, are expected.
bool is_link_to(const char *contents, ssize_t length, const char *expected)
{
	return length >= 0 && static_cast<std::size_t>(length) == std::strlen(expected) &&
	       std::memcmp(contents, expected, static_cast<std::size_t>(length)) == 0;
}

// What a failed lookup means to the walk: where the system's own lookup
// ends too, at a missing name or one that is no directory, so does the walk.
int lookup_failed(int error)
{
	return error == ENOENT || error == ENOTDIR ? walk_ends : error;
}

// Makes next, a descriptor just opened, the directory that dir stands for,
// and sets on_proc to whether it is on /proc, whose links the system
// follows to what they refer to rather than by their text.  Returns 0, or
// the error that kept it from opening or looking at next.
int move_to(int &dir, bool &on_proc, int next)
{
	struct statfs system;

	if (next < 0)
		return lookup_failed(errno);
	if (dir != AT_FDCWD)
		close(dir);
	dir = next;
	if (fstatfs(dir, &system) < 0)
		return errno;
	on_proc = system.f_type == PROC_SUPER_MAGIC;
	return 0;
}

// Whether name in dir is a symbolic link.
bool is_link(int dir, const char *name)
{
	struct stat entry;

	return fstatat(dir, name, &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode);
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

// Puts contents, a link's, in place of the link at the start of path, before
// rest, what followed it.  Returns 0, or ENAMETOOLONG when the whole does
// not fit.
int splice(char (&path)[PATH_MAX], char *&rest, const char *contents, std::size_t length)
{
	std::size_t rest_length = std::strlen(rest);

	if (length + (rest_length > 0 ? 1 + rest_length : 0) >= sizeof path)
		return ENAMETOOLONG;
	// What follows moves first, as the contents may be written over it.
	if (rest_length > 0) {
		std::memmove(path + length + 1, rest, rest_length + 1);
		path[length] = '/';
	} else {
		path[length] = '\0';
	}
	std::memcpy(path, contents, length);
	rest = path;
	return 0;
}

// Goes on from name in dir, which readlinkat found no link, with error: into
// it, a directory, unless it is the last name.
int go_into(int error, int &dir, bool &on_proc, const char *name, bool last)
{
	if (error != EINVAL)
		return lookup_failed(error);
	if (last)
		return walk_ends;
	return move_to(dir, on_proc, openat(dir, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Goes on through a link on /proc as the system does, to what it refers to,
// where its text may lead elsewhere or nowhere.
int follow_proc_link(int &dir, bool &on_proc, const char *name, int &links, bool last)
{
	if (++links > max_links || last)
		return walk_ends;
	return move_to(dir, on_proc, openat(dir, name, O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// Goes on from a link in dir by its contents: from the root if they are
// absolute, and with them in place of the link.
int follow(int &dir, bool &on_proc, char (&path)[PATH_MAX], char *&rest, const char *contents, ssize_t length)
{
	int error = 0;

	if (static_cast<std::size_t>(length) == PATH_MAX)
		return ENAMETOOLONG; // perhaps cut short
	if (*contents == '/')
		error = move_to(dir, on_proc, open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
	return error != 0 ? error : splice(path, rest, contents, static_cast<std::size_t>(length));
}

// Resolves source_name one name at a time, each link's contents taking its
// place where it stands, ".." the physical parent.  Returns leads_through,
// with the name in through, when one of the names looked up is a file of
// tests 1 to total_tests in the working directory that is not already the
// link the run makes there, which the contents of sources tell; the error
// of a lookup that failed otherwise than as the system's own would end the
// path; or 0.  A walk that needs exactly as many links as the system follows
// is refused too: the numbered link would need one more.
int walk(const char *source_name, const int *sources, int total_tests, char (&through)[name_size])
{
	char path[PATH_MAX];     // the names still to be looked up after name
	char contents[PATH_MAX]; // a link's
	char expected[name_size];
	const char *name = source_name;
	char *rest = path;
	int dir = AT_FDCWD;
	bool on_proc = false;
	int links = 0;
	int result = 0;

	path[0] = '\0';
	while (result == 0) {
		// A name the run replaces must already be the link it makes.
		result = contents_the_run_writes(dir, name, sources, total_tests, expected);
		if (result != 0)
			break;
		bool proc_link = on_proc && is_link(dir, name);
		ssize_t length = proc_link ? 0 : readlinkat(dir, name, contents, sizeof contents);
		if (proc_link) {
			result = follow_proc_link(dir, on_proc, name, links, *rest == '\0');
		} else if (*expected != '\0' && !is_link_to(contents, length, expected)) {
			std::snprintf(through, sizeof through, "%s", name);
			result = leads_through;
		} else if (length >= 0) {
			// Past the limit, nobody can read the source, so nothing is lost.
			result = ++links > max_links ? walk_ends
						     : follow(dir, on_proc, path, rest, contents, length);
		} else {
			result = go_into(errno, dir, on_proc, name, *rest == '\0');
		}
		if (result == 0)
			name = next_name(rest);
		if (result == 0 && name == nullptr)
			result = walk_ends;
	}
	if (dir != AT_FDCWD)
		close(dir);
	if (result == walk_ends)
		return links == max_links ? ELOOP : 0;
	return result;
}

// Walks one source file, and writes the line that says why it is not safe.
bool source_file_is_safe(const char *source_name, const int *sources, int total_tests)
{
	char through[name_size];
	char byte;

	// The usual source is no link, or missing, which ends its walk where
	// it starts: one call, and none of the walk's work.
	if (readlinkat(AT_FDCWD, source_name, &byte, 1) < 0 && (errno == EINVAL || errno == ENOENT))
		return true;
	int result = walk(source_name, sources, total_tests, through);

	if (result == leads_through)
		complain(0, "source %s leads through %s, which the run replaces", source_name, through);
	else if (result != 0)
		complain(result, "cannot follow source %s", source_name);
	return result == 0;
}

} // namespace

bool source_test_is_safe(int source_number, const int *sources, int total_tests)
{
	char source[name_size];

	test_file_name(source, source_number, TestFile::input);
	bool input_safe = source_file_is_safe(source, sources, total_tests);
	to_answer_name(source);
	return source_file_is_safe(source, sources, total_tests) && input_safe;
}
