// SPDX-License-Identifier: MIT
// The settings that few cases need, and that a machine may not give: a
// directory deeper than PATH_MAX, a viewer of it from another mount
// namespace, file systems of its own, and a directory that ignores case.
#ifndef RENUMBER_TESTS_SETTINGS_H
#define RENUMBER_TESTS_SETTINGS_H

#include "scenario.h"

#include <filesystem>
#include <string>
#include <sys/types.h>

// In the child: moves the test directory, which it has entered, to the
// bottom of directories that lie deeper than PATH_MAX.
void move_deep(const std::filesystem::path &scratch, const std::filesystem::path &work);

// Moves the test directory back and removes the deep directories.
void move_back(const std::filesystem::path &scratch, const std::filesystem::path &work);

// Starts a process that sees work at the path scratch/pool/view, in a mount
// namespace of its own, where a tmpfs covers pool.  That path does not
// exist for the tool.  Returns -1, with the reason in why, where the
// process cannot have a mount namespace of its own.
pid_t start_viewer(const std::filesystem::path &scratch, const std::filesystem::path &work, std::string &why);

// Mounts backing at work as a directory that ignores case, by the FUSE
// file system of the tests, whose inode numbers are the backing's, or as
// inodes says: "unstable-inodes", one for each spelling of a name, or
// "shared-inodes", one for every regular file.  Returns the process that serves
// it, or -1, with the reason in why, where this machine cannot.
pid_t mount_case_folding(const std::filesystem::path &backing, const std::filesystem::path &work,
			 const char *inodes, std::string &why);
void unmount_case_folding(pid_t server, const std::filesystem::path &work);

// Records that the case is skipped, and why.
void skip(const std::string &why);

// Mounts what the scenario wants at work and pool.  Returns false, the case
// marked skipped, where the machine cannot give the scenario a mount
// namespace of its own or a case-folding directory.
bool mount_file_systems(const Scenario &scenario, const std::filesystem::path &work,
			const std::filesystem::path &pool, pid_t &server);
void unmount_file_systems(const Scenario &scenario, const std::filesystem::path &work,
			  const std::filesystem::path &pool, pid_t server);

#endif
