// SPDX-License-Identifier: MIT
#include "leads.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

Leads leads_at(int dir, const char *name)
{
	struct statx now;

	if (statx(dir, name, *name == '\0' ? AT_EMPTY_PATH : 0,
		  STATX_TYPE | STATX_INO | STATX_SIZE | STATX_BTIME, &now) < 0)
		return nowhere_by(errno);
	return {.error = 0,
		.device = makedev(now.stx_dev_major, now.stx_dev_minor),
		.inode = now.stx_ino,
		.type = static_cast<mode_t>(now.stx_mode & S_IFMT),
		.born_known = (now.stx_mask & STATX_BTIME) != 0,
		.born_sec = now.stx_btime.tv_sec, // read only where known
		.born_nsec = now.stx_btime.tv_nsec,
		.size = static_cast<off_t>(now.stx_size)};
}

bool same_file(const Leads &one, const Leads &other)
{
	if (one.error != 0 || other.error != 0)
		return one.error == other.error;
	if (one.device != other.device || one.inode != other.inode || one.type != other.type)
		return false;
	// Some file systems give two files one inode number (FUSE, an overlay
	// without xino).  A birth time tells them apart, as writing to a file
	// leaves it as it is; where none is kept, the size must do, as it
	// does on those, though a file that grows then looks like another.  A
	// directory's size follows its entries, which the run changes.
	if (one.born_known && other.born_known)
		return one.born_sec == other.born_sec && one.born_nsec == other.born_nsec;
	return one.type == S_IFDIR || one.size == other.size;
}
