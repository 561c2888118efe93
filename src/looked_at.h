// SPDX-License-Identifier: MIT
// What the check has looked at, kept for its walks only: the directories
// they entered, and what each name they looked up in one is.  The links of
// a directory of tests lead through the same few directories, and often by
// the same links, so that each is looked at once for all of them.  Nothing
// of it is kept past the check: the run changes the directory.
#ifndef RENUMBER_TESTS_LOOKED_AT_H
#define RENUMBER_TESTS_LOOKED_AT_H

#include <cstddef>
#include <sys/stat.h>

// What a name looked up in a directory is.
enum class Named : unsigned char {
	link,         // a symbolic link, whose text is kept
	directory,    // a directory, entered: known_dirs[entered]
	no_link,      // no link: a directory or another file
	no_directory, // no link, nor a directory
	nowhere,      // not there, or after a name that is no directory
};

struct KnownName {
	int dir;         // the directory it was looked up in, known_dirs[dir]
	unsigned name;   // where the name is kept, in bytes
	unsigned length; // of the name
	Named named;
	unsigned text;        // of a link: where its text is kept, in bytes
	unsigned text_length; // and how long it is
	int entered;          // of a directory: known_dirs[entered]
	int error;            // of a name that leads nowhere: why
};

// A directory a walk entered, by its descriptor, until the check ends.
struct KnownDir {
	int fd;           // closed_dir once the table has let go of it
	long file_system; // statfs's f_type
	int from;         // the directory it was entered from by a name, whose ".." it is, or -1
	bool looked_at;   // whether status holds the directory's
	struct stat status;
};

constexpr int closed_dir = -1;

constexpr int max_known_dirs = 128;
constexpr int max_known_names = 4096;
static_assert(max_known_names < 65535, "a slot holds the index of a name");
constexpr int name_slots = 8192; // a power of two, at least twice the names
constexpr std::size_t known_bytes = 262144;

struct LookedAt {
	int dirs = 0;
	KnownDir known_dirs[max_known_dirs];
	int names = 0;
	KnownName known_names[max_known_names];
	unsigned short slots[name_slots]; // 1 + the index of the name that hashes there, or 0
	std::size_t used = 0;
	char bytes[known_bytes]; // the names and the texts of links
};

// The working directory, where every walk starts, and the root, as the
// table knows them: known_dirs[working_directory], AT_FDCWD, and the name
// "/" looked up there, which no name of a directory can be.
constexpr int working_directory = 0;
constexpr char root_name[] = "/";

// A table that knows the working directory only.
void start_looking(LookedAt &table);

// Closes every directory the table holds.
void stop_looking(LookedAt &table);

// Closes every directory but the working directory and known_dirs[keep],
// and forgets every name, as a system short of descriptors needs.  Returns
// whether it closed any.
bool forget_all_but(LookedAt &table, int keep);

// The name of length bytes, looked up in known_dirs[dir], as the table
// knows it: nullptr where it knows nothing of it.
const KnownName *known_name(const LookedAt &table, int dir, const char *name, std::size_t length);

// Keeps what the name is, or what more a later look found of it, with a
// link's text, where there is room.
void keep_name(LookedAt &table, int dir, const char *name, std::size_t length, const KnownName &what);

// Keeps the link name and its text, where there is room.
void keep_link(LookedAt &table, int dir, const char *name, std::size_t length, const char *text,
	       std::size_t text_length);

// What a name is, for keep_name.
constexpr KnownName name_that_is(Named named, int entered = -1, int error = 0)
{
	return {0, 0, 0, named, 0, 0, entered, error};
}

// Keeps the directory fd, on the file system of that type, entered from
// known_dirs[from] by a name, or -1.  Returns its index, or -1 where there
// is no room, when the caller keeps fd.
int keep_dir(LookedAt &table, int fd, long file_system, int from);

// The text of a link the table knows.
inline const char *text_of(const LookedAt &table, const KnownName &link)
{
	return table.bytes + link.text;
}

#endif
