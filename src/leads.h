// SPDX-License-Identifier: MIT
// Where a name leads, and whether two looks at it found the same file.
#ifndef RENUMBER_TESTS_LEADS_H
#define RENUMBER_TESTS_LEADS_H

#include <cstdint>
#include <sys/types.h>

// Where a name leads: to a file, or nowhere, by the error that ends its
// lookup; or unknown, by an error that tells nothing of where it leads.
struct Leads {
	int error;
	bool unknown;
	dev_t device;
	ino_t inode;
	mode_t type;
	bool born_known; // whether the look gave the birth time
	std::int64_t born_sec;
	std::uint32_t born_nsec;
	off_t size;
	bool mount_root; // the file is the root of a mounted file system
	// The file system's type, where the look was told it (statfs's
	// f_type), else 0.
	long file_system;
};

// Where a name whose lookup ends with error leads: nowhere.
constexpr Leads nowhere_by(int error)
{
	return {error, false, 0, 0, 0, false, 0, 0, 0, false, 0};
}

// Where a name leads that a look failed to find, with error.
constexpr Leads unknown_by(int error)
{
	return {error, true, 0, 0, 0, false, 0, 0, 0, false, 0};
}

// Where name, in the directory dir, leads, following it to the end (name ""
// for dir itself), by one statx; by fstatat, without a birth time, where
// statx itself is refused.  file_system is the type of dir's file system,
// where the caller knows it, else 0.  Only a missing name, one after a
// name that is no directory and one too long for any lead nowhere: any
// other error tells nothing, a loop neither, as a kernel under load may
// report one for a chain it resolves.
Leads leads_at(int dir, const char *name, long file_system = 0);

// The same look, told the type of the file system it found the file on:
// one more call.
Leads with_file_system(const Leads &leads, const char *name);

// What two looks say of the files they found.
enum class Sameness : unsigned char {
	different,
	same, // or nowhere both times, by the same error
	// One device, inode number and type, and no birth times to tell
	// them apart, where the file system may give two files those: the
	// same file if the size is the same.
	same_size,
	different_size,
	// One device, inode number and type, but a look not told the file
	// system, which decides.
	file_system_unknown,
};

// Compares two looks, neither unknown.  A file that is written to, whose attributes
// change, or that an overlay copies up, is the same file all the same.
Sameness same_file(const Leads &one, const Leads &other);

#endif
