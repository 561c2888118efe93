#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Usage: case_folding_fs.py BACKING MOUNTPOINT [unstable-inodes|shared-inodes]
# Mounts BACKING at MOUNTPOINT as a directory that ignores the case of ASCII
# letters in names, as casefold ext4 or tmpfs and SMB shares do: 002.DAT
# finds 002.dat.  Everything else passes through, but that a link whose
# contents are (empty) shows as an empty link, which no other file system
# gives, and which the kernel resolves to the directory that holds it.
# With unstable-inodes, each spelling of a name shows an inode number of its
# own, as FUSE file systems that do not pass the backing's on, and some SMB
# mounts, do; with shared-inodes, every regular file shows one inode
# number, as a view that joins two file systems under one device may.
# Stays in the foreground until unmounted.
import errno
import os
import sys

from fusepy import FUSE, FuseOSError, Operations


EMPTY_LINK = "(empty)"
SHARED_INODE = 2


class CaseFolding(Operations):
    def __init__(self, backing, shared_inodes):
        self.backing = backing
        self.shared_inodes = shared_inodes

    def real(self, path):
        """The backing path of path, each name matched regardless of case."""
        real = self.backing
        for name in [part for part in path.split("/") if part]:
            candidate = os.path.join(real, name)
            if not os.path.lexists(candidate) and os.path.isdir(real):
                for entry in os.listdir(real):
                    if entry.lower() == name.lower():
                        candidate = os.path.join(real, entry)
                        break
            real = candidate
        return real

    def __call__(self, op, path, *args):
        try:
            return super().__call__(op, self.real(path), *args)
        except OSError as error:
            raise FuseOSError(error.errno or errno.EIO) from error

    def getattr(self, path, fh=None):
        st = os.lstat(path)
        keys = ("st_mode", "st_ino", "st_nlink", "st_uid", "st_gid", "st_size",
                "st_atime", "st_mtime", "st_ctime")
        attributes = {key: getattr(st, key) for key in keys}
        if self.shared_inodes and os.path.isfile(path) and not os.path.islink(path):
            attributes["st_ino"] = SHARED_INODE
        elif os.path.islink(path) and os.readlink(path) == EMPTY_LINK:
            attributes["st_size"] = 0
        return attributes

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(path)

    def readlink(self, path):
        contents = os.readlink(path)
        return "" if contents == EMPTY_LINK else contents

    def access(self, path, amode):
        if not os.access(path, amode, follow_symlinks=False):
            raise FuseOSError(errno.EACCES)

    def statfs(self, path):
        st = os.statvfs(path)
        keys = ("f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree",
                "f_files", "f_flag", "f_frsize", "f_namemax")
        return {key: getattr(st, key) for key in keys}

    def open(self, path, flags):
        return os.open(path, flags)

    def create(self, path, mode, fi=None):
        return os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, mode)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        os.truncate(path, length)

    def release(self, path, fh):
        os.close(fh)

    def flush(self, path, fh):
        pass

    def chmod(self, path, mode):
        os.chmod(path, mode)

    def chown(self, path, uid, gid):
        os.lchown(path, uid, gid)

    def utimens(self, path, times=None):
        os.utime(path, times, follow_symlinks=False)

    def mkdir(self, path, mode):
        os.mkdir(path, mode)

    def rmdir(self, path):
        os.rmdir(path)

    def unlink(self, path):
        os.unlink(path)

    def symlink(self, target, source):
        # fusepy passes the new name first, after the mapping above.
        os.symlink(source, target)

    def link(self, target, source):
        os.link(self.real(source), target)

    def rename(self, old, new):
        os.rename(old, self.real(new))


if __name__ == "__main__":
    FUSE(CaseFolding(os.path.abspath(sys.argv[1]), sys.argv[3:] == ["shared-inodes"]),
         sys.argv[2], foreground=True,
         use_ino=sys.argv[3:] != ["unstable-inodes"],
         attr_timeout=0, entry_timeout=0, negative_timeout=0)
