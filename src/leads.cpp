// SPDX-License-Identifier: MIT
#include "leads.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>

namespace {

// Whether the file system of that type gives each of its files an inode
// number of its own, kept while the file lives, written to or not.  An
// overlay keeps a file's device and inode number when it copies it up.
bool keeps_inode_numbers(long type)
{
	switch (type) {
	case EXT4_SUPER_MAGIC: // and ext2 and ext3, of one type
	case XFS_SUPER_MAGIC:
	case BTRFS_SUPER_MAGIC:
	case TMPFS_MAGIC:
	case F2FS_SUPER_MAGIC:
	case OVERLAYFS_SUPER_MAGIC:
		return true;
	default:
		return false;
	}
}

// Where a statx is refused, by a container's filter or an old kernel, with
// an error that no lookup of a path gives.
bool statx_refused(int error)
{
	return error == EPERM || error == ENOSYS || error == EINVAL;
}

Leads looked_nowhere(int error)
{
	return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG ? nowhere_by(error)
									    : unknown_by(error);
}

Leads by_fstatat(int dir, const char *name, long file_system)
{
	struct stat now;

	if (fstatat(dir, name, &now, *name == '\0' ? AT_EMPTY_PATH : 0) < 0)
		return looked_nowhere(errno);
	return {.error = 0,
		.unknown = false,
		.device = now.st_dev,
		.inode = now.st_ino,
		.type = static_cast<mode_t>(now.st_mode & S_IFMT),
		.born_known = false,
		.born_sec = 0,
		.born_nsec = 0,
		.size = now.st_size,
		.mount_root = false,
		.file_system = file_system};
}

} // namespace

Leads leads_at(int dir, const char *name, long file_system)
{
	struct statx now;

	if (statx(dir, name, *name == '\0' ? AT_EMPTY_PATH : 0,
		  STATX_TYPE | STATX_INO | STATX_SIZE | STATX_BTIME, &now) < 0) {
		if (statx_refused(errno))
			return by_fstatat(dir, name, file_system);
		return looked_nowhere(errno);
	}
	// A mount point's file system is not that of its directory.
	bool mount_root = (now.stx_attributes_mask & now.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
	return {.error = 0,
		.unknown = false,
		.device = makedev(now.stx_dev_major, now.stx_dev_minor),
		.inode = now.stx_ino,
		.type = static_cast<mode_t>(now.stx_mode & S_IFMT),
		.born_known = (now.stx_mask & STATX_BTIME) != 0,
		.born_sec = now.stx_btime.tv_sec, // read only where known
		.born_nsec = now.stx_btime.tv_nsec,
		.size = static_cast<off_t>(now.stx_size),
		.mount_root = mount_root,
		.file_system = mount_root ? 0 : file_system};
}

Leads with_file_system(const Leads &leads, const char *name)
{
	struct statfs system;
	Leads told = leads;

	told.file_system = statfs(name, &system) == 0 ? system.f_type : 0;
	return told;
}

Sameness same_file(const Leads &one, const Leads &other)
{
	if (one.error != 0 || other.error != 0)
		return one.error == other.error && !one.unknown && !other.unknown ? Sameness::same
										  : Sameness::different;
	if (one.device != other.device || one.inode != other.inode || one.type != other.type)
		return Sameness::different;
	bool born_alike = one.born_known && other.born_known && one.born_sec == other.born_sec &&
			  one.born_nsec == other.born_nsec;
	if (born_alike)
		return Sameness::same;
	// Both looks found the file on one device, so on one file system.
	long file_system = one.file_system != 0 ? one.file_system : other.file_system;
	if (file_system == 0)
		return Sameness::file_system_unknown;
	if (keeps_inode_numbers(file_system))
		return Sameness::same;
	// Elsewhere (FUSE, and any file system not known to keep inode
	// numbers apart) two files may show one: a birth time tells them
	// apart, where both looks have one; else only the size can, though
	// a file that grows then looks like another.  A directory's size
	// follows its entries, which the run changes.
	if (one.born_known && other.born_known)
		return Sameness::different;
	if (one.type == S_IFDIR)
		return Sameness::same;
	return one.size == other.size ? Sameness::same_size : Sameness::different_size;
}
