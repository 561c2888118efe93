// SPDX-License-Identifier: MIT
#include "looked_at.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The slot where the search for the name in known_dirs[dir] starts.
unsigned slot_of(int dir, const char *name, std::size_t length)
{
	// FNV-1a, started from a basis with the directory's index mixed in, so that one name looked up
	// in two directories starts at two different slots.
	std::uint32_t hash = 2166136261U ^ static_cast<std::uint32_t>(dir);
	for (std::size_t at = 0; at < length; ++at)
		hash = (hash ^ static_cast<unsigned char>(name[at])) * 16777619U;
	return hash & (name_slots - 1);
}

bool is(const LookedAt &table, const KnownName &known, int dir, const char *name, std::size_t length)
{
	// Kept names have no terminating null, so the lengths must agree before the bytes are
	// compared.
	return known.dir == dir && known.length == length &&
	       std::memcmp(table.bytes + known.name, name, length) == 0;
}

// Keeps bytes in the table, which has room for them.  Returns where.
std::size_t keep_bytes(LookedAt &table, const char *bytes, std::size_t length)
{
	std::memcpy(table.bytes + table.used, bytes, length);
	// With 10 bytes used, keeping 3 makes it 13 and returns 10, the offset where they begin.
	table.used += length;
	return table.used - length;
}

} // namespace

void start_looking(LookedAt &table)
{
	table.dirs = 1;
	table.known_dirs[working_directory] = {AT_FDCWD, 0, -1, false, {}};
	table.names = 0;
	// A zero slot is an empty one and ends a search, so the slots must be cleared whenever the
	// count of names goes back to 0.
	std::memset(table.slots, 0, sizeof table.slots);
	table.used = 0;
}

void stop_looking(LookedAt &table)
{
	// Starts past the working directory, whose AT_FDCWD is no descriptor to close.
	for (int dir = working_directory + 1; dir < table.dirs; ++dir)
		if (table.known_dirs[dir].fd != closed_dir)
			close(table.known_dirs[dir].fd);
	table.dirs = 1;
}

bool forget_all_but(LookedAt &table, int keep)
{
	bool closed = false;
	for (int dir = working_directory + 1; dir < table.dirs; ++dir)
		if (dir != keep && table.known_dirs[dir].fd != closed_dir) {
			close(table.known_dirs[dir].fd);
			// The entry stays in its place, marked closed, so that indexes into known_dirs keep
			// their meaning; its room is not given back.
			table.known_dirs[dir].fd = closed_dir;
			closed = true;
		}
	// Names go all at once, as one may say it entered a directory that is now closed.
	table.names = 0;
	std::memset(table.slots, 0, sizeof table.slots);
	table.used = 0;
	return closed;
}

const KnownName *known_name(const LookedAt &table, int dir, const char *name, std::size_t length)
{
	// The search ends because at most 4096 names share 8192 slots, which leaves an empty one to
	// meet.
	for (unsigned slot = slot_of(dir, name, length); table.slots[slot] != 0;
	     slot = (slot + 1) & (name_slots - 1)) {
		const KnownName &known = table.known_names[table.slots[slot] - 1];
		if (is(table, known, dir, name, length))
			return &known;
	}
	return nullptr;
}

void keep_name(LookedAt &table, int dir, const char *name, std::size_t length, const KnownName &what)
{
	unsigned slot = slot_of(dir, name, length);
	for (; table.slots[slot] != 0; slot = (slot + 1) & (name_slots - 1)) {
		KnownName &known = table.known_names[table.slots[slot] - 1];
		if (is(table, known, dir, name, length)) {
			// Only what the name is changes; the places of its bytes and of its text stay.
			known = {dir,        known.name,        known.length, what.named,
				 known.text, known.text_length, what.entered, what.error};
			return;
		}
	}
	if (table.names == max_known_names || length > known_bytes - table.used)
		return;
	auto name_at = static_cast<unsigned>(keep_bytes(table, name, length));
	table.known_names[table.names] = {
		dir, name_at, static_cast<unsigned>(length), what.named, 0, 0, what.entered, what.error};
	// The loop above stopped at this empty slot. The first name, at index 0, is stored as 1.
	table.slots[slot] = static_cast<unsigned short>(++table.names);
}

void keep_link(LookedAt &table, int dir, const char *name, std::size_t length, const char *text,
	       std::size_t text_length)
{
	// Room for name and text is checked together, before either is copied.
	if (known_name(table, dir, name, length) != nullptr || table.names == max_known_names ||
	    length + text_length > known_bytes - table.used)
		return;
	auto name_at = static_cast<unsigned>(keep_bytes(table, name, length));
	auto text_at = static_cast<unsigned>(keep_bytes(table, text, text_length));
	unsigned slot = slot_of(dir, name, length);
	while (table.slots[slot] != 0)
		slot = (slot + 1) & (name_slots - 1);
	table.known_names[table.names] = {dir,         name_at, static_cast<unsigned>(length),
					  Named::link, text_at, static_cast<unsigned>(text_length),
					  -1,          0};
	table.slots[slot] = static_cast<unsigned short>(++table.names);
}

int keep_dir(LookedAt &table, int fd, long file_system, int from)
{
	if (table.dirs == max_known_dirs)
		return -1;
	table.known_dirs[table.dirs] = {fd, file_system, from, false, {}};
	return table.dirs++;
}
