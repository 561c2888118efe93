// SPDX-License-Identifier: MIT
// Test directories written and read in a compact notation.
#ifndef RENUMBER_TESTS_TREE_NOTATION_H
#define RENUMBER_TESTS_TREE_NOTATION_H

#include <filesystem>
#include <map>
#include <ostream>
#include <string>

enum class Kind : unsigned char { file, directory, link };

struct Entry {
	Kind kind = Kind::file;
	unsigned mode = 0;          // permission bits; 0 for a link
	std::string data;           // a file's contents or a link's contents
	std::string same_file_as{}; // made as a hard link to this entry; not compared
	bool operator==(const Entry &other) const
	{
		return kind == other.kind && mode == other.mode && data == other.data;
	}
};

std::ostream &operator<<(std::ostream &out, const Entry &entry);

// A directory's entries by relative name ("dir/file" inside subdirectories).
using Tree = std::map<std::string, Entry>;

// Reads a space-separated description:
//   301        test 301, both files       301-305    tests 301 to 305
//   105.dat    a regular file (any name   302.dat:0  a regular file of mode 000
//              not all digits)            sub/x      a regular file in sub/
//   001.dat/   a directory holding a file x->001.dat a symbolic link to 001.dat
//                                        sub/x->y   one in sub/
//   sub/:311   an empty directory of mode 311    e->  an empty link, as FUSE may show one
//   301.dat=001.dat  a hard link to the regular file 001.dat
// A file's contents are its own name, so every source file is told apart.
// Any other token is a mistake in the test and throws std::invalid_argument.
Tree describe(const std::string &description);

// The name of a test's file, as the tool writes it: "%03d." and extension.
std::string test_name(int number, const char *extension);

// The links that renumber the listed tests (same test notation) to 001, 002, ...
std::string numbered(const std::string &tests);

std::string file_contents(const std::filesystem::path &path);

void make_tree(const std::filesystem::path &dir, const Tree &tree);
Tree read_tree(const std::filesystem::path &dir);

// The entries on which two trees differ, one line each; empty when equal.
std::string tree_difference(const Tree &expected, const Tree &actual);

#endif
