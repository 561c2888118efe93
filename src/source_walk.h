// SPDX-License-Identifier: MIT
// The walk that keeps the run from losing a test's file: a test file that is
// a symbolic link is followed one name at a time, as the system resolves it,
// in the directory as the run will leave it.
#ifndef RENUMBER_TESTS_SOURCE_WALK_H
#define RENUMBER_TESTS_SOURCE_WALK_H

#include "leads.h"
#include "looked_at.h"
#include "report.h"
#include "run.h"

// How far the run gets: of its numbered names, in the order it replaces
// them, how many it replaces before the first it cannot remove (a
// directory), where the directory ignores case and where it does not.
struct RunEnd {
	int replaced_if_case_ignored;
	int replaced_if_case_counts;
};

// Whether the name is a symbolic link, or cannot be told from one, and so
// needs the walk: one call.
bool may_be_link(const char *name);

// Walks the link name, which leads as before says now, as the system will
// once the run has replaced the numbered names that end says, in every way
// a machine may take them: whether the directory ignores case, and whether
// the system follows the links it may guard.  A file of a test the run
// takes (taken) must also leave room for its numbered link to be followed.
// Returns no failure where the link leads alike every way; else the first
// name it leads through that the run replaces, or the error that kept the
// walk from the end.
Failure walk_link(const char *name, bool taken, const Run &run, const RunEnd &end, const Leads &before,
		  LookedAt &table);

// Where the link name leads as the directory stands, by the tool's own
// walk, for where a look through the system told nothing: nowhere by a
// loop of more links than the system follows, or unknown by the error
// that kept the walk from the end.
Leads leads_as_it_stands(const char *name, const Run &run);

#endif
