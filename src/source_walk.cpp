// SPDX-License-Identifier: MIT
#include "source_walk.h"

#include "file_names.h"
#include "looked_at.h"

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

// A way a machine may take the directory's names: whether a name that
// differs from a numbered one only in case is that name, and whether the
// system follows the links it may guard (see guarded_link).
struct Way {
	bool case_ignored;
	bool guarded_followed;
};

// The first way is walked always; each other only once a walk has met what
// it would take otherwise, as until then it would walk alike.
constexpr Way ways[] = {{true, true}, {true, false}, {false, true}, {false, false}};

// How a step of a walk, and so the walk, ends.
enum class Walked : unsigned char {
	on,            // there is a next name to look up
	at_name,       // at the last name, which is no link (or one on /proc)
	nowhere,       // where the system's own lookup fails too, with error
	cannot_follow, // at an error that the system's own lookup need not meet
};

struct Step {
	Walked walked;
	int error; // why it ended nowhere or cannot follow
};

constexpr Step go_on = {Walked::on, 0};
constexpr Step at_name = {Walked::at_name, 0};

Step nowhere(int error)
{
	return {Walked::nowhere, error};
}

Step cannot_follow(int error)
{
	return {Walked::cannot_follow, error};
}

// The room a walk spells its path in: filled as it goes, so not cleared
// first, and used again by the next walk.
struct Room {
	char path[PATH_MAX];
	char contents[PATH_MAX]; // of the link being followed
};

// Where a walk stands.  It starts in the working directory, at the name it
// is given, with nothing followed yet.
struct Walk {
	const Run &run;
	Way way;
	int replaced_names; // of the numbered names, in the run's order, taken this way
	bool end_wanted;    // whether to look at the end where no name the run replaces led there
	Room &room;
	char *rest;                  // the names after the one looked up, in room.path
	LookedAt *table;             // what the check has looked at, if the walk is the check's
	int entry;                   // dir in the table, or -1 where the table does not hold it
	int dir = AT_FDCWD;          // where the next name is looked up: AT_FDCWD, or a descriptor
	bool owns_dir = false;       // whether the walk closes dir, or the table
	long file_system = 0;        // the type of dir's file system, once told
	bool on_proc = false;        // whether dir is on /proc, whose links lead where the system takes them
	bool dir_looked_at = false;  // whether dir_status holds dir's
	struct stat dir_status = {}; // of dir, once looked at
	bool directory_wanted = false; // the name looked up was followed by '/', so must be a directory
	int links = 0;                 // followed so far, the links the run makes among them
	bool met_other_case = false;   // a name that differs from a numbered one only in case
	bool met_guarded_link = false; // a link that the system may refuse to follow
	char through[message_name_size] = ""; // the first name looked up that the run replaces
};

// A walk of the way, from the start, in room, whose path is emptied, and
// with the table, if the walk is the check's.
Walk walk_in(Room &room, LookedAt *table, const Run &run, Way way, int replaced_names, bool end_wanted)
{
	room.path[0] = '\0';
	return {run,  way,       replaced_names, end_wanted,
		room, room.path, table,          table != nullptr ? working_directory : -1};
}

// A lookup that fails where the system's own would end the path too, at a
// missing name, one that is no directory or one too long for any, ends the
// walk nowhere.
Step lookup_failed(int error)
{
	return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG ? nowhere(error)
									    : cannot_follow(error);
}

// Looks at the walk's directory, once in each.  Returns 0, or the error of
// the failed look.
int look_at_directory(Walk &walk)
{
	KnownDir *known = walk.entry >= 0 ? &walk.table->known_dirs[walk.entry] : nullptr;
	if (!walk.dir_looked_at && known != nullptr && known->looked_at)
		walk.dir_status = known->status;
	else if (!walk.dir_looked_at && fstatat(walk.dir, "", &walk.dir_status, AT_EMPTY_PATH) < 0)
		return errno;
	walk.dir_looked_at = true;
	if (known != nullptr && !known->looked_at)
		*known = {known->fd, known->file_system, known->from, true, walk.dir_status};
	return 0;
}

