// SPDX-License-Identifier: MIT
#include "source_walk.h"

#include "report.h"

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

// How a step of a walk, and so the walk, ends.
enum class Walked : unsigned char {
	on,            // there is a next name to look up
	at_name,       // at the last name, which is no link (or one on /proc)
	nowhere,       // where the system's own lookup fails too, with error
	cannot_follow, // at an error that the system's own lookup need not meet
};

// Where a walk stands.  The run's sources and total come along, as every
// step asks whether a name is one the run replaces.
struct Walk {
	const int *sources; // sources[n - 1] is the source number of test n
	int total_tests;
	int dir;      // where the next name is looked up: AT_FDCWD, or a descriptor of the walk's
	bool on_proc; // whether dir is on /proc, whose links lead where the system takes them
	int links;    // followed so far, the links the run makes among them
	// Whether a name that differs from a numbered one only in case is taken
	// for it, as where the directory ignores case, or for a name of its
	// own; and whether the walk met one.
	bool other_case_is_same;
	bool met_other_case;
	int error;  // why the walk ended nowhere or cannot follow
	char *rest; // the names after the one looked up, in path
	char path[PATH_MAX];
	char contents[PATH_MAX]; // of the link being followed
	char through[name_size]; // the first name looked up that the run replaces, or ""
};

Walked nowhere(Walk &walk, int error)
{
	walk.error = error;
	return Walked::nowhere;
}

Walked cannot_follow(Walk &walk, int error)
{
	walk.error = error;
	return Walked::cannot_follow;
}

// A lookup that fails where the system's own would end the path too, at a
// missing name or one that is no directory, ends the walk nowhere.
Walked lookup_failed(Walk &walk, int error)
{
	return error == ENOENT || error == ENOTDIR ? nowhere(walk, error) : cannot_follow(walk, error);
}

// Returns the number of the test of whose file name, as test_file_name
// writes it, name is a spelling in any case of its letters, with file set to
// which file and exact to whether it is that spelling; or 0 when name is no
// file of tests 1 to total_tests (000.dat is test 0's, which is none).
int numbered_file(const char *name, int total_tests, TestFile &file, bool &exact)
{
	char spelled[name_size];
	int number = 0;

	for (const char *digit = name; *digit >= '0' && *digit <= '9'; ++digit) {
		number = number * 10 + (*digit - '0');
		if (number > total_tests)
			return 0;
	}
	for (TestFile kind : {TestFile::input, TestFile::answer}) {
		file = kind;
		test_file_name(spelled, number, kind);
		exact = std::strcmp(name, spelled) == 0;
		if (exact || strcasecmp(name, spelled) == 0)
			return number;
	}
	return 0;
}

// Sets here to whether the walk's directory is the working directory,
// however it was reached.  Returns 0, or the error of the failed look.
int in_working_directory(const Walk &walk, bool &here)
{
	struct stat cwd;
	struct stat dir;

	here = true;
	if (walk.dir == AT_FDCWD)
		return 0;
	if (stat(".", &cwd) < 0 || fstat(walk.dir, &dir) < 0)
		return errno;
	here = cwd.st_dev == dir.st_dev && cwd.st_ino == dir.st_ino;
	return 0;
}

// Sets replaced to what the run links name to, when name in the walk's
// directory is one it replaces, else to "".  Returns 0, or the error of the
// failed look.
int replaced_by_run(Walk &walk, const char *name, char (&replaced)[name_size])
{
	TestFile file = TestFile::input;
	bool exact = false;
	int number = numbered_file(name, walk.total_tests, file, exact);
	bool here = false;
	int error = number == 0 ? 0 : in_working_directory(walk, here);

	*replaced = '\0';
	if (error != 0 || !here)
		return error;
	walk.met_other_case = walk.met_other_case || !exact;
	if (exact || walk.other_case_is_same)
		test_file_name(replaced, walk.sources[number - 1], file);
	return 0;
}

// Makes next, a descriptor just opened, the walk's directory.
Walked move_to(Walk &walk, int next)
{
	struct statfs system;

	if (next < 0)
		return lookup_failed(walk, errno);
	if (walk.dir != AT_FDCWD)
		close(walk.dir);
	walk.dir = next;
	if (fstatfs(next, &system) < 0)
		return cannot_follow(walk, errno);
	walk.on_proc = system.f_type == PROC_SUPER_MAGIC;
	return Walked::on;
}

// Returns the next name cut off rest, passing over empty names and ".",
// which lead nowhere, or nullptr when none is left.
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

// Puts contents in place of the link at the start of the walk's path,
// before the rest of it.
Walked splice(Walk &walk, const char *contents, std::size_t length)
{
	std::size_t rest_length = std::strlen(walk.rest);

	if (length + (rest_length > 0 ? 1 + rest_length : 0) >= sizeof walk.path)
		return cannot_follow(walk, ENAMETOOLONG);
	// The rest moves first, as the contents may be written over it.
	if (rest_length > 0) {
		std::memmove(walk.path + length + 1, walk.rest, rest_length + 1);
		walk.path[length] = '/';
	} else {
		walk.path[length] = '\0';
	}
	std::memcpy(walk.path, contents, length);
	walk.rest = walk.path;
	return Walked::on;
}

