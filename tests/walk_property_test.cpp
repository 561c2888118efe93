// SPDX-License-Identifier: MIT
// The check of the test files held against what the run itself does:
// random directories, each run by the tool and then judged by its
// consequence.  A run that succeeds must leave every source, and every link
// named as a test file, leading where it led; a refusal must change
// nothing, and doing the run's removals and links by hand must then lose a
// file of each it names, and of no other.
//
// RENUMBER_TESTS_SEED and RENUMBER_TESTS_CASES give another first seed and
// another number of cases; a failing case prints its seed and its
// directory, in the notation of the rows.
#include "scenario.h"
#include "scratch.h"
#include "settings.h"
#include "tree_notation.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The seeded choices of one case; mt19937's sequence is the same everywhere.
struct Choices {
	std::mt19937 random;
	int below(int bound) { return static_cast<int>(random() % static_cast<unsigned>(bound)); }
	bool one_in(int n) { return below(n) == 0; }
	template <typename T> const T &of(const std::vector<T> &items)
	{
		return items[static_cast<std::size_t>(below(static_cast<int>(items.size())))];
	}
};

// A spelling of name that differs in the case of its letters, sometimes.
std::string in_some_case(Choices &choose, std::string name)
{
	if (choose.one_in(4))
		std::transform(name.begin(), name.end(), name.begin(), [&choose](char c) {
			auto byte = static_cast<unsigned char>(c);
			return std::isalpha(byte) != 0 && choose.one_in(2)
				       ? static_cast<char>(std::toupper(byte))
				       : c;
		});
	return name;
}

// A way to the working directory, to put before a name there.
std::string way_here(Choices &choose)
{
	return choose.of<std::string>({"", "", "", "./", "../work/", "$DIR/", "/proc/self/cwd/", "sub/../",
				       "here/", "\xc3\xa9/../", ".\x01/../", "here/./sub/../",
				       "/proc/self/../self/cwd/", "/proc/net/../cwd/",
				       "/proc/thread-self/../../cwd/"});
}

// Where a link may lead: numbered names in and out of the run's range, in
// any case and by any way, other sources, lookalikes of numbered names,
// names in subdirectories and beside the directory, other links.
std::string link_contents(Choices &choose, int numbered_names)
{
	const char *extension = choose.one_in(2) ? "dat" : "ans";
	switch (choose.below(9)) {
	case 0:
	case 1:
	case 2:
		return way_here(choose) +
		       in_some_case(choose, test_name(1 + choose.below(numbered_names), extension));
	case 3:
		return way_here(choose) +
		       test_name(choose.of<int>({301, 302, 101, 102, 201, 303}), extension);
	case 4:
		return choose.of<std::string>({"001.old",       "1.ans",
					       "0001.dat",      "x.an",
					       "000.dat",       "sub/001.ANS",
					       "sub/002.dat",   "301.dat/001.ans",
					       "001.dat/x",     "../pool/900.dat",
					       "../pool/back",  "../pool/001.ans",
					       "missing",       ".",
					       "0302.dat",      "099.dat",
					       "305.ans",       "1010.dat",
					       "keep0/",        "sub/",
					       "001.dat/",      "here/",
					       "l1/",           "002.ans/.",
					       "st/g1",         "st/g2/",
					       "st/g1/002.ans", "st/../001.dat"});
	case 5:
		return way_here(choose) +
		       (choose.one_in(2) ? "log" : "l" + std::to_string(1 + choose.below(3)));
	case 6:
		return "/proc/self/cwd/" +
		       in_some_case(choose, test_name(1 + choose.below(numbered_names), extension));
	default:
		return way_here(choose) + "keep" + std::to_string(choose.below(3));
	}
}

// One source file, or a numbered name: a regular file, a link, or nothing.
void add_file(Choices &choose, std::ostringstream &tree, const std::string &name, int numbered_names,
	      int regular_in)
{
	if (choose.one_in(regular_in))
		tree << name << "->" << link_contents(choose, numbered_names) << " ";
	else if (!choose.one_in(6))
		tree << name << " ";
}

