// SPDX-License-Identifier: MIT
// Scratch directories, and the user that permission cases run as.
#ifndef RENUMBER_TESTS_SCRATCH_H
#define RENUMBER_TESTS_SCRATCH_H

#include <filesystem>
#include <string>

// A fresh directory below TMPDIR (or /tmp) that everyone may enter, removed
// with all it holds, read-only directories included.
struct ScratchDir {
	ScratchDir();
	~ScratchDir();
	ScratchDir(const ScratchDir &) = delete;
	ScratchDir &operator=(const ScratchDir &) = delete;
	std::filesystem::path path;
};

// Permission cases run as an ordinary user, for whom permissions are
// checked: uid/gid 65534 when the suite runs as root, else the invoking user.
// Gives path, a link itself where it is one, to that user.
void hand_to_unprivileged(const std::filesystem::path &path);

// In a child of the test: makes it that user.
void become_unprivileged();

// Makes the calling process the only one to see the mounts it makes from
// now on: in a mount namespace of its own, entered as root, or else in a
// user namespace of its own in which it keeps its ids.  Returns false, with
// errno set, when it cannot.
bool enter_private_mount_namespace();

// The same for the test's own process, entered once however many cases ask
// for it.  Returns the empty string, or why it cannot be entered.
std::string in_private_mount_namespace();

// In a child of the test, before the tool runs: writes to stderr what could
// not be set up, and why, and ends the child with status 127.
[[noreturn]] void setup_failed(const char *what);

#endif
