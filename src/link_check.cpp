// SPDX-License-Identifier: MIT
#include "link_check.h"

#include "file_names.h"
#include "source_walk.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the listing showed of a file named as a source file, as the run
// spells it: that it is there, and whether it is a link.
constexpr unsigned char shown = 1;
constexpr unsigned char shown_as_link = 2;

// The bits of a number's listed flags that stand for one of its files.
int shift_of(TestFile file)
{
	return file == TestFile::input ? 0 : 2;
}

// Source numbers lie between the first of a group and the last a run of
// 100 tests can reach, all of three digits.
constexpr int lowest_source = 101;
constexpr int highest_source = 400;
static_assert(highest_source <= 999);
static_assert(lowest_source <= group_first[0] && group_first[0] + max_tests - 1 <= highest_source);
static_assert(lowest_source <= group_first[1] && group_first[1] + max_tests - 1 <= highest_source);
static_assert(lowest_source <= group_first[2] && group_first[2] + max_tests - 1 <= highest_source);

// What the listing showed: of the files of each source number, and how far
// the run gets.
struct Listing {
	unsigned char listed[highest_source - lowest_source + 1];
	RunEnd end;
};

// Adds the link name, the file of a test the run takes or not, to those the
// check walks.  Returns false, with the check's failure, where it has as
// many as one run checks already.
bool add_link(Check &check, const char *name, bool taken)
{
	if (check.links == max_checked_links) {
		check.failure = failure_of(Message::too_many_links, 0);
		return false;
	}
	CheckedLink &link = check.checked[check.links++];
	link = {{}, taken, {}, {}};
	// Named as a test file, it fits; copied, as formatting would cost more
	// than all else the check does for a name.
	std::memcpy(link.name, name, ::strnlen(name, sizeof link.name - 1));
	return true;
}

// Where entry, a numbered name of the run at which a directory stands,
// would stop the run, which cannot remove it, brings end back to it.  One
// look where the listing gives no type.
void note_numbered_directory(RunEnd &end, const Run &run, const struct dirent64 &entry,
			     const TestFileName &named)
{
	struct stat found;
	if (named.number < 1 || named.number > run.total_tests ||
	    (entry.d_type != DT_DIR && entry.d_type != DT_UNKNOWN) ||
	    (entry.d_type == DT_UNKNOWN &&
	     (fstatat(AT_FDCWD, entry.d_name, &found, AT_SYMLINK_NOFOLLOW) < 0 || !S_ISDIR(found.st_mode))))
		return;
	int order = numbered_name_order(named.number, named.file);
	if (spells_test_file(named, true))
		end.replaced_if_case_ignored = std::min(end.replaced_if_case_ignored, order);
	if (spells_test_file(named, false))
		end.replaced_if_case_counts = std::min(end.replaced_if_case_counts, order);
}

// Takes an entry of the listing.  A file of a source number as the run
// spells it is noted in listed, to be walked in the run's order later if it
// may be a link of a test the run takes; a numbered name at which the run
// stops brings end back.  Returns whether the entry is a link named as a
// test file of a test the run does not take, which the check walks.
bool take_entry(Listing &listing, const Run &run, const struct dirent64 &entry)
{
	bool link = entry.d_type == DT_LNK;
	// The run's own numbered links, 001 to 099, are most of the rest.
	if (link && entry.d_name[0] == '0')
		return false;
	TestFileName named = read_test_file_name(entry.d_name);
	if (named.number < 0)
		return false;
	bool unknown = entry.d_type == DT_UNKNOWN;
	if (named.exact && named.number >= lowest_source && named.number <= highest_source) {
		unsigned char &flags = listing.listed[named.number - lowest_source];
		if (!link && !unknown) {
			flags |= static_cast<unsigned char>(shown << shift_of(named.file));
			return false;
		}
		// One of unknown type gets its look later, as one not shown.
		if (test_of_source(run, named.number) != 0) {
			if (link)
				flags |= static_cast<unsigned char>((shown | shown_as_link)
								    << shift_of(named.file));
			return false;
		}
	}
	if (!link)
		note_numbered_directory(listing.end, run, entry, named);
	return named.number > max_tests && (link || (unknown && may_be_link(entry.d_name)));
}