// Links named as test files whose tests the run does not take, for a group
// that ends at gap with total tests taken so far: beyond the gap, the
// answer of the missing input, in another case, of four digits.
void add_untaken_links(Choices &choose, std::ostringstream &tree, int gap, int total)
{
	if (choose.one_in(3))
		tree << gap + 1 << ".dat->" << test_name(1 + choose.below(total + 1), "dat") << " ";
	if (choose.one_in(3))
		tree << gap << ".ans->" << link_contents(choose, total + 2) << " ";
	if (choose.one_in(4))
		tree << in_some_case(choose, test_name(gap + 2, choose.one_in(2) ? "dat" : "ans")) << "->"
		     << link_contents(choose, total + 2) << " ";
	if (choose.one_in(6))
		tree << gap * 10 << ".ans->" << link_contents(choose, total + 2) << " ";
}

// A random directory, in the notation of the rows.
std::string random_tree(unsigned seed)
{
	Choices choose{std::mt19937(seed)};
	std::ostringstream tree;
	int total = 0;
	for (int first : {301, 101, 201}) {
		int count = choose.below(first == 201 ? 4 : 7);
		for (int n = first; n < first + count; ++n) {
			// An input is a regular file, or a link to something that is.
			if (choose.one_in(3))
				tree << n << ".dat->" << link_contents(choose, count + total + 2) << " ";
			else
				tree << n << ".dat ";
			add_file(choose, tree, std::to_string(n) + ".ans", total + count + 2, 2);
		}
		total += count;
		add_untaken_links(choose, tree, first + count, total);
	}
	// The numbered names: files, the links of an earlier run, other links.
	for (int n = 1; n <= total + 2; ++n)
		for (const char *extension : {"dat", "ans"}) {
			std::string name = test_name(n, extension);
			if (choose.one_in(3))
				tree << name << "->"
				     << test_name(choose.of<int>({301, 302, 101, 102, 201}), extension)
				     << " ";
			else if (choose.one_in(16)) // a directory, which stops the run
				tree << name << "/ ";
			else
				add_file(choose, tree, name, total + 2, 3);
		}
	tree << "sub/ sub/001.ANS sub/002.dat here->. \xc3\xa9/ .\x01/ keep0 log ";
	for (int n = 1; n <= 3; ++n)
		tree << "l" << n << "->" << link_contents(choose, total + 2) << " ";
	// A sticky directory that everyone may write, whose links run_cases
	// gives to another user (see guarded_links).
	if (choose.one_in(4)) {
		tree << "st/:1777 ";
		for (int n = 1; n <= 2; ++n)
			tree << "st/g" << n << "->../" << link_contents(choose, total + 2) << " ";
	}
	return tree.str();
}

// The directory a case is made in.
struct Setting {
	bool ignores_case;
	bool stable_inodes; // whether a file shows one inode number, however it is reached
	const char *name;
	// Whether links stand that the system refuses to follow where it guards
	// them (fs.protected_symlinks), which can be tried here only as this
	// machine is set.
	bool guarded_links = false;
	// Whether log grows at each look the tool takes at it, or is rewritten
	// in place, as a file written while the run goes on, which is the same
	// file all the same where the file system keeps birth times.
	bool log_grows = false;
	bool log_rewritten = false;
	// A look of the tool's that fails once, as "name:n:errno" (see
	// Scenario::fail_look), or "".
	std::string failed_look{};
};

// Where a name leads: the file's device, inode and contents, or the error.
// Every file of a case holds its own name, so where inode numbers are not
// stable, the contents tell files apart.
struct Resolution {
	int error = 0;
	dev_t device = 0;
	ino_t inode = 0;
	std::string contents{};
	bool operator==(const Resolution &other) const = default;
};

Resolution resolve(const std::string &name, const Setting &setting)
{
	struct stat file;
	if (stat(name.c_str(), &file) < 0)
		return {.error = errno};
	return {.device = file.st_dev,
		.inode = setting.stable_inodes ? file.st_ino : 0,
		.contents = S_ISREG(file.st_mode) ? file_contents(name) : ""};
}

