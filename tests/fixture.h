// Test directories written and read in a compact notation.
#ifndef RENUMBER_TESTS_FIXTURE_H
#define RENUMBER_TESTS_FIXTURE_H

#include <filesystem>
#include <map>
#include <string>

// A directory's entries by relative name ("dir/file" inside subdirectories),
// each described as "file <mode> <contents>", "dir <mode>" or "-> <link contents>".
using Tree = std::map<std::string, std::string>;

// Reads a space-separated description:
//   301        test 301, both files       301-305    tests 301 to 305
//   105.dat    one regular file           302.dat:0  a regular file of mode 000
//   001.dat/   a directory holding a file 001.dat->x a symbolic link to x
// A file's contents are its own name, so every source file is told apart.
Tree describe(const std::string &description);

// The links that renumber the listed tests (same test notation) to 001, 002, ...
std::string numbered(const std::string &tests);

std::string file_contents(const std::filesystem::path &path);

void make_tree(const std::filesystem::path &dir, const Tree &tree);
Tree read_tree(const std::filesystem::path &dir);

// The entries on which two trees differ, one line each; empty when equal.
std::string tree_difference(const Tree &expected, const Tree &actual);

// A fresh directory that everyone may enter, removed with all it holds.
struct ScratchDir {
	ScratchDir();
	~ScratchDir();
	ScratchDir(const ScratchDir &) = delete;
	ScratchDir &operator=(const ScratchDir &) = delete;
	std::filesystem::path path;
};

// Makes the calling process uid/gid 65534, an ordinary user for whom
// permissions are checked; aborts if it cannot.
void become_nobody();

#endif
