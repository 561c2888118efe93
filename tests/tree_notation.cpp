// SPDX-License-Identifier: MIT
#include "tree_notation.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The names of regular files, in subdirectories too: any but those of tests
// and ranges of them.
const std::string name = R"([^\s:=]*[^\s/:=0-9-][^\s:=]*)";
// The whole token must match, so "301" leaves the second group unmatched while "301-305" fills
// both.
const std::regex tests_token(R"((\d+)(?:-(\d+))?)");
// The pattern for a name demands at least one character that is not a digit, hyphen, slash, colon
// or equals sign, so "301-305" cannot pass for a file while "sub/301x" can.
const std::regex file_token("(" + name + ")(?::([0-7]+))?");
const std::regex directory_token(R"(([^\s/:=]+)/(?::([0-7]+))?)");
// The first group is lazy, so the name ends at the first arrow; the second may be empty, which is
// how "e->" describes an empty link.
const std::regex link_token(R"(([^\s]+?)->(.*))");
const std::regex hard_link_token("(" + name + ")=(" + name + ")");

// The source numbers of a test token ("301" or "301-305"); none if it is not one.
std::vector<int> test_numbers(const std::string &token)
{
	std::smatch match;
	if (!std::regex_match(token, match, tests_token))
		return {};
	// A range that runs backwards, such as "305-301", yields no numbers, so callers reject it just
	// like a token that is not a test.
	int first = std::stoi(match[1]);
	int last = match[2].matched ? std::stoi(match[2]) : first;
	std::vector<int> numbers;
	for (int n = first; n <= last; ++n)
		numbers.push_back(n);
	return numbers;
}

// The contents of a file that its owner may have made unreadable.
std::string readable_contents(const fs::path &path, unsigned mode)
{
	// Without the owner's read bit, the bit is added for the read and then taken away again, so
	// that looking at a tree leaves its modes as they were.
	if ((mode & 0400) != 0)
		return file_contents(path);
	fs::permissions(path, fs::perms::owner_read, fs::perm_options::add);
	std::string contents = file_contents(path);
	fs::permissions(path, fs::perms::owner_read, fs::perm_options::remove);
	return contents;
}

Entry regular_file(const std::string &contents, unsigned mode = 0644)
{
	return {.kind = Kind::file, .mode = mode, .data = contents};
}

} // namespace

std::ostream &operator<<(std::ostream &out, const Entry &entry)
{
	// Modes here have at most four octal digits, as 1777 has; mode 0 prints as 000.
	char mode[8];
	std::snprintf(mode, sizeof mode, "%03o", entry.mode);
	switch (entry.kind) {
	case Kind::file:
		return out << "file " << mode << " \"" << entry.data << "\"";
	case Kind::directory:
		return out << "directory " << mode;
	case Kind::link:
		return out << "link to " << entry.data;
	}
	return out;
}

Tree describe(const std::string &description)
{
	Tree tree;
	std::istringstream tokens(description);
	for (std::string token; tokens >> token;) {
		std::smatch match;
		// Links are tried first because "x->y" also fits the pattern of a file name, and would
		// otherwise become a regular file of that name.
		if (std::regex_match(token, match, link_token)) {
			tree[match[1]] = {.kind = Kind::link, .data = match[2]};
		} else if (std::regex_match(token, match, hard_link_token)) {
			// The contents expected are those of the file shared: "301.dat=001.dat" gives 301.dat
			// the text "001.dat", with mode 0644.
			tree[match[1]] = regular_file(match[2]);
			tree[match[1]].same_file_as = match[2];
		} else if (std::regex_match(token, match, directory_token) && match[2].matched) {
			// The mode is read as octal, and no keep file is added, so the directory stays empty.
			tree[match[1]] = {.kind = Kind::directory,
					  .mode = static_cast<unsigned>(std::stoul(match[2], nullptr, 8)),
					  .data = ""};
		} else if (std::regex_match(token, match, directory_token)) {
			tree[match[1]] = {.kind = Kind::directory, .mode = 0755, .data = ""};
			// This file makes the directory non-empty. It holds just "keep", not its path as other
			// files in subdirectories do.
			tree[match[1].str() + "/keep"] = regular_file("keep");
		} else if (std::regex_match(token, match, file_token)) {
			tree[match[1]] = regular_file(
				match[1], match[2].matched ? std::stoul(match[2], nullptr, 8) : 0644);
		} else if (std::vector<int> numbers = test_numbers(token); !numbers.empty()) {
			// Each number stands for two files: "301-302" adds 301.dat, 301.ans, 302.dat and
			// 302.ans.
			for (int n : numbers)
				for (const char *extension : {"dat", "ans"})
					tree[test_name(n, extension)] = regular_file(test_name(n, extension));
		} else {
			throw std::invalid_argument("no such entry in the test notation: " + token);
		}
	}
	return tree;
}