// The tests the run takes, as it probes them, and the second line's count.
std::vector<int> sources_in_cwd(int &score1)
{
	std::vector<int> sources;
	for (int first : {301, 101, 201}) {
		for (int n = first; access(test_name(n, "dat").c_str(), R_OK) == 0; ++n)
			sources.push_back(n);
		if (first == 101)
			score1 = static_cast<int>(sources.size());
	}
	return sources;
}

// What the run does, done here: stops where the run would fail.  Returns
// how many numbered names it linked.
std::size_t link_as_the_run_does(const std::vector<int> &sources)
{
	std::size_t made = 0;
	for (std::size_t i = 0; i < sources.size(); ++i)
		for (const char *extension : {"dat", "ans"}) {
			std::string target = test_name(static_cast<int>(i) + 1, extension);
			if ((unlink(target.c_str()) < 0 && errno != ENOENT) ||
			    symlink(test_name(sources[i], extension).c_str(), target.c_str()) < 0)
				return made;
			++made;
		}
	return made;
}

// A line of a refusal: the test file it names, what it says of it.
struct Refusal {
	std::string source;
	std::string error; // the system's text of a file that cannot be followed, or ""
};

// Reads each line of a refusal by the messages of the test helpers, with
// conversions in place of the names.
bool parse_refusals(const std::string &err, std::vector<Refusal> &refusals)
{
	const std::string leads[] = {leads_through("%63s", "%63[^,]"),
				     untaken_leads_through("%63[^,]", "%63[^,]")};
	const std::string follows[] = {cannot_follow("%63[^:]", ""), cannot_follow_untaken("%63[^,]", "")};
	std::istringstream lines(err);
	for (std::string line; std::getline(lines, line);) {
		char name[64];
		char through[64];
		bool read = false;
		for (const std::string &format : leads)
			if (!read && std::sscanf(line.c_str(), format.c_str(), name, through) == 2) {
				refusals.push_back({name, ""});
				read = true;
			}
		for (const std::string &format : follows)
			if (!read && std::sscanf(line.c_str(), format.c_str(), name) == 1) {
				refusals.push_back({name, line.substr(line.find(": ") + 2)});
				read = true;
			}
		if (!read)
			return false;
	}
	return true;
}

// The spellings of a numbered name whose extension has upper-case letters.
std::vector<std::string> other_spellings(const std::string &name)
{
	std::vector<std::string> spellings;
	for (unsigned upper = 1; upper < 8; ++upper) {
		std::string spelling = name;
		for (unsigned letter = 0; letter < 3; ++letter)
			if ((upper & (1U << letter)) != 0)
				spelling[4 + letter] = static_cast<char>(std::toupper(spelling[4 + letter]));
		spellings.push_back(spelling);
	}
	return spellings;
}

// Leaves name a link with these contents, whatever stood there.
void replace_by_link(const std::string &contents, const std::string &name)
{
	if ((unlink(name.c_str()) < 0 && errno != ENOENT) || symlink(contents.c_str(), name.c_str()) < 0)
		throw std::system_error(errno, std::generic_category(), "cannot link " + name);
}

// The tool takes a name that differs from a numbered one only in case for
// that name, as it cannot always tell whether the directory ignores case.
// On one that does not, this links every other spelling of the numbered
// names that the run made, made of them, as the run links the name itself,
// so that a refusal made on purpose shows as needed.
void link_other_spellings(const std::vector<int> &sources, std::size_t made)
{
	for (std::size_t k = 0; k < made; ++k) {
		const char *extension = k % 2 == 0 ? "dat" : "ans";
		std::string contents = test_name(sources[k / 2], extension);
		for (const std::string &spelling :
		     other_spellings(test_name(static_cast<int>(k / 2) + 1, extension)))
			replace_by_link(contents, spelling);
	}
}

// A directory's description as a row writes it: bytes that are not
// printable as escapes.
std::string as_row(const std::string &tree)
{
	std::string row;
	for (std::size_t i = 0; i < tree.size(); ++i) {
		auto byte = static_cast<unsigned char>(tree[i]);
		if (byte >= 0x20 && byte < 0x7f) {
			row += tree[i];
			continue;
		}
		char escape[8];
		std::snprintf(escape, sizeof escape, "\\x%02x", byte);
		row += escape;
		if (i + 1 < tree.size() && std::isxdigit(static_cast<unsigned char>(tree[i + 1])) != 0)
			row += "\" \"";
	}
	return row;
}

