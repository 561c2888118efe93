// SPDX-License-Identifier: MIT
// Preloaded into the tool by every end-to-end case: the tool builds every
// name in a fixed buffer and must allocate nothing, so an allocation ends it
// with status 125 and a line on stderr that says so.  The one exception is
// the C library's own: some releases' strerror allocates as it looks for a
// translation of the text, which is none of the tool's doing; while it
// runs, memory comes from a fixed arena here.
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <locale.h>
#include <unistd.h>

namespace {

bool in_strerror = false;
constexpr std::size_t align = alignof(std::max_align_t);
alignas(align) char arena[64 * 1024];
std::size_t used = 0;

[[noreturn]] void refuse()
{
	static const char message[] = "the tool allocated memory\n";
	ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
	static_cast<void>(written); // nothing more to be done if it fails
	_exit(125);
}

// A block of the arena, its size kept in front of it; memory is never
// reused, so it is all zeros.
void *allocate(std::size_t size)
{
	if (!in_strerror)
		refuse();
	std::size_t whole = align + ((size + align - 1) / align * align);
	if (size > sizeof arena || whole > sizeof arena - used) {
		errno = ENOMEM;
		return nullptr;
	}
	char *block = arena + used;
	used += whole;
	std::memcpy(block, &size, sizeof size);
	return block + align;
}

bool from_arena(const void *memory)
{
	const char *byte = static_cast<const char *>(memory);
	return byte >= arena && byte < arena + sizeof arena;
}

} // namespace

extern "C" {
char *strerror(int error)
{
	in_strerror = true;
	char *text = strerror_l(error, newlocale(LC_ALL_MASK, "C", nullptr));
	in_strerror = false;
	return text;
}
void *malloc(std::size_t size)
{
	return allocate(size);
}
void *calloc(std::size_t count, std::size_t size)
{
	if (size != 0 && count > sizeof arena / size)
		return allocate(sizeof arena + 1);
	return allocate(count * size);
}
// cppcheck-suppress constParameterPointer ; the C library's signature
void *realloc(void *old, std::size_t size)
{
	void *memory = allocate(size);
	if (memory != nullptr && old != nullptr) {
		std::size_t old_size = 0;
		std::memcpy(&old_size, static_cast<char *>(old) - align, sizeof old_size);
		std::memcpy(memory, old, old_size < size ? old_size : size);
	}
	return memory;
}
void *aligned_alloc(std::size_t /*alignment*/, std::size_t /*size*/)
{
	refuse();
}
int posix_memalign(void ** /*result*/, std::size_t /*alignment*/, std::size_t /*size*/)
{
	refuse();
}
// cppcheck-suppress [constParameter, constParameterPointer] ; the C library's signature
void free(void *memory)
{
	if (memory != nullptr && !from_arena(memory))
		refuse();
}
}