// An answer, or the error of the look that could not give it.
struct Answer {
	int error;
	bool yes;
};

// Whether the walk's directory is the working directory, however it was
// reached.
Answer in_working_directory(Walk &walk)
{
	struct stat cwd;

	if (walk.dir == AT_FDCWD)
		return {0, true};
	const KnownDir *known = walk.table != nullptr ? &walk.table->known_dirs[working_directory] : nullptr;
	if (known != nullptr && known->looked_at)
		cwd = known->status;
	else if (fstatat(AT_FDCWD, ".", &cwd, 0) < 0)
		return {errno, false};
	if (known != nullptr)
		walk.table->known_dirs[working_directory] = {AT_FDCWD, known->file_system, -1, true, cwd};
	int error = look_at_directory(walk);
	return {error,
		error == 0 && cwd.st_dev == walk.dir_status.st_dev && cwd.st_ino == walk.dir_status.st_ino};
}

// The test and file whose numbered name, name in the walk's directory is,
// where the run replaces it; test 0 where it does not.
struct Replaced {
	int error;
	int test;
	TestFile file;
};

Replaced replaced_by_run(Walk &walk, const char *name)
{
	TestFileName named = read_test_file_name(name);
	if (named.number < 1 || named.number > walk.run.total_tests ||
	    numbered_name_order(named.number, named.file) >= walk.replaced_names)
		return {0, 0, named.file};
	Answer here = in_working_directory(walk);
	if (here.error != 0 || !here.yes)
		return {here.error, 0, named.file};
	walk.met_other_case = walk.met_other_case || !named.exact;
	return {0, spells_test_file(named, walk.way.case_ignored) ? named.number : 0, named.file};
}

// Whether the walk keeps what it looks up in its directory in the table:
// not on /proc, whose links differ from one process to the next.
bool tabled(const Walk &walk)
{
	return walk.entry >= 0 && !walk.on_proc;
}

// Makes the directory fd, of the file system of that type, the walk's,
// which the walk closes or the table, as owned says, and notes whether it
// is on /proc, whose links are not all plain ones (see look_up).
void stand_in(Walk &walk, int fd, bool owned, int entry, long file_system)
{
	if (walk.owns_dir)
		close(walk.dir);
	walk.dir = fd;
	walk.owns_dir = owned;
	walk.entry = entry;
	walk.file_system = file_system;
	walk.on_proc = file_system == PROC_SUPER_MAGIC;
	walk.dir_looked_at = false;
}

// Makes the directory that the table knows as known_dirs[entry] the walk's.
Step move_to_known(Walk &walk, int entry)
{
	const KnownDir &known = walk.table->known_dirs[entry];
	stand_in(walk, known.fd, false, entry, known.file_system);
	return go_on;
}

// Makes next, a descriptor just opened by name, the walk's directory.  The
// table keeps it where the name is kept, in known_dirs[looked_in], as the
// directory that name leads to there, and as the directory whose ".." is
// known_dirs[from], or -1.
Step move_to(Walk &walk, int next, int looked_in, const char *name, int from)
{
	struct statfs system;

	if (next < 0)
		return lookup_failed(errno);
	if (fstatfs(next, &system) < 0) {
		int error = errno;
		close(next);
		return cannot_follow(error);
	}
	int entry = looked_in >= 0 ? keep_dir(*walk.table, next, system.f_type, from) : -1;
	if (entry >= 0)
		keep_name(*walk.table, looked_in, name, std::strlen(name),
			  name_that_is(Named::directory, entry));
	stand_in(walk, next, entry < 0, entry, system.f_type);
	return go_on;
}