bool named(const std::vector<Refusal> &refusals, const std::string &source)
{
	return std::any_of(refusals.begin(), refusals.end(),
			   [&source](const Refusal &refusal) { return refusal.source == source; });
}

// The files the run must keep leading where they lead: each file of the
// run's sources, with its numbered link, and each link named as a test file
// whose test the run does not take, with none.
struct SourceFile {
	std::string name;
	std::string numbered; // or "" for a test file the run does not take
	Resolution before;
};

// Whether name is named as the tool names a test file of a number from 101
// up, in any case of its letters.
bool named_as_test_file(const std::string &name)
{
	static const std::regex test_file("[1-9][0-9]{2,9}\\.(dat|ans)", std::regex::icase);
	return std::regex_match(name, test_file) && std::stoll(name) >= 101 &&
	       std::stoll(name) <= std::numeric_limits<int>::max();
}

// The links of the working directory named as test files, but those of the
// run's sources as the run spells them, each with where it leads.
std::vector<SourceFile> untaken_links(const std::vector<SourceFile> &files, const Setting &setting)
{
	std::vector<SourceFile> links;
	for (const auto &entry : fs::directory_iterator(".")) {
		std::string name = entry.path().filename().string();
		if (named_as_test_file(name) && entry.is_symlink() &&
		    std::none_of(files.begin(), files.end(),
				 [&name](const SourceFile &file) { return file.name == name; }))
			links.push_back({name, "", resolve(name, setting)});
	}
	return links;
}

// What is wrong with a run that succeeded, in the working directory.
std::string judge_success(const std::vector<SourceFile> &files, const Setting &setting)
{
	std::ostringstream wrong;
	for (const SourceFile &file : files) {
		if (!(resolve(file.name, setting) == file.before))
			wrong << file.name << " no longer leads where it did\n";
		if (!file.numbered.empty() && !(resolve(file.numbered, setting) == file.before))
			wrong << file.numbered << " does not lead where " << file.name << " did\n";
	}
	return wrong.str();
}

// What is wrong with a run that made its links and lost nothing, in the
// working directory, up to the numbered name stopped_at that it could not
// remove, if one stopped it, where it must say so.
std::string judge_finished(const std::vector<SourceFile> &files, const Tree &before, const Outcome &outcome,
			   const std::string &stopped_at, const std::string &expected_out,
			   const Setting &setting)
{
	std::ostringstream wrong;
	Tree expected = before;
	std::vector<SourceFile> made = files;
	bool stopped = false;
	for (SourceFile &file : made) {
		stopped = stopped || (!stopped_at.empty() && file.numbered == stopped_at);
		if (stopped)
			file.numbered.clear();
		else if (!file.numbered.empty())
			expected[file.numbered] = {.kind = Kind::link, .data = file.name};
	}
	std::string expected_err = stopped_at.empty() ? "" : cannot_remove(stopped_at, std::strerror(EISDIR));
	wrong << tree_difference(expected, read_tree("."));
	if (outcome.out != expected_out || outcome.err != expected_err)
		wrong << "printed \"" << outcome.out << "\" and \"" << outcome.err << "\"\n";
	wrong << judge_success(made, setting);
	return wrong.str();
}

// The files that the refusal cannot follow for another reason than the
// system's, one line each.
std::string unfollowed_by_the_system(const std::vector<SourceFile> &files,
				     const std::vector<Refusal> &refusals)
{
	std::ostringstream wrong;
	for (const SourceFile &file : files) {
		std::string system_text = file.before.error != 0 ? std::strerror(file.before.error) : "";
		for (const Refusal &refusal : refusals)
			if (refusal.source == file.name && !refusal.error.empty() &&
			    refusal.error != system_text && refusal.error != std::strerror(ELOOP))
				wrong << "cannot follow " << file.name << ", where the system says \""
				      << system_text << "\"\n";
	}
	return wrong.str();
}

