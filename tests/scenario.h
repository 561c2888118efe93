// SPDX-License-Identifier: MIT
// One run of the built tool in a directory made for it, and its check.
#ifndef RENUMBER_TESTS_SCENARIO_H
#define RENUMBER_TESTS_SCENARIO_H

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <ostream>
#include <string>
#include <sys/types.h>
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
	bool unlistable = false;   // the directory, for its unprivileged owner: searched, not read
	std::vector<std::string> args = {};
	Stdout stdout_to = Stdout::file;
	std::size_t stdout_limit = 0; // bytes a stdout file may grow to, SIGXFSZ ignored
	int fail_call = 0;            // the nth unlink or symlink call fails ...
	int fail_errno = 0;           // ... with this error, and does nothing
	int fail_listing = 0;         // the second getdents64 call fails with this error
	bool fail_readlink = false;   // every readlinkat call fails with EPERM
	int fail_stat_dot = 0;        // every fstatat of the working directory fails with this error
	std::string foreign_link{};   // links of this name show an owner other than the run's
	std::string given_away{};     // entries given to uid 65534 where the suite runs as root
	// A file of the directory that grows by a byte at each look the tool
	// takes at it, or one rewritten in place, shorter and longer in turn: it
	// must change, and is then compared by what it held before.
	std::string appended_to{};
	std::string rewritten{};
	// Where the machine answers a look oddly, as the test preload makes it:
	// "name:n:errno", the nth call of that look (statx, fstatat,
	// readlinkat, open, openat, fstatfs, statfs, getdents64) fails with that
	// error; every statx fails with statx_refused, as a container's filter
	// may refuse it; every statfs shows the file system of that type
	// (f_type), 0 for the real one; born, "file:how", the birth time of
	// file, a name in the directory, changes at each look after the first,
	// "sec" or "nsec" later, or "none", not given.  Each must take place.
	std::string fail_look{};
	int statx_refused = 0;
	long file_system = 0;
	std::string born{};
	bool stdin_closed = false;
	int descriptor_limit = 0; // the most descriptors the run may have open, if not 0
	// $VIEWER is the pid of a process whose working directory is the
	// directory, at a path that only its own mount namespace has.
	bool viewer = false;
	bool deep = false;             // the directory lies deeper than PATH_MAX while the tool runs
	bool own_file_systems = false; // the directory and pool are each the root of a tmpfs
	// The directory lies in the lower layer of an overlay only, which copies
	// it and each file up as it is first written to.
	bool overlay = false;
	bool case_insensitive = false; // the directory ignores the case of letters, as SMB shares do
	bool unstable_inodes = false;  // ... and gives each spelling of a name its own inode number
	bool shared_inodes = false;    // ... or gives every regular file one inode number
	// The looks the tool makes (statx, fstatat, readlinkat, open, openat,
	// fstatfs and statfs calls), where the least is known, or -1.
	int looks = -1;
};

// Names the case in test reports and in the names of parameterized tests.
void PrintTo(const Scenario &scenario, std::ostream *out);
std::string scenario_name(const testing::TestParamInfo<Scenario> &info);

// What the tool prints: its summary; its refusal of a source, or of a test
// file whose test the run does not take, that leads through a numbered
// name or cannot be followed; its report of a link that the run made lead
// elsewhere; its refusal of a directory it cannot list, and of one that
// holds more links named as test files than one run checks.  reason is the
// system's text.
std::string summary(int total, int score1);
std::string leads_through(const std::string &source, const std::string &target);
std::string untaken_leads_through(const std::string &name, const std::string &target);
std::string cannot_follow(const std::string &source, const std::string &reason);
std::string cannot_follow_untaken(const std::string &name, const std::string &reason);
std::string no_longer_leads(const std::string &name);
std::string cannot_list(const std::string &reason);
std::string cannot_remove(const std::string &name, const std::string &reason);
std::string too_many_links();

// Links named as test files 1001.dat, 1002.dat, ..., count of them, whose
// tests no run takes, each to target; and regular files named as test files
// 1001.ans, 1002.ans, ..., count of them.
std::string untaken_links(int count, const std::string &target = "missing");
std::string untaken_files(int count);

// How a run of the tool ended.
struct Outcome {
	bool finished; // by itself, before the deadline
	int status;
	std::string out;
	std::string err;
};

// Runs a copy of the tool, which an unprivileged user can reach, in work,
// with what the scenario says of how it is run; below scratch, the run's
// own folder, it leaves its copy and its stdout.
Outcome run_tool(const std::filesystem::path &scratch, const std::filesystem::path &work,
		 const Scenario &scenario);

// The description with $DIR and $VIEWER replaced by their values.
std::string in_directory(std::string description, const std::filesystem::path &dir, pid_t viewer);

// Makes the scenario's directory, runs the tool in it and expects its exit
// status, stdout, stderr and the directory afterwards.  Returns whether an
// injected failure took place.  Skips the case, saying why, where it needs
// a mount namespace or a case-folding directory that the machine cannot
// give.
bool expect_run(const Scenario &scenario);

#endif