// Where the link name leads now, as far as looks can tell: where the
// system's look tells nothing, the tool walks the link itself, and where
// that fails too, both are tried once more.
Leads look_at_link(const char *name, const Run &run)
{
	Leads leads = {};
	for (int attempt = 0; attempt < 2; ++attempt) {
		leads = leads_at(AT_FDCWD, name);
		if (!leads.unknown)
			return leads;
		leads = leads_as_it_stands(name, run);
		if (!leads.unknown)
			return leads;
	}
	return leads;
}

// Lists the working directory into listing, and the links it shows that
// the check walks into check, up to as many as one run checks.  Returns the
// error that kept it from the end of the listing, or 0.
int list_directory(Listing &listing, Check &check, const Run &run)
{
	alignas(struct dirent64) char entries[32768];
	int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (dir < 0)
		return errno;
	ssize_t length = 0;
	while (check.failure.message == Message::none &&
	       (length = getdents64(dir, entries, sizeof entries)) > 0)
		for (ssize_t at = 0; at < length && check.failure.message == Message::none;) {
			const auto *entry = reinterpret_cast<const struct dirent64 *>(entries + at);
			if (take_entry(listing, run, *entry))
				add_link(check, entry->d_name, false);
			at += entry->d_reclen;
		}
	int error = length < 0 ? errno : 0;
	close(dir);
	return error;
}

} // namespace

Check check_test_files(const Run &run)
{
	Check check;
	Listing listing = {{}, {2 * run.total_tests, 2 * run.total_tests}};

	// A check that cannot see every entry cannot pass.
	int error = list_directory(listing, check, run);
	if (error != 0)
		check.failure = failure_of(Message::cannot_list, error);
	if (check.failure.message != Message::none)
		return check;

	// A file that the listing did not show as the run spells it may be
	// spelled otherwise there, or be new.
	constexpr unsigned both_shown_as_no_links = shown | shown << 2;
	for (int test = 1; test <= run.total_tests; ++test) {
		int number = source_of_test(run, test);
		unsigned flags = listing.listed[number - lowest_source];
		if (flags == both_shown_as_no_links)
			continue;
		for (TestFile file : {TestFile::input, TestFile::answer}) {
			unsigned file_flags = flags >> shift_of(file);
			if ((file_flags & shown) != 0 && (file_flags & shown_as_link) == 0)
				continue;
			char name[name_size];
			test_file_name(name, number, file);
			if (((file_flags & shown) != 0 || may_be_link(name)) && !add_link(check, name, true))
				return check;
		}
	}

	// Walked once the run's end is known: the links of tests the run does
	// not take in the order listed, then the sources in the run's order.
	if (check.links == 0)
		return check;
	LookedAt looked_at;
	start_looking(looked_at);
	for (int link = 0; link < check.links; ++link) {
		CheckedLink &checked = check.checked[link];
		checked.before = look_at_link(checked.name, run);
		checked.verdict =
			walk_link(checked.name, checked.taken, run, listing.end, checked.before, looked_at);
	}
	stop_looking(looked_at);
	return check;
}

void look_after_run(Check &check, const Run &run)
{
	for (int link = 0; link < check.links; ++link) {
		CheckedLink &checked = check.checked[link];
		// Where no look could tell where a link led, there is nothing to
		// compare; the walk showed that the run does not change it.
		if (checked.before.unknown)
			continue;
		Leads now = look_at_link(checked.name, run);
		if (now.unknown) {
			checked.verdict = failure_of(Message::cannot_look_after_run, now.error, checked.name);
			continue;
		}
		Sameness sameness = same_file(now, checked.before);
		if (sameness == Sameness::file_system_unknown)
			sameness = same_file(with_file_system(now, checked.name), checked.before);
		if (sameness == Sameness::different || sameness == Sameness::different_size)
			checked.verdict = failure_of(Message::no_longer_leads, 0, checked.name);
	}
}