// Whether the run, with a look failed, refused as it cannot list the
// directory.
bool listing_refused(const Setting &setting, const Outcome &outcome)
{
	return !setting.failed_look.empty() && outcome.status == 1 && outcome.out.empty() &&
	       outcome.err.rfind("cannot list the directory: ", 0) == 0;
}

// What is wrong with a refusal, in the working directory, which it left
// as it was: each file it cannot follow must be one the system cannot
// follow either, and doing the run by hand must lose a file of each source
// it names and of no other.
std::string judge_refusal(const std::vector<int> &sources, const std::vector<SourceFile> &files,
			  const std::vector<Refusal> &refusals, const Setting &setting)
{
	std::ostringstream wrong;
	// A failed look may leave the tool unable to follow what the system can,
	// and refuse what the run would not lose, but no more.
	if (setting.failed_look.empty())
		wrong << unfollowed_by_the_system(files, refusals);
	// The first files are the sources', in the order the run links them.
	std::size_t made = link_as_the_run_does(sources);
	std::vector<bool> lost;
	for (std::size_t i = 0; i < files.size(); ++i) {
		const SourceFile &file = files[i];
		bool linked = !file.numbered.empty() && i < made;
		lost.push_back(!(resolve(file.name, setting) == file.before) ||
			       (linked && !(resolve(file.numbered, setting) == file.before)));
		if (lost.back() && !named(refusals, file.name))
			wrong << "the run would lose " << file.name << ", which the refusal does not name\n";
	}
	// Refusals are held to be needed only where the loss can be shown here
	// by hand.  Where the directory ignores case, the tool still takes a
	// name in another case as a name of its own too, which cannot be done
	// here: its refusals are held to be needed on case-sensitive ones.
	// Where links stand that the system may guard, the tool must be safe on
	// a machine set either way, and this one is set only one way.
	if (setting.ignores_case || setting.guarded_links || !setting.failed_look.empty())
		return wrong.str();
	link_other_spellings(sources, made);
	for (std::size_t i = 0; i < files.size(); ++i) {
		const SourceFile &file = files[i];
		if (named(refusals, file.name) && !lost[i] && resolve(file.name, setting) == file.before &&
		    (file.numbered.empty() || i >= made || resolve(file.numbered, setting) == file.before))
			wrong << "refused " << file.name << ", which the run would not lose\n";
	}
	return wrong.str();
}

// Runs the tool in work, from the folder run, and judges what it did;
// returns what is wrong, or "".
std::string judge(const fs::path &run, const fs::path &work, const Setting &setting)
{
	fs::path previous = fs::current_path();
	fs::current_path(work);
	int score1 = 0;
	std::vector<int> sources = sources_in_cwd(score1);
	std::vector<SourceFile> files;
	for (std::size_t i = 0; i < sources.size(); ++i)
		for (const char *extension : {"dat", "ans"}) {
			std::string name = test_name(sources[i], extension);
			files.push_back({name, test_name(static_cast<int>(i) + 1, extension),
					 resolve(name, setting)});
		}
	const std::vector<SourceFile> untaken = untaken_links(files, setting);
	files.insert(files.end(), untaken.begin(), untaken.end());
	Tree before = read_tree(work);
	Tree pool_before = read_tree(work.parent_path() / "pool");
	const Resolution log = resolve("log", setting);
	fs::current_path(previous);

	Outcome outcome = run_tool(run, work,
				   Scenario{.appended_to = setting.log_grows ? "log" : "",
					    .rewritten = setting.log_rewritten ? "log" : "",
					    .fail_look = setting.failed_look});
	std::ostringstream wrong;
	if (!outcome.finished)
		return "the tool did not finish\n";
	if (setting.log_grows || setting.log_rewritten) {
		// Where there are tests, and a test file leads to it, the tool
		// looked at it.
		if (!sources.empty() &&
		    std::any_of(files.begin(), files.end(),
				[&log](const SourceFile &file) { return file.before == log; }) &&
		    !fs::exists(run / "injected"))
			wrong << "log did not change\n";
		std::ofstream(work / "log", std::ios::trunc) << "log";
	}
	fs::current_path(work);
	std::string pool_difference = tree_difference(pool_before, read_tree(work.parent_path() / "pool"));
	if (!pool_difference.empty())
		wrong << "pool changed:\n" << pool_difference;
	char stopped_at[64];
	if (outcome.status == 0 ||
	    (outcome.status == 1 &&
	     std::sscanf(outcome.err.c_str(), cannot_remove("%63[^:]", "").c_str(), stopped_at) == 1)) {
		std::string expected_out = summary(static_cast<int>(sources.size()), score1);
		wrong << judge_finished(files, before, outcome, outcome.status == 0 ? "" : stopped_at,
					outcome.status == 0 ? expected_out : "", setting);
	} else if (listing_refused(setting, outcome)) {
		wrong << tree_difference(before, read_tree(work));
	} else if (std::vector<Refusal> refusals; outcome.status != 1 || !outcome.out.empty() ||
						  !parse_refusals(outcome.err, refusals) ||
						  refusals.empty()) {
		wrong << "ended with status " << outcome.status << ", printing \"" << outcome.out
		      << "\" and \"" << outcome.err << "\"\n";
	} else {
		wrong << tree_difference(before, read_tree(work))
		      << judge_refusal(sources, files, refusals, setting);
		if (wrong.tellp() > 0)
			wrong << "the refusal:\n" << outcome.err;
	}
	fs::current_path(previous);
	return wrong.str();
}