std::string test_name(int number, const char *extension)
{
	// The width pads but never cuts: 1 gives "001.dat" and 1010 gives "1010.dat".
	char text[32];
	std::snprintf(text, sizeof text, "%03d.%s", number, extension);
	return text;
}

std::string numbered(const std::string &tests)
{
	std::istringstream tokens(tests);
	std::string links;
	// The target number runs on across tokens, in the order given: "301 101" links 001 to 301 and
	// 002 to 101. The result is itself in the notation that describe reads, and its trailing space
	// lets more entries be appended.
	int target = 1;
	for (std::string token; tokens >> token;) {
		std::vector<int> numbers = test_numbers(token);
		if (numbers.empty())
			throw std::invalid_argument("not a test number or range: " + token);
		for (int n : numbers) {
			for (const char *extension : {"dat", "ans"})
				links += test_name(target, extension) + "->" + test_name(n, extension) + " ";
			++target;
		}
	}
	return links;
}

std::string file_contents(const fs::path &path)
{
	// A file that cannot be opened reads as an empty string, without an exception.
	std::ifstream file(path);
	std::ostringstream contents;
	contents << file.rdbuf();
	return contents.str();
}

void make_tree(const fs::path &dir, const Tree &tree)
{
	// The map's order puts "d" before "d/log", so a directory exists before anything is made in
	// it.
	for (const auto &[name, entry] : tree) {
		fs::path path = dir / name;
		if (!entry.same_file_as.empty())
			continue; // once the file it shares is made
		switch (entry.kind) {
		case Kind::link:
			fs::create_symlink(entry.data, path);
			break;
		case Kind::directory:
			fs::create_directory(path);
			break;
		case Kind::file: {
			// The temporary stream closes at the end of this statement, so the contents are
			// written before a mode such as 000 could forbid it. Setting the mode afterwards also
			// overrides the umask.
			std::ofstream(path) << entry.data;
			fs::permissions(path, static_cast<fs::perms>(entry.mode));
			break;
		}
		}
	}
	// Hard links need a second pass because the shared file may sort later: in "001.dat=301.dat",
	// the first pass reaches 001.dat before 301.dat exists.
	for (const auto &[name, entry] : tree)
		if (!entry.same_file_as.empty())
			fs::create_hard_link(dir / entry.same_file_as, dir / name);
	// Directories last, as their mode may forbid making what they hold.
	for (const auto &[name, entry] : tree)
		if (entry.kind == Kind::directory)
			fs::permissions(dir / name, static_cast<fs::perms>(entry.mode));
}

namespace {

// A link's contents, read as the tool reads them: a link of none, which a
// FUSE server may give, reads as "".  libstdc++ 14's read_symlink takes
// readlink's 0 for a buffer too small, and fails with ENAMETOOLONG.
std::string link_contents(const fs::path &link)
{
	char contents[PATH_MAX];
	ssize_t length = readlink(link.c_str(), contents, sizeof contents);
	// readlink cuts long contents without saying so, so a completely filled buffer counts as too
	// long.
	if (length < 0 || length == static_cast<ssize_t>(sizeof contents))
		throw fs::filesystem_error(
			"cannot read the link", link,
			std::error_code(length < 0 ? errno : ENAMETOOLONG, std::generic_category()));
	// readlink adds no terminating null, so the length must be passed along.
	return {contents, static_cast<std::size_t>(length)};
}

} // namespace

Tree read_tree(const fs::path &dir)
{
	Tree tree;
	// A directory that its owner may not read is read as empty.
	for (const auto &item :
	     fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied)) {
		// Paths relative to dir give the same keys as describe, such as "sub/x", so the two trees
		// can be compared.
		std::string name = item.path().lexically_relative(dir).string();
		auto mode = static_cast<unsigned>(item.symlink_status().permissions()) & 07777;
		// The link test must come first, as is_directory follows links and would record "here->."
		// as a directory. The mode of a link is left at 0, matching what describe gives. The
		// iterator does not descend through such links, so they cause no endless walk.
		if (item.is_symlink())
			tree[name] = {.kind = Kind::link, .data = link_contents(item.path())};
		else if (item.is_directory())
			tree[name] = {.kind = Kind::directory, .mode = mode, .data = ""};
		else
			tree[name] = regular_file(readable_contents(item.path(), mode), mode);
	}
	return tree;
}

std::string tree_difference(const Tree &expected, const Tree &actual)
{
	std::ostringstream difference;
	// This pass finds entries that are missing or differ; the one over actual finds only the extra
	// names, so no name is reported twice.
	for (const auto &[name, entry] : expected) {
		auto found = actual.find(name);
		if (found == actual.end())
			difference << name << ": missing, expected " << entry << "\n";
		else if (!(found->second == entry))
			difference << name << ": " << found->second << ", expected " << entry << "\n";
	}
	for (const auto &[name, entry] : actual)
		if (!expected.contains(name))
			difference << name << ": unexpected " << entry << "\n";
	return difference.str();
}
