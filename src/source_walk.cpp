// SPDX-License-Identifier: MIT
#include "source_walk.h"

#include "report.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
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

// What a walk takes as given: the run; whether a name that differs from a
// numbered one only in case is taken for it, as where the directory ignores
// case, or for a name of its own; how many of the numbered names, in the
// run's order, the run replaces before it stops, taken so; and whether the
// system follows the links it may guard (see guarded_link).
struct Facts {
	Run run;
	bool other_case_is_same;
	int replaced_names;
	bool guarded_links_followed;
};

// Where a walk stands.  The facts come along, as every step asks whether a
// name is one the run replaces.
struct Walk {
	Facts facts;
	int dir;                // where the next name is looked up: AT_FDCWD, or a descriptor of the walk's
	bool on_proc;           // whether dir is on /proc, whose links lead where the system takes them
	bool dir_looked_at;     // whether dir_status holds dir's
	struct stat dir_status; // of dir, once looked at
	bool directory_wanted;  // the name looked up was followed by '/', so must be a directory
	int links;              // followed so far, the links the run makes among them
	bool met_other_case;    // a name that differs from a numbered one only in case
	bool met_guarded_link;  // a link that the system may refuse to follow
	int error;              // why the walk ended nowhere or cannot follow
	char *rest;             // the names after the one looked up, in path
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

// Fills the walk's dir_status, once in each directory.  Returns 0, or the
// error of the failed look.
int look_at_directory(Walk &walk)
{
	if (!walk.dir_looked_at && fstatat(walk.dir, "", &walk.dir_status, AT_EMPTY_PATH) < 0)
		return errno;
	walk.dir_looked_at = true;
	return 0;
}

// Sets here to whether the walk's directory is the working directory,
// however it was reached.  Returns 0, or the error of the failed look.
int in_working_directory(Walk &walk, bool &here)
{
	struct stat cwd;

	here = true;
	if (walk.dir == AT_FDCWD)
		return 0;
	if (fstatat(AT_FDCWD, ".", &cwd, 0) < 0)
		return errno;
	int error = look_at_directory(walk);
	here = error == 0 && cwd.st_dev == walk.dir_status.st_dev && cwd.st_ino == walk.dir_status.st_ino;
	return error;
}

// Sets replaced to what the run links name to, when name in the walk's
// directory is one it replaces, else to "".  Returns 0, or the error of the
// failed look.
int replaced_by_run(Walk &walk, const char *name, char (&replaced)[name_size])
{
	TestFileName named = read_test_file_name(name);
	bool numbered = named.number >= 1 && named.number <= walk.facts.run.total_tests &&
			numbered_name_order(named.number, named.file) < walk.facts.replaced_names;
	bool here = false;
	int error = numbered ? in_working_directory(walk, here) : 0;

	*replaced = '\0';
	if (error != 0 || !here)
		return error;
	walk.met_other_case = walk.met_other_case || !named.exact;
	if (named.exact || walk.facts.other_case_is_same)
		test_file_name(replaced, source_of_test(walk.facts.run, named.number), named.file);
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
	walk.dir_looked_at = false;
	if (fstatfs(next, &system) < 0)
		return cannot_follow(walk, errno);
	walk.on_proc = system.f_type == PROC_SUPER_MAGIC;
	return Walked::on;
}

// Returns the next name cut off rest, passing over empty names and ".",
// which lead nowhere, or nullptr when none is left; sets directory_wanted
// to whether a '/' followed it, which asks for a directory.
char *next_name(char *&rest, bool &directory_wanted)
{
	while (*rest != '\0') {
		char *name = rest;
		rest += std::strcspn(rest, "/");
		directory_wanted = *rest == '/';
		for (; *rest == '/'; ++rest)
			*rest = '\0';
		if (*name != '\0' && std::strcmp(name, ".") != 0)
			return name;
	}
	return nullptr;
}

// Puts contents in place of the link at the start of the walk's path,
// before the rest of it, and the '/' that followed the link, if one did,
// asking for a directory still.
Walked splice(Walk &walk, const char *contents, std::size_t length)
{
	std::size_t rest_length = std::strlen(walk.rest);
	bool slash = walk.directory_wanted; // as a '/' comes before any rest

	if (length + (slash ? 1 + rest_length : 0) >= sizeof walk.path)
		return cannot_follow(walk, ENAMETOOLONG);
	// The rest moves first, as the contents may be written over it.
	if (slash) {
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
	// An empty link, which FUSE may give, leads to the directory that holds it.
	if (length > 0 && *contents == '/') {
		Walked moved = move_to(walk, open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
		if (moved != Walked::on)
			return moved;
	}
	return splice(walk, contents, length);
}

// Goes on through a link of a process on /proc as the system does, to what
// it refers to, whose text may lead elsewhere or nowhere.
Walked follow_proc_link(Walk &walk, const char *name, bool last)
{
	if (++walk.links > max_links)
		return nowhere(walk, ELOOP);
	if (last)
		return Walked::at_name;
	return move_to(walk, openat(walk.dir, name, O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// Where the system guards links (fs.protected_symlinks, Debian's default),
// it does not follow one in a sticky directory that everyone may write,
// owned by neither the one who follows it nor the directory's owner.  Only
// after a name the run replaces can that end the walk elsewhere than now,
// so only there is the link looked at.
Walked guarded_link(Walk &walk, const char *name)
{
	constexpr mode_t sticky_for_everyone = S_ISVTX | S_IWOTH;
	struct stat link;

	if (*walk.through == '\0')
		return Walked::on;
	int error = look_at_directory(walk);
	if (error != 0)
		return cannot_follow(walk, error);
	if ((walk.dir_status.st_mode & sticky_for_everyone) != sticky_for_everyone)
		return Walked::on;
	if (fstatat(walk.dir, name, &link, AT_SYMLINK_NOFOLLOW) < 0)
		return cannot_follow(walk, errno);
	if (link.st_uid == geteuid() || link.st_uid == walk.dir_status.st_uid)
		return Walked::on;
	walk.met_guarded_link = true;
	return walk.facts.guarded_links_followed ? Walked::on : nowhere(walk, EACCES);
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
	// The links of /proc's root (self, thread-self, net, mounts) are plain
	// ones, followed by their text; those of a process (cwd, root, exe,
	// fd/N) lead where the system takes them.
	constexpr ino_t proc_root_inode = 1;
	struct stat entry;
	if (walk.on_proc && fstatat(walk.dir, name, &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
	    S_ISLNK(entry.st_mode)) {
		error = look_at_directory(walk);
		if (error != 0)
			return cannot_follow(walk, error);
		if (walk.dir_status.st_ino != proc_root_inode)
			return follow_proc_link(walk, name, last);
	}
	ssize_t length = readlinkat(walk.dir, name, walk.contents, sizeof walk.contents);
	if (length >= 0) {
		Walked guarded = guarded_link(walk, name);
		return guarded != Walked::on ? guarded
					     : follow(walk, walk.contents, static_cast<std::size_t>(length));
	}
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
		walked = look_up(walk, name, *walk.rest == '\0' && !walk.directory_wanted);
		if (walked != Walked::on)
			break;
		name = next_name(walk.rest, walk.directory_wanted);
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

// Whether the walk's end after the run is where before says the name
// leads now: the same file, or nowhere, by the same error.
bool ends_as_before(Walked walked, int error, const struct stat &end, const Leads &before)
{
	if (before.error != 0)
		return walked == Walked::nowhere && error == before.error;
	return walked == Walked::at_name && end.st_dev == before.device && end.st_ino == before.inode &&
	       (end.st_mode & S_IFMT) == before.type && end.st_size == before.size &&
	       end.st_ctim.tv_sec == before.changed.tv_sec && end.st_ctim.tv_nsec == before.changed.tv_nsec;
}

// What a walk found: whether the name is safe, and whether it met a name
// in another case or a link the system may guard, which makes it worth
// walking the other way too.
struct Verdict {
	bool safe;
	bool met_other_case;
	bool met_guarded_link;
};

// Walks name as the facts say, and writes the line that says why it is not
// safe.
Verdict walk_is_safe(const char *name, bool taken, const Facts &facts, const Leads &before)
{
	Walk walk; // its buffers are written before they are read
	struct stat end;

	walk.facts = facts;
	walk.dir = AT_FDCWD;
	walk.on_proc = false;
	walk.dir_looked_at = false;
	walk.directory_wanted = false;
	walk.links = 0;
	walk.met_other_case = false;
	walk.met_guarded_link = false;
	walk.error = 0;
	walk.path[0] = '\0';
	walk.rest = walk.path;
	walk.through[0] = '\0';
	Walked walked = walk_from(walk, name, end);
	if (walk.dir != AT_FDCWD)
		close(walk.dir);

	// A source that leads to a file by every link the system follows would
	// leave its numbered link, which needs one more, unreadable; one that
	// leads nowhere leaves it leading nowhere all the same.
	int error = taken && walked == Walked::at_name && walk.links == max_links ? ELOOP : 0;
	if (walked == Walked::cannot_follow)
		error = walk.error;
	bool safe = error == 0 && (*walk.through == '\0' || ends_as_before(walked, walk.error, end, before));
	if (error != 0 && taken)
		complain(error, "cannot follow source %s", name);
	else if (error != 0)
		complain(error, "cannot follow test file %s, which the run does not take", name);
	else if (!safe && taken)
		complain(0, "source %s leads through %s, which the run replaces", name, walk.through);
	else if (!safe)
		complain(
			0,
			"test file %s, which the run does not take, leads through %s, which the run replaces",
			name, walk.through);
	return {safe, walk.met_other_case, walk.met_guarded_link};
}

// Walks name as the facts say, which follow the links that the system may
// guard, and, where it met one, again as the system that guards them: the
// directory may be used on a machine set either way.
Verdict walk_either_guard(const char *name, bool taken, Facts facts, const Leads &before)
{
	Verdict followed = walk_is_safe(name, taken, facts, before);
	if (!followed.safe || !followed.met_guarded_link)
		return followed;
	facts.guarded_links_followed = false;
	Verdict refused = walk_is_safe(name, taken, facts, before);
	// The names in another case are those of the longer walk.
	refused.met_other_case = followed.met_other_case;
	return refused;
}

} // namespace

Leads leads_now(const char *name)
{
	struct stat now;

	if (fstatat(AT_FDCWD, name, &now, 0) < 0)
		return {errno, 0, 0, 0, 0, {0, 0}};
	return {0, now.st_dev, now.st_ino, now.st_mode & S_IFMT, now.st_size, now.st_ctim};
}

bool leads_alike(const Leads &one, const Leads &other)
{
	// A directory's size follows its entries, which the run changes in the
	// working directory.
	return one.error == other.error && one.device == other.device && one.inode == other.inode &&
	       one.type == other.type && (one.type == S_IFDIR || one.size == other.size);
}

bool may_be_link(const char *name)
{
	char byte;

	// A name that is no link, or is not there, ends its walk where it starts.
	return readlinkat(AT_FDCWD, name, &byte, 1) >= 0 || (errno != EINVAL && errno != ENOENT);
}

bool link_is_safe(const char *name, bool taken, const Run &run, const RunEnd &end, const Leads &before)
{
	// Whether the directory ignores case cannot always be told, so a walk
	// that meets a name in another case, or in a run whose end depends on
	// it, must be safe either way.
	Verdict verdict =
		walk_either_guard(name, taken, {run, true, end.replaced_if_case_ignored, true}, before);
	return verdict.safe &&
	       ((!verdict.met_other_case && end.replaced_if_case_ignored == end.replaced_if_case_counts) ||
		walk_either_guard(name, taken, {run, false, end.replaced_if_case_counts, true}, before).safe);
}