// Empties a directory, read-only subdirectories and all.
void empty(const fs::path &dir)
{
	for (const auto &entry : fs::directory_iterator(dir)) {
		if (fs::is_directory(entry.symlink_status()))
			fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
		fs::remove_all(entry.path());
	}
}

// Under memcheck a run takes about a second, so fewer cases are run.
unsigned cases()
{
	unsigned otherwise = std::getenv("RENUMBER_TESTS_VALGRIND") != nullptr ? 64 : 800;
	const char *value = std::getenv("RENUMBER_TESTS_CASES");
	return value != nullptr && *value != '\0' ? static_cast<unsigned>(std::stoul(value)) : otherwise;
}

unsigned from_environment(const char *name, unsigned otherwise)
{
	const char *value = std::getenv(name);
	return value != nullptr && *value != '\0' ? static_cast<unsigned>(std::stoul(value)) : otherwise;
}

// Where the tests run as root, gives the links of the sticky directory st,
// if the case has one, to uid 65534, whose links the system guards from
// root there.  Returns whether it did.
bool give_away_sticky_links(const fs::path &work)
{
	if (geteuid() != 0 || !fs::exists(work / "st"))
		return false;
	for (const auto &entry : fs::directory_iterator(work / "st"))
		hand_to_unprivileged(entry.path());
	return true;
}

// Whether the file system keeps the birth time of the file.
bool keeps_birth_times(const fs::path &file)
{
	struct statx status;
	return statx(AT_FDCWD, file.c_str(), 0, STATX_BTIME, &status) == 0 &&
	       (status.stx_mask & STATX_BTIME) != 0;
}

// A look of the tool's that fails once, for a case of odd seed: some call of
// one of the calls that look, with an error the machine may give at any
// time, or none.
std::string failed_look(unsigned seed)
{
	Choices choose{std::mt19937(seed ^ 0x9e3779b9U)};
	if (choose.one_in(3))
		return "";
	std::string look = choose.of<std::string>(
		{"statx", "fstatat", "readlinkat", "open", "openat", "fstatfs", "statfs", "getdents64"});
	return look + ":" + std::to_string(1 + choose.below(12)) + ":" +
	       std::to_string(choose.of<int>({ELOOP, EIO, EPERM, ENOMEM, EACCES}));
}