// Opens the directory name, in the directory the walk stands in, not
// following it where it is a link, unless on /proc: its links lead where
// the system takes them.  Where descriptors run out, the table lets go of
// its own, and the walk tries once more.
int open_dir(Walk &walk, const char *name, bool following)
{
	int flags = O_PATH | O_DIRECTORY | O_CLOEXEC | (following ? 0 : O_NOFOLLOW);
	int fd = openat(walk.dir, name, flags);
	if (fd < 0 && (errno == EMFILE || errno == ENFILE) && walk.table != nullptr &&
	    forget_all_but(*walk.table, walk.entry))
		fd = openat(walk.dir, name, flags);
	return fd;
}

// Cuts the next name off the walk's rest, passing over empty names and ".",
// which lead nowhere, and notes whether a '/' followed it, which asks for a
// directory.  Returns nullptr when none is left.
const char *next_name(Walk &walk)
{
	while (*walk.rest != '\0') {
		char *name = walk.rest;
		walk.rest += std::strcspn(walk.rest, "/");
		walk.directory_wanted = *walk.rest == '/';
		for (; *walk.rest == '/'; ++walk.rest)
			*walk.rest = '\0';
		if (*name != '\0' && std::strcmp(name, ".") != 0)
			return name;
	}
	return nullptr;
}

// Puts contents in place of the link at the start of the walk's path,
// before the rest of it, and the '/' that followed the link, if one did,
// asking for a directory still.
Step splice(Walk &walk, const char *contents, std::size_t length)
{
	std::size_t rest_length = std::strlen(walk.rest);
	bool slash = walk.directory_wanted; // as a '/' comes before any rest

	if (length + (slash ? 1 + rest_length : 0) >= sizeof walk.room.path)
		return cannot_follow(ENAMETOOLONG);
	// The rest moves first, as the contents may be written over it.
	if (slash) {
		std::memmove(walk.room.path + length + 1, walk.rest, rest_length + 1);
		walk.room.path[length] = '/';
	} else {
		walk.room.path[length] = '\0';
	}
	std::memcpy(walk.room.path, contents, length);
	walk.rest = walk.room.path;
	return go_on;
}

// Goes on from a link by its contents: from the root if they are absolute.
Step follow(Walk &walk, const char *contents, std::size_t length)
{
	if (++walk.links > max_links)
		return nowhere(ELOOP);
	if (length == sizeof walk.room.contents)
		return cannot_follow(ENAMETOOLONG); // perhaps cut short
	// An empty link, which FUSE may give, leads to the directory that holds it.
	bool absolute = length > 0 && *contents == '/';
	Step spliced = splice(walk, contents, length);
	if (spliced.walked != Walked::on || !absolute)
		return spliced;
	const KnownName *root =
		walk.table != nullptr ? known_name(*walk.table, working_directory, root_name, 1) : nullptr;
	if (root != nullptr)
		return move_to_known(walk, root->entered);
	return move_to(walk, open_dir(walk, root_name, false), walk.table != nullptr ? working_directory : -1,
		       root_name, -1);
}

// Goes on through a link of a process on /proc as the system does, to what
// it refers to, whose text may lead elsewhere or nowhere.
Step follow_proc_link(Walk &walk, const char *name, bool last)
{
	if (++walk.links > max_links)
		return nowhere(ELOOP);
	if (last)
		return at_name;
	return move_to(walk, open_dir(walk, name, true), -1, name, -1);
}

// Where the system guards links (fs.protected_symlinks, Debian's default),
// it does not follow one in a sticky directory that everyone may write,
// owned by neither the one who follows it nor the directory's owner.  Only
// after a name the run replaces can that end the walk elsewhere than now,
// so only there is the link looked at.
Step guarded_link(Walk &walk, const char *name)
{
	constexpr mode_t sticky_for_everyone = S_ISVTX | S_IWOTH;
	struct stat link;

	if (*walk.through == '\0')
		return go_on;
	int error = look_at_directory(walk);
	if (error != 0)
		return cannot_follow(error);
	if ((walk.dir_status.st_mode & sticky_for_everyone) != sticky_for_everyone)
		return go_on;
	if (fstatat(walk.dir, name, &link, AT_SYMLINK_NOFOLLOW) < 0)
		return cannot_follow(errno);
	if (link.st_uid == geteuid() || link.st_uid == walk.dir_status.st_uid)
		return go_on;
	walk.met_guarded_link = true;
	return walk.way.guarded_followed ? go_on : nowhere(EACCES);
}

