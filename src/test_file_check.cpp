// SPDX-License-Identifier: MIT
#include "test_file_check.h"

#include "report.h"
#include "test_names.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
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

// Adds the link name, the file of a test the run takes or not, to what the
// check walks.
void add_link(Check &check, const char *name, bool taken)
{
	if (check.links == max_checked_links)
		fail(0, "too many test files are links: more than %d", max_checked_links);
	CheckedLink &link = check.checked[check.links++];
	std::snprintf(link.name, sizeof link.name, "%.15s", name); // 14 bytes at most
	link.taken = taken;
}

// Returns the number of which name is a file, spelled as the run spells a
// source's, with file set to which file; or 0.  The listing meets every
// source file, so this is the quick look that most of its entries get.
int source_file_number(const char *name, TestFile &file)
{
	if (name[0] < '1' || name[0] > '9' || name[1] < '0' || name[1] > '9' || name[2] < '0' ||
	    name[2] > '9' || name[3] != '.')
		return 0;
	if (name[4] == 'd' && name[5] == 'a' && name[6] == 't' && name[7] == '\0')
		file = TestFile::input;
	else if (name[4] == 'a' && name[5] == 'n' && name[6] == 's' && name[7] == '\0')
		file = TestFile::answer;
	else
		return 0;
	int number = ((name[0] - '0') * 100) + ((name[1] - '0') * 10) + (name[2] - '0');
	return number >= lowest_source && number <= highest_source ? number : 0;
}

// Where entry, so named, is a numbered name of the run at which a directory
// stands, which the run cannot remove and so stops at, brings end back to
// it.  One look where the listing gives no type.
void note_numbered_directory(RunEnd &end, const Run &run, const struct dirent64 &entry,
			     const TestFileName &named)
{
	struct stat found;
	if (named.number < 1 || named.number > run.total_tests ||
	    (entry.d_type == DT_UNKNOWN &&
	     (fstatat(AT_FDCWD, entry.d_name, &found, AT_SYMLINK_NOFOLLOW) < 0 || !S_ISDIR(found.st_mode))))
		return;
	int order = numbered_name_order(named.number, named.file);
	end.replaced_if_case_ignored = std::min(end.replaced_if_case_ignored, order);
	if (named.exact)
		end.replaced_if_case_counts = std::min(end.replaced_if_case_counts, order);
}

// Takes an entry of the listing: notes it in listed if it may be a file of
// one of the run's tests, which are walked in their order later; in end if
// it is a numbered name at which the run stops; adds it to the links to
// walk if it is a link named as a test file of a test the run does not
// take.  One of unknown type that is a source file gets its look later, as
// one the listing does not show.
void take_entry(Check &check, RunEnd &end, const Run &run, const struct dirent64 &entry,
		unsigned char *listed)
{
	TestFile file = TestFile::input;
	int number = source_file_number(entry.d_name, file);
	bool link = entry.d_type == DT_LNK;
	if (number != 0 && !link && entry.d_type != DT_UNKNOWN) {
		listed[number - lowest_source] |= static_cast<unsigned char>(shown << shift_of(file));
		return;
	}
	if (number != 0 && test_of_source(run, number) != 0) {
		if (link)
			listed[number - lowest_source] |=
				static_cast<unsigned char>((shown | shown_as_link) << shift_of(file));
		return;
	}
	bool unknown = entry.d_type == DT_UNKNOWN;
	// The run's own numbered links, 001 to 100, are most of the rest.
	if ((!link && !unknown && entry.d_type != DT_DIR) || (link && entry.d_name[0] == '0'))
		return;
	TestFileName named = read_test_file_name(entry.d_name);
	if (!link)
		note_numbered_directory(end, run, entry, named);
	if (named.number > max_tests && (link || (unknown && may_be_link(entry.d_name))))
		add_link(check, entry.d_name, false);
}

} // namespace

Check check_test_files(const Run &run)
{
	Check check; // its table is written before it is read
	// What the listing showed of the files of each source number.
	unsigned char listed[highest_source - lowest_source + 1] = {};
	alignas(struct dirent64) char entries[32768];
	RunEnd end = {2 * run.total_tests, 2 * run.total_tests};

	check.safe = true;
	check.links = 0;
	int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	ssize_t length = -1;
	while (dir >= 0 && (length = getdents64(dir, entries, sizeof entries)) > 0)
		for (ssize_t at = 0; at < length;) {
			const auto *entry = reinterpret_cast<const struct dirent64 *>(entries + at);
			take_entry(check, end, run, *entry, listed);
			at += entry->d_reclen;
		}
	// A check that cannot see every entry cannot pass.
	if (length < 0)
		fail(errno, "cannot list the directory");
	close(dir);

	// A file that the listing did not show as the run spells it may be
	// spelled otherwise there, or be new.
	constexpr unsigned both_shown_as_no_links = shown | shown << 2;
	for (int test = 1; test <= run.total_tests; ++test) {
		int number = source_of_test(run, test);
		unsigned flags = listed[number - lowest_source];
		if (flags == both_shown_as_no_links)
			continue;
		for (TestFile file : {TestFile::input, TestFile::answer}) {
			unsigned file_flags = flags >> shift_of(file);
			if ((file_flags & shown) != 0 && (file_flags & shown_as_link) == 0)
				continue;
			char name[name_size];
			test_file_name(name, number, file);
			if ((file_flags & shown) != 0 || may_be_link(name))
				add_link(check, name, true);
		}
	}

	// Walked once the run's end is known: the links of tests the run does
	// not take in the order listed, then the sources in the run's order.
	for (int link = 0; link < check.links; ++link) {
		CheckedLink &checked = check.checked[link];
		checked.before = leads_now(checked.name);
		check.safe =
			link_is_safe(checked.name, checked.taken, run, end, checked.before) && check.safe;
	}
	return check;
}

bool test_files_kept(const Check &check)
{
	bool kept = true;

	for (int link = 0; link < check.links; ++link) {
		const CheckedLink &checked = check.checked[link];
		if (!leads_alike(leads_now(checked.name), checked.before)) {
			complain(0, "%s no longer leads where it did before the run", checked.name);
			kept = false;
		}
	}
	return kept;
}
