// SPDX-License-Identifier: MIT
// One run of the built tool in a directory made for it, and its check.
#ifndef RENUMBER_TESTS_SCENARIO_H
#define RENUMBER_TESTS_SCENARIO_H

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

// Where the tool's stdout goes; only the files are read back.
enum class Stdout : unsigned char {
	file,
	full_device,    // /dev/full: every write fails with ENOSPC
	closed,         // every write fails with EBADF
	full_pipe,      // a full non-blocking pipe: every write fails with EAGAIN
	sealed_file,    // a memory file sealed against writes: they fail with EPERM
	writes_nothing, // a file to which every write returns 0
	short_writes,   // a file to which every write writes at most 8 bytes
	failing_close,  // a file whose close fails with EIO, as NFS may report a lost write
};

// A case: the directory before the run, how the tool is run, and what it
// must do.  A row names only what differs from these defaults.  In before
// and changed, $DIR stands for the directory's absolute path; its name is
// "work", and beside it stands "pool".
struct Scenario {
	std::string name{};
	std::string before{};  // the directory, in the notation of describe()
	std::string changed{}; // the entries that differ afterwards, same notation
	std::string removed{}; // names that are gone afterwards
	int status = 0;
	std::string out{};
	std::string err{};
	std::string pool{};        // ../pool, in the same notation, which must be left as it is
	bool unprivileged = false; // the run, and the directory's owner
	bool read_only = false;    // the directory, for its unprivileged owner
	std::vector<std::string> args = {};
	Stdout stdout_to = Stdout::file;
	std::size_t stdout_limit = 0; // bytes a stdout file may grow to, SIGXFSZ ignored
	int fail_call = 0;            // the nth unlink or symlink call fails ...
	int fail_errno = 0;           // ... with this error, and does nothing
	bool stdin_closed = false;
	int descriptor_limit = 0; // the most descriptors the run may have open, if not 0
	// $VIEWER is the pid of a process whose working directory is the
	// directory, at a path that only its own mount namespace has.
	bool viewer = false;
	bool deep = false;             // the directory lies deeper than PATH_MAX while the tool runs
	bool own_file_systems = false; // the directory and pool are each the root of a tmpfs
	bool case_insensitive = false; // the directory ignores the case of letters, as SMB shares do
	bool unstable_inodes = false;  // ... and gives each spelling of a name its own inode number
};

// Names the case in test reports and in the names of parameterized tests.
void PrintTo(const Scenario &scenario, std::ostream *out);
std::string scenario_name(const testing::TestParamInfo<Scenario> &info);

std::string summary(int total, int score1);

// Makes the scenario's directory, runs the tool in it and expects its exit
// status, stdout, stderr and the directory afterwards.  Returns whether an
// injected failure took place.  Skips the case, saying why, where it needs
// a mount namespace or a case-folding directory that the machine cannot
// give.
bool expect_run(const Scenario &scenario);

#endif