// Goes on from the link name by its text, unless the system refuses to
// follow it.
Step follow_link(Walk &walk, const char *name, const char *text, std::size_t length)
{
	Step guarded = guarded_link(walk, name);
	return guarded.walked != Walked::on ? guarded : follow(walk, text, length);
}

// Ends a lookup of name that failed with error, kept in the table where it
// says the name leads nowhere.
Step looked_nowhere(Walk &walk, const char *name, std::size_t length, int error)
{
	Step failed = lookup_failed(error);
	if (failed.walked == Walked::nowhere && tabled(walk))
		keep_name(*walk.table, walk.entry, name, length, name_that_is(Named::nowhere, -1, error));
	return failed;
}

// Goes on into the directory name, just opened as fd, or not: where it is
// no directory, the name is there all the same.
Step entered(Walk &walk, int fd, const char *name, std::size_t length)
{
	if (fd < 0 && errno == ENOTDIR)
		return nowhere(ENOTDIR);
	if (fd < 0)
		return looked_nowhere(walk, name, length, errno);
	int looked_in = tabled(walk) ? walk.entry : -1;
	return move_to(walk, fd, looked_in, name, looked_in);
}

// Goes on into name, no link, where it is a directory.
Step enter(Walk &walk, const char *name, std::size_t length)
{
	int fd = open_dir(walk, name, false);
	if (fd < 0 && errno == ENOTDIR && tabled(walk))
		keep_name(*walk.table, walk.entry, name, length, name_that_is(Named::no_directory));
	return entered(walk, fd, name, length);
}

// Goes up, by "..", which is never a link.  The table knows the parent of a
// directory entered by a name; the system is asked all the same the first
// time, as going up needs leave to search the directory.
Step move_up(Walk &walk)
{
	const KnownName *known = tabled(walk) ? known_name(*walk.table, walk.entry, "..", 2) : nullptr;
	if (known != nullptr)
		return move_to_known(walk, known->entered);
	int parent = tabled(walk) ? walk.table->known_dirs[walk.entry].from : -1;
	int fd = open_dir(walk, "..", false);
	// Where descriptors ran out, the table may have let go of the parent.
	if (fd < 0 || parent < 0 || walk.table->known_dirs[parent].fd == closed_dir)
		return move_to(walk, fd, tabled(walk) ? walk.entry : -1, "..", -1);
	close(fd);
	keep_name(*walk.table, walk.entry, "..", 2, name_that_is(Named::directory, parent));
	return move_to_known(walk, parent);
}

// Goes on from name, which the table knows, as what it is.
Step go_on_as_known(Walk &walk, const KnownName &known, const char *name, bool last)
{
	switch (known.named) {
	case Named::link:
		return follow_link(walk, name, text_of(*walk.table, known), known.text_length);
	case Named::directory:
		return last ? at_name : move_to_known(walk, known.entered);
	case Named::nowhere:
		return nowhere(known.error);
	case Named::no_directory:
		return last ? at_name : nowhere(ENOTDIR);
	case Named::no_link:
		break;
	}
	return last ? at_name : enter(walk, name, known.length);
}

// Goes on from name, which the table does not know, as a look finds it,
// and keeps what it is in the table.
Step go_on_as_found(Walk &walk, const char *name, std::size_t length, bool last)
{
	// A name that goes on is most often a directory, which one call opens
	// and shows to be no link.
	if (!last) {
		int fd = open_dir(walk, name, false);
		if (fd >= 0 || errno != ENOTDIR)
			return entered(walk, fd, name, length);
	}
	ssize_t text_length = readlinkat(walk.dir, name, walk.room.contents, sizeof walk.room.contents);
	if (text_length >= 0) {
		if (tabled(walk))
			keep_link(*walk.table, walk.entry, name, length, walk.room.contents,
				  static_cast<std::size_t>(text_length));
		return follow_link(walk, name, walk.room.contents, static_cast<std::size_t>(text_length));
	}
	if (errno != EINVAL)
		return looked_nowhere(walk, name, length, errno);
	if (tabled(walk))
		keep_name(*walk.table, walk.entry, name, length,
			  name_that_is(last ? Named::no_link : Named::no_directory));
	return last ? at_name : nowhere(ENOTDIR);
}

