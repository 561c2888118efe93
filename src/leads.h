// SPDX-License-Identifier: MIT
// Where a name leads, and whether two looks at it found the same file.
#ifndef RENUMBER_TESTS_LEADS_H
#define RENUMBER_TESTS_LEADS_H

#include <cstdint>
#include <sys/types.h>

// Where a name leads: to a file, or nowhere, by the error that ends its
// lookup.
struct Leads {
	int error;
	dev_t device;
	ino_t inode;
	mode_t type;
	bool born_known; // whether the file system keeps the birth time
	std::int64_t born_sec;
	std::uint32_t born_nsec;
	off_t size;
};

// Where a name whose lookup fails with error leads.
constexpr Leads nowhere_by(int error)
{
	return {error, 0, 0, 0, false, 0, 0, 0};
}

// Where name, in the directory dir, leads, by one statx that follows it to
// the end (name "" for dir itself).
Leads leads_at(int dir, const char *name);

// Whether two looks found the same file, or failed alike.  A file that is
// written to, or whose attributes change, is the same file all the same.
bool same_file(const Leads &one, const Leads &other);

#endif
