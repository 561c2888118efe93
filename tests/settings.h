// SPDX-License-Identifier: MIT
// The settings that few cases need, and that a machine may not give: a
// directory deeper than PATH_MAX, a viewer of it from another mount
// namespace, file systems of its own, and a directory that ignores case.
#ifndef RENUMBER_TESTS_SETTINGS_H
#define RENUMBER_TESTS_SETTINGS_H

#include "scenario.h"

#include <filesystem>
#include <optional>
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

// A directory that ignores case, mounted at work by the FUSE file system of
// the tests over backing, whose inode numbers are the backing's, or as
// inodes says: "unstable-inodes", one for each spelling of a name, or
// "shared-inodes", one for every regular file.  The mount and its server,
// whose output goes to case_folding.log beside backing, last as long as the
// object, however its scope is left; the server also ends, unmounting,
// should the test's process end first.
class CaseFoldingMount {
public:
	// Where this machine cannot mount it, mounted() is false and why()
	// says why; a server that runs but has not mounted in time throws.
	CaseFoldingMount(const std::filesystem::path &backing, const std::filesystem::path &work,
			 const char *inodes);
	~CaseFoldingMount();
	CaseFoldingMount(const CaseFoldingMount &) = delete;
	CaseFoldingMount &operator=(const CaseFoldingMount &) = delete;
	bool mounted() const { return server_ > 0; }
	const std::string &why() const { return why_; }

private:
	std::filesystem::path work_;
	pid_t server_ = -1;
	std::string why_;
};

// Records that the case is skipped, and why.
void skip(const std::string &why);

// What the scenario wants mounted at work and pool, unmounted as the scope
// ends, however it is left.
class ScenarioMounts {
public:
	ScenarioMounts(const Scenario &scenario, const std::filesystem::path &work,
		       const std::filesystem::path &pool);
	~ScenarioMounts();
	ScenarioMounts(const ScenarioMounts &) = delete;
	ScenarioMounts &operator=(const ScenarioMounts &) = delete;
	// False, the case marked skipped, where the machine cannot give the
	// scenario a mount namespace of its own or a case-folding directory.
	bool ready() const { return ready_; }
	// Whether the mounts made the scenario's directory already: an overlay,
	// whose lower layer holds it.
	bool made_the_directory() const { return overlay_; }

private:
	void unmount();
	std::filesystem::path work_;
	std::filesystem::path pool_;
	bool own_file_systems_ = false;
	bool overlay_ = false;
	void mount_overlay(const Scenario &scenario);
	std::optional<CaseFoldingMount> case_folding_{};
	bool ready_ = false;
};

#endif