// Looks up name, the last of the path or not, and goes on from it as the
// system will after the run: by the link the run makes there, if it is a
// name the run replaces; else by its contents, if it is a link; else into
// it, if it is a directory.
Step look_up(Walk &walk, const char *name, bool last)
{
	Replaced replaced = replaced_by_run(walk, name);
	if (replaced.error != 0)
		return cannot_follow(replaced.error);
	if (replaced.test != 0) {
		char source[name_size];
		test_file_name(source, source_of_test(walk.run, replaced.test), replaced.file);
		if (*walk.through == '\0')
			std::snprintf(walk.through, sizeof walk.through, "%s", name);
		return follow(walk, source, std::strlen(source));
	}
	// The links of /proc's root (self, thread-self, net, mounts) are plain
	// ones, followed by their text; those of a process (cwd, root, exe,
	// fd/N) lead where the system takes them.
	constexpr ino_t proc_root_inode = 1;
	struct stat entry;
	if (walk.on_proc && fstatat(walk.dir, name, &entry, AT_SYMLINK_NOFOLLOW) < 0)
		return lookup_failed(errno);
	if (walk.on_proc && S_ISLNK(entry.st_mode)) {
		int error = look_at_directory(walk);
		if (error != 0)
			return cannot_follow(error);
		if (walk.dir_status.st_ino != proc_root_inode)
			return follow_proc_link(walk, name, last);
	}
	if (std::strcmp(name, "..") == 0)
		return last ? at_name : move_up(walk);
	std::size_t length = std::strlen(name);
	const KnownName *known = tabled(walk) ? known_name(*walk.table, walk.entry, name, length) : nullptr;
	return known != nullptr ? go_on_as_known(walk, *known, name, last)
				: go_on_as_found(walk, name, length, last);
}

// How a walk ended; where it leads there, where it passed through a name
// the run replaces or the end was wanted; and the last name it looked up,
// in the directory it stands in.
struct End {
	Step step;
	Leads leads;
	const char *name;
};

// Walks from name, one name at a time, ".." the physical parent, to where
// the path ends.
End walk_from(Walk &walk, const char *name)
{
	Step step = look_up(walk, name, true); // the link's name is all of its path
	while (step.walked == Walked::on) {
		name = next_name(walk);
		if (name == nullptr) {
			name = ""; // the directory the walk stands in
			step = at_name;
			break;
		}
		step = look_up(walk, name, *walk.rest == '\0' && !walk.directory_wanted);
	}
	if (step.walked == Walked::nowhere)
		return {step, nowhere_by(step.error), name};
	if (step.walked != Walked::at_name || (*walk.through == '\0' && !walk.end_wanted))
		return {step, {}, name};
	// What a link of /proc's leads to lies on a file system of its own.
	Leads end = leads_at(walk.dir, name, walk.on_proc ? 0 : walk.file_system);
	return {end.error == 0 ? step : lookup_failed(end.error), end, name};
}

// Ends the walk, closing the directory it stands in, if it is its own.
void end_walk(const Walk &walk)
{
	if (walk.owns_dir)
		close(walk.dir);
}

// The type of the file system of the names the walk stands among, or 0 if
// it cannot be told: on /proc, a link of a process leads to a file system
// of its own.
long file_system_of(const Walk &walk)
{
	struct statfs system;

	if (walk.on_proc)
		return 0;
	if (walk.dir != AT_FDCWD)
		return walk.file_system;
	return statfs(".", &system) == 0 ? system.f_type : 0;
}