// Runs cases from seed first on, in work, mounted as the caller made it.
void run_cases(const fs::path &scratch, const fs::path &work, unsigned first, unsigned cases,
	       const Setting &setting)
{
	fs::path pool = scratch / "pool";
	int failures = 0;
	for (unsigned seed = first; seed < first + cases && failures < 5; ++seed) {
		empty(work);
		empty(pool);
		std::string tree = random_tree(seed);
		make_tree(work, describe(in_directory(tree, work, 0)));
		make_tree(pool, describe("900.dat 001.ans back->../work/002.dat"));
		Setting this_case = setting;
		this_case.guarded_links = give_away_sticky_links(work);
		bool log_written = seed % 2 == 0 && keeps_birth_times(work / "log");
		this_case.log_grows = log_written && seed % 4 == 0;
		this_case.log_rewritten = log_written && seed % 4 == 2;
		this_case.failed_look = seed % 2 == 1 ? failed_look(seed) : "";
		fs::path run = scratch / "run";
		fs::create_directory(run);
		std::string wrong = judge(run, work, this_case);
		fs::remove_all(run);
		if (!wrong.empty()) {
			++failures;
			ADD_FAILURE() << "seed " << seed << ", " << setting.name
				      << (this_case.guarded_links ? ", the links in st/ uid 65534's" : "")
				      << (this_case.log_grows ? ", log growing at each look" : "")
				      << (this_case.log_rewritten ? ", log rewritten at each look" : "")
				      << (this_case.failed_look.empty()
						  ? ""
						  : ", with the failed look " + this_case.failed_look)
				      << ": .before = \"" << as_row(tree) << "\"\n"
				      << wrong;
		}
	}
	empty(work);
	empty(pool);
}

TEST(RandomDirectories, LoseNothingAndAreRefusedOnlyWhereARunWould)
{
	ScratchDir scratch;
	fs::create_directory(scratch.path / "work");
	fs::create_directory(scratch.path / "pool");
	run_cases(scratch.path, scratch.path / "work", from_environment("RENUMBER_TESTS_SEED", 1), cases(),
		  {false, true, "case-sensitive"});
}

// Each call of a case that ignores case goes through the case-folding
// server, which makes the case take some 40 times as long: fewer cases,
// split among tests that each end well inside their limit on a loaded
// machine.
constexpr unsigned case_folding_parts = 5;

struct CaseFoldingPart {
	bool unstable_inodes;
	unsigned part; // from 0
};

std::vector<CaseFoldingPart> case_folding_parts_of_both()
{
	std::vector<CaseFoldingPart> parts;
	for (bool unstable_inodes : {false, true})
		for (unsigned part = 0; part < case_folding_parts; ++part)
			parts.push_back({unstable_inodes, part});
	return parts;
}

std::string case_folding_part_name(const testing::TestParamInfo<CaseFoldingPart> &info)
{
	return (info.param.unstable_inodes ? "InodeForEachSpellingPart" : "Part") +
	       std::to_string(info.param.part + 1) + "of" + std::to_string(case_folding_parts);
}

void PrintTo(const CaseFoldingPart &part, std::ostream *out)
{
	*out << case_folding_part_name({part, 0});
}

class ThatIgnoreCase : public testing::TestWithParam<CaseFoldingPart> {};

TEST_P(ThatIgnoreCase, LoseNothingAndAreRefusedOnlyWhereARunWould)
{
	const CaseFoldingPart &part = GetParam();
	ScratchDir scratch;
	fs::path work = scratch.path / "work";
	fs::path backing = scratch.path / "work.backing";
	fs::create_directory(work);
	fs::create_directory(backing);
	fs::create_directory(scratch.path / "pool");
	const CaseFoldingMount mount(backing, work, part.unstable_inodes ? "unstable-inodes" : nullptr);
	if (!mount.mounted()) {
		skip("RandomDirectories.ThatIgnoreCase: " + mount.why());
		return;
	}
	const unsigned each = std::max(1U, cases() / 32 / case_folding_parts);
	run_cases(scratch.path, work, from_environment("RENUMBER_TESTS_SEED", 1) + (part.part * each), each,
		  {true, !part.unstable_inodes,
		   part.unstable_inodes ? "ignoring case, an inode number for each spelling"
					: "ignoring case"});
}

INSTANTIATE_TEST_SUITE_P(RandomDirectories, ThatIgnoreCase, testing::ValuesIn(case_folding_parts_of_both()),
			 case_folding_part_name);

} // namespace
