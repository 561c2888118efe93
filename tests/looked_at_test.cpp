// SPDX-License-Identifier: MIT
// The table of what the check has looked at, called directly: it knows
// what it was told, of the directory it was told it of, up to its limits,
// whatever the memory it lies in held before, and lets go of its
// descriptors.
#include "looked_at.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Fills the table to its limits: every name, links and others, and every
// directory it has room for.
void fill(LookedAt &table)
{
	for (int n = 0; n < max_known_names; ++n) {
		std::string name = std::to_string(n) + "n";
		if (n % 2 == 0)
			keep_link(table, working_directory, name.data(), name.size(), "x", 1);
		else
			keep_name(table, working_directory, name.data(), name.size(),
				  name_that_is(Named::no_link));
	}
	while (keep_dir(table, AT_FDCWD, 0, working_directory) >= 0)
		;
}

// A table started again after it was filled, as the check's table starts
// in memory that held another's.
std::unique_ptr<LookedAt> started_table()
{
	auto table = std::make_unique<LookedAt>();
	start_looking(*table);
	fill(*table);
	start_looking(*table);
	return table;
}

const KnownName *known(const LookedAt &table, int dir, const std::string &name)
{
	return known_name(table, dir, name.data(), name.size());
}

bool is_open(int fd)
{
	return fcntl(fd, F_GETFD) >= 0;
}

TEST(LookedAt, StartsKnowingTheWorkingDirectoryAlone)
{
	auto table = started_table();
	EXPECT_EQ(table->dirs, 1);
	EXPECT_EQ(table->known_dirs[working_directory].fd, AT_FDCWD);
	EXPECT_FALSE(table->known_dirs[working_directory].looked_at);
	EXPECT_EQ(known(*table, working_directory, "0n"), nullptr);
	EXPECT_EQ(known(*table, working_directory, root_name), nullptr);
	EXPECT_EQ(keep_dir(*table, AT_FDCWD, 0, working_directory), 1);
}

TEST(LookedAt, KnowsANameOfItsDirectoryAsItWasLastTold)
{
	auto table = started_table();
	keep_name(*table, working_directory, "sub", 3, name_that_is(Named::no_link));
	ASSERT_NE(known(*table, working_directory, "sub"), nullptr);
	EXPECT_EQ(known(*table, working_directory, "sub")->named, Named::no_link);
	EXPECT_EQ(known(*table, 1, "sub"), nullptr);
	EXPECT_EQ(known(*table, working_directory, "su"), nullptr);
	EXPECT_EQ(known(*table, working_directory, "subs"), nullptr);

	keep_name(*table, working_directory, "sub", 3, name_that_is(Named::directory, 1));
	EXPECT_EQ(known(*table, working_directory, "sub")->named, Named::directory);
	EXPECT_EQ(known(*table, working_directory, "sub")->entered, 1);

	keep_name(*table, 1, "gone", 4, name_that_is(Named::nowhere, -1, ENOENT));
	EXPECT_EQ(known(*table, 1, "gone")->error, ENOENT);

	keep_link(*table, 1, "l", 1, "../x", 4);
	const KnownName *link = known(*table, 1, "l");
	ASSERT_NE(link, nullptr);
	EXPECT_EQ(link->named, Named::link);
	EXPECT_EQ(std::string(text_of(*table, *link), link->text_length), "../x");
}

TEST(LookedAt, KeepsAsManyNamesAsItHasRoomFor)
{
	auto table = started_table();
	fill(*table);
	int unknown = 0;
	for (int n = 0; n < max_known_names; ++n)
		unknown += known(*table, working_directory, std::to_string(n) + "n") == nullptr ? 1 : 0;
	EXPECT_EQ(unknown, 0) << "of the names kept";
	keep_name(*table, working_directory, "past", 4, name_that_is(Named::no_link));
	keep_link(*table, working_directory, "link", 4, "x", 1);
	EXPECT_EQ(known(*table, working_directory, "past"), nullptr);
	EXPECT_EQ(known(*table, working_directory, "link"), nullptr);
}

TEST(LookedAt, KeepsAsManyBytesAsItHasRoomFor)
{
	auto table = started_table();
	const std::string text(known_bytes, 'd');
	// A name and its text one byte more than the room, then as much.
	keep_link(*table, working_directory, "l", 1, text.data(), known_bytes);
	EXPECT_EQ(known(*table, working_directory, "l"), nullptr);
	keep_link(*table, working_directory, "l", 1, text.data(), known_bytes - 1);
	ASSERT_NE(known(*table, working_directory, "l"), nullptr);
	EXPECT_EQ(known(*table, working_directory, "l")->text_length, known_bytes - 1);
	keep_name(*table, working_directory, "m", 1, name_that_is(Named::no_link));
	EXPECT_EQ(known(*table, working_directory, "m"), nullptr);

	// A name of one byte where one is left.
	auto other = started_table();
	keep_link(*other, working_directory, "l", 1, text.data(), known_bytes - 2);
	keep_name(*other, working_directory, "mm", 2, name_that_is(Named::no_link));
	keep_name(*other, working_directory, "m", 1, name_that_is(Named::no_link));
	EXPECT_EQ(known(*other, working_directory, "mm"), nullptr);
	EXPECT_NE(known(*other, working_directory, "m"), nullptr);
}

TEST(LookedAt, KeepsAsManyDirectoriesAsItHasRoomFor)
{
	auto table = started_table();
	for (int dir = 1; dir < max_known_dirs; ++dir)
		EXPECT_EQ(keep_dir(*table, AT_FDCWD, 0, working_directory), dir);
	EXPECT_EQ(keep_dir(*table, AT_FDCWD, 0, working_directory), -1);
}

TEST(LookedAt, LetsGoOfItsDirectories)
{
	auto table = started_table();
	int kept = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
	int other = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
	ASSERT_EQ(keep_dir(*table, kept, 0, working_directory), 1);
	ASSERT_EQ(keep_dir(*table, other, 0, 1), 2);
	keep_name(*table, working_directory, "sub", 3, name_that_is(Named::directory, 1));

	EXPECT_TRUE(forget_all_but(*table, 1));
	EXPECT_TRUE(is_open(kept));
	EXPECT_FALSE(is_open(other));
	EXPECT_EQ(table->known_dirs[2].fd, closed_dir);
	EXPECT_EQ(known(*table, working_directory, "sub"), nullptr);
	EXPECT_FALSE(forget_all_but(*table, 1));

	stop_looking(*table);
	EXPECT_FALSE(is_open(kept));
	EXPECT_EQ(table->dirs, 1);
}

} // namespace