// Goes on from a link by its contents: from the root if they are absolute.
Walked follow(Walk &walk, const char *contents, std::size_t length)
{
	if (++walk.links > max_links)
		return nowhere(walk, ELOOP);
	if (length == sizeof walk.contents)
		return cannot_follow(walk, ENAMETOOLONG); // perhaps cut short
	if (*contents == '/') {
		Walked moved = move_to(walk, open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
		if (moved != Walked::on)
			return moved;
	}
	return splice(walk, contents, length);
}

// Goes on through a link on /proc as the system does, to what it refers
// to, whose text may lead elsewhere or nowhere.
Walked follow_proc_link(Walk &walk, const char *name, bool last)
{
	if (++walk.links > max_links)
		return nowhere(walk, ELOOP);
	if (last)
		return Walked::at_name;
	return move_to(walk, openat(walk.dir, name, O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// Looks up name, the last of the path or not, and goes on from it as the
// system will after the run: by the link the run makes there, if it is a
// name the run replaces; else by its contents, if it is a link; else into
// it, if it is a directory.
Walked look_up(Walk &walk, const char *name, bool last)
{
	char replaced[name_size];
	int error = replaced_by_run(walk, name, replaced);

	if (error != 0)
		return cannot_follow(walk, error);
	if (*replaced != '\0') {
		if (*walk.through == '\0')
			std::snprintf(walk.through, sizeof walk.through, "%s", name);
		return follow(walk, replaced, std::strlen(replaced));
	}
	struct stat entry;
	if (walk.on_proc && fstatat(walk.dir, name, &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
	    S_ISLNK(entry.st_mode))
		return follow_proc_link(walk, name, last);
	ssize_t length = readlinkat(walk.dir, name, walk.contents, sizeof walk.contents);
	if (length >= 0)
		return follow(walk, walk.contents, static_cast<std::size_t>(length));
	if (errno != EINVAL)
		return lookup_failed(walk, errno);
	if (last)
		return Walked::at_name;
	return move_to(walk, openat(walk.dir, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Walks from name, one name at a time, ".." the physical parent, to where
// the path ends.  If it passed through a name the run replaces and ends at
// a name, sets end to what that name is.
Walked walk_from(Walk &walk, const char *name, struct stat &end)
{
	Walked walked = Walked::on;

	while (walked == Walked::on) {
		walked = look_up(walk, name, *walk.rest == '\0');
		if (walked != Walked::on)
			break;
		name = next_name(walk.rest);
		if (name == nullptr) {
			name = ""; // the directory the walk stands in
			walked = Walked::at_name;
		}
	}
	if (walked == Walked::at_name && *walk.through != '\0' &&
	    fstatat(walk.dir, name, &end, *name == '\0' ? AT_EMPTY_PATH : 0) < 0)
		walked = lookup_failed(walk, errno);
	return walked;
}

// Whether source now leads where the walk found it will after the run: to
// the same file, or nowhere, by the same error.
bool leads_as_before(const char *source, Walked walked, int error, const struct stat &end)
{
	struct stat now;

	if (stat(source, &now) < 0)
		return walked == Walked::nowhere && errno == error;
	return walked == Walked::at_name && now.st_dev == end.st_dev && now.st_ino == end.st_ino;
}

// Walks source, taking names in another case for the numbered ones or not,
// and writes the line that says why it is not safe.  Sets met_other_case
// to whether it met such a name.
bool walk_is_safe(const char *source, const int *sources, int total_tests, bool other_case_is_same,
		  bool &met_other_case)
{
	Walk walk; // its buffers are written before they are read
	struct stat end;

	walk.sources = sources;
	walk.total_tests = total_tests;
	walk.dir = AT_FDCWD;
	walk.on_proc = false;
	walk.links = 0;
	walk.other_case_is_same = other_case_is_same;
	walk.met_other_case = false;
	walk.error = 0;
	walk.path[0] = '\0';
	walk.rest = walk.path;
	walk.through[0] = '\0';
	Walked walked = walk_from(walk, source, end);
	if (walk.dir != AT_FDCWD)
		close(walk.dir);
	met_other_case = walk.met_other_case;

	// A source that needs every link the system follows would leave its
	// numbered link, which needs one more, unreadable.
	int error = walk.links == max_links ? ELOOP : 0;
	if (walked == Walked::cannot_follow)
		error = walk.error;
	if (error != 0) {
		complain(error, "cannot follow source %s", source);
		return false;
	}
	if (*walk.through == '\0' || leads_as_before(source, walked, walk.error, end))
		return true;
	complain(0, "source %s leads through %s, which the run replaces", source, walk.through);
	return false;
}

} // namespace

bool may_be_link(const char *name)
{
	char byte;

	// A name that is no link, or is not there, ends its walk where it starts.
	return readlinkat(AT_FDCWD, name, &byte, 1) >= 0 || (errno != EINVAL && errno != ENOENT);
}

bool source_file_is_safe(int source_number, TestFile file, const int *sources, int total_tests)
{
	char source[name_size];

	test_file_name(source, source_number, file);
	// Whether the directory ignores case cannot always be told, so a walk
	// that meets a name in another case must be safe either way.
	bool met_other_case = false;
	return walk_is_safe(source, sources, total_tests, true, met_other_case) &&
	       (!met_other_case || walk_is_safe(source, sources, total_tests, false, met_other_case));
}
