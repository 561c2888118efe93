/*
 * Turns a short text notation into a map of directory entries, creates such entries on disk, reads
 * a directory back into the same form and lists where two maps differ. The functions share one
 * text for each entry, its kind and then its octal mode and contents or its link contents, so
 * comparing directories comes down to comparing strings. The links that numbered returns are
 * written in the notation that describe reads. The scratch directory and the change to an ordinary
 * user serve tests that need a place of their own or permissions that are enforced.
 */
#include "fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string mode_text(unsigned mode)
{
	// Four octal digits and the terminator fit: 0644 gives "644", 0 gives "000" and 01777 gives
	// "1777".
	char text[8];
	std::snprintf(text, sizeof text, "%03o", mode & 07777);
	return text;
}

std::string regular_file(const std::string &name, unsigned mode = 0644)
{
	return "file " + mode_text(mode) + " " + name;
}

// Appends the source numbers of a test token ("301" or "301-305").
bool test_numbers(const std::string &token, std::vector<int> &numbers)
{
	int first = 0;
	int last = 0;
	char rest = 0;
	// The trailing %c catches leftover text. "301-305" matches two fields and "301-305x" three,
	// which is refused. "301" and "301.dat" both match one here, and the second scan tells them
	// apart: it matches one field for "301" but two for "301.dat".
	int matched = std::sscanf(token.c_str(), "%d-%d%c", &first, &last, &rest);
	if (matched == 1 && std::sscanf(token.c_str(), "%d%c", &first, &rest) == 1)
		last = first;
	else if (matched != 2)
		return false;
	for (int n = first; n <= last; ++n)
		numbers.push_back(n);
	return true;
}

std::string test_name(int number, const char *extension)
{
	char name[32];
	std::snprintf(name, sizeof name, "%03d.%s", number, extension);
	return name;
}

} // namespace

Tree describe(const std::string &description)
{
	Tree tree;
	std::istringstream tokens(description);
	std::string token;
	// The order of the branches matters: the arrow is looked for first, so a link whose contents
	// end in a slash or hold a colon is still a link. A name given twice keeps its last
	// description.
	while (tokens >> token) {
		std::vector<int> numbers;
		if (auto arrow = token.find("->"); arrow != std::string::npos) {
			tree[token.substr(0, arrow)] = "-> " + token.substr(arrow + 2);
		} else if (token.back() == '/') {
			token.pop_back();
			tree[token] = "dir 755";
			tree[token + "/keep"] = regular_file("keep");
		} else if (test_numbers(token, numbers)) {
			for (int n : numbers)
				for (const char *extension : {"dat", "ans"})
					tree[test_name(n, extension)] = regular_file(test_name(n, extension));
		} else if (auto colon = token.find(':'); colon != std::string::npos) {
			std::string name = token.substr(0, colon);
			tree[name] = regular_file(name, std::stoul(token.substr(colon + 1), nullptr, 8));
		} else {
			tree[token] = regular_file(token);
		}
	}
	return tree;
}

std::string numbered(const std::string &tests)
{
	std::istringstream tokens(tests);
	std::string token;
	std::string links;
	// Counts on across tokens: "301-302 101" links 001 to 301, 002 to 302 and 003 to 101.
	int target = 1;
	while (tokens >> token) {
		std::vector<int> numbers;
		if (!test_numbers(token, numbers))
			std::abort();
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
	// A file that cannot be opened yields an empty string, not an error.
	std::ifstream file(path);
	std::ostringstream contents;
	contents << file.rdbuf();
	return contents.str();
}

void make_tree(const fs::path &dir, const Tree &tree)
{
	// The map is sorted by name, so a directory comes before the entries in it ("001.dat" before
	// "001.dat/keep") and exists when they are created.
	for (const auto &[name, what] : tree) {
		fs::path path = dir / name;
		std::istringstream fields(what);
		std::string kind;
		std::string mode;
		std::string rest;
		fields >> kind >> mode;
		std::getline(fields >> std::ws, rest);
		if (kind == "->") {
			fs::create_symlink(mode, path);
		} else if (kind == "dir") {
			fs::create_directory(path);
			chmod(path.c_str(), std::stoul(mode, nullptr, 8));
		} else {
			// Created writable and given its mode only after the write, so that mode 000 works too
			// and the umask has no say. O_EXCL makes an entry that already stands abort the test.
			int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
			if (fd < 0 ||
			    write(fd, rest.data(), rest.size()) != static_cast<ssize_t>(rest.size()))
				std::abort();
			fchmod(fd, std::stoul(mode, nullptr, 8));
			close(fd);
		}
	}
}

Tree read_tree(const fs::path &dir)
{
	Tree tree;
	// The iterator does not descend through links to directories, so a link to "." causes no
	// endless walk.
	for (const auto &entry : fs::recursive_directory_iterator(dir)) {
		std::string name = entry.path().lexically_relative(dir).string();
		struct stat st {};
		// lstat looks at the link itself; stat would describe what it leads to.
		lstat(entry.path().c_str(), &st);
		if (S_ISLNK(st.st_mode)) {
			tree[name] = "-> " + fs::read_symlink(entry.path()).string();
		} else if (S_ISDIR(st.st_mode)) {
			tree[name] = "dir " + mode_text(st.st_mode);
		} else {
			tree[name] = "file " + mode_text(st.st_mode) + " " + file_contents(entry.path());
		}
	}
	return tree;
}

std::string tree_difference(const Tree &expected, const Tree &actual)
{
	std::string difference;
	for (const auto &[name, what] : expected) {
		auto found = actual.find(name);
		if (found == actual.end())
			difference += name + ": missing, expected " + what + "\n";
		else if (found->second != what)
			difference += name + ": " + found->second + ", expected " + what + "\n";
	}
	// The first pass found missing and changed entries; this one adds only names that expected
	// lacks, so no entry is listed twice.
	for (const auto &[name, what] : actual)
		if (expected.count(name) == 0)
			difference += name + ": unexpected " + what + "\n";
	return difference;
}

ScratchDir::ScratchDir()
{
	// An array, as mkdtemp writes the final name over the X's. It creates the directory with mode
	// 0700, which would shut out the user that become_nobody switches to, hence the chmod.
	char name[] = "/tmp/renumber_tests.XXXXXX";
	if (mkdtemp(name) == nullptr || chmod(name, 0755) < 0)
		std::abort();
	path = name;
}

ScratchDir::~ScratchDir()
{
	// With an error code remove_all reports a failed removal there instead of throwing out of the
	// destructor.
	std::error_code ignored;
	fs::remove_all(path, ignored);
}

void become_nobody()
{
	// The user ID goes last: once it is given up, the process may no longer change its groups.
	if (setgroups(0, nullptr) < 0 || setgid(65534) < 0 || setuid(65534) < 0)
		std::abort();
}