// Whether a walk as the run leaves the directory, at end, found the file
// that before says the link leads to now.  Where the file system may give
// two files one inode number, and the looks cannot tell them apart, only
// an end at the same entry of the same directory as the walk of the
// directory as it stands is the same file.
bool ends_as_before(Walk &walk, const End &end, const char *name, const Leads &before)
{
	Leads found = end.leads;
	Sameness sameness = same_file(found, before);
	if (sameness == Sameness::file_system_unknown && !found.mount_root) {
		found.file_system = file_system_of(walk);
		sameness = same_file(found, before);
	}
	if (sameness == Sameness::same || sameness == Sameness::different)
		return sameness == Sameness::same;

	Room room;
	Walk stands = walk_in(room, nullptr, walk.run, walk.way, 0, true);
	End stood = walk_from(stands, name);
	bool same_entry =
		stood.step.walked == Walked::at_name && look_at_directory(walk) == 0 &&
		look_at_directory(stands) == 0 && walk.dir_status.st_dev == stands.dir_status.st_dev &&
		walk.dir_status.st_ino == stands.dir_status.st_ino && std::strcmp(end.name, stood.name) == 0;
	end_walk(stands);
	return same_entry;
}

// Walks name one way, and says why it is not safe, if it is not.
Failure walk_one_way(const char *name, bool taken, Walk &walk, const Leads &before)
{
	End end = walk_from(walk, name);
	bool as_before = *walk.through == '\0' || end.step.walked == Walked::cannot_follow ||
			 ends_as_before(walk, end, name, before);
	end_walk(walk);

	int error = end.step.walked == Walked::cannot_follow ? end.step.error : 0;
	// A source that leads to a file by every link the system follows would
	// leave its numbered link, which needs one more, unreadable; one that
	// leads nowhere leaves it leading nowhere all the same.
	if (taken && end.step.walked == Walked::at_name && walk.links == max_links)
		error = ELOOP;
	if (error != 0)
		return failure_of(taken ? Message::cannot_follow_source : Message::cannot_follow_untaken,
				  error, name);
	// Where the look before the run told nothing, the walk cannot be
	// held against it.
	if (!as_before && before.unknown)
		return failure_of(taken ? Message::cannot_follow_source : Message::cannot_follow_untaken,
				  before.error, name);
	if (!as_before)
		return failure_of(taken ? Message::source_leads_through : Message::untaken_leads_through, 0,
				  name, walk.through);
	return {};
}

} // namespace

bool may_be_link(const char *name)
{
	char byte;

	// A name that is no link, or is not there, ends its walk where it starts.
	return readlinkat(AT_FDCWD, name, &byte, 1) >= 0 || (errno != EINVAL && errno != ENOENT);
}

Failure walk_link(const char *name, bool taken, const Run &run, const RunEnd &end, const Leads &before,
		  LookedAt &table)
{
	// Whether the directory ignores case cannot always be told, nor whether
	// a machine that uses it guards links, so the link must be safe either
	// way, where that makes a difference.
	bool case_matters = end.replaced_if_case_ignored != end.replaced_if_case_counts;
	bool guard_matters = false;
	Room room;
	for (const Way &way : ways) {
		if ((!way.case_ignored && !case_matters) || (!way.guarded_followed && !guard_matters))
			continue;
		Walk walk = walk_in(
			room, &table, run, way,
			way.case_ignored ? end.replaced_if_case_ignored : end.replaced_if_case_counts, false);
		Failure failure = walk_one_way(name, taken, walk, before);
		if (failure.message != Message::none)
			return failure;
		case_matters = case_matters || walk.met_other_case;
		guard_matters = guard_matters || walk.met_guarded_link;
	}
	return {};
}

Leads leads_as_it_stands(const char *name, const Run &run)
{
	Room room;
	Walk walk = walk_in(room, nullptr, run, ways[0], 0, true);
	End end = walk_from(walk, name);
	end_walk(walk);
	// A walk that could not reach the end tells nothing of it.
	if (end.step.walked == Walked::cannot_follow)
		return unknown_by(end.step.error);
	return end.leads;
}
