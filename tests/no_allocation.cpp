// SPDX-License-Identifier: MIT
// Preloaded into the tool by every end-to-end case: the tool builds every
// name in a fixed buffer and must allocate nothing, so any call of the
// allocator ends it with status 125 and a line on stderr that says so.
#include <cstddef>
#include <unistd.h>

namespace {

[[noreturn]] void refuse()
{
	static const char message[] = "the tool allocated memory\n";
	if (write(STDERR_FILENO, message, sizeof message - 1) < 0)
		_exit(125); // nothing more to be done
	_exit(125);
}

} // namespace

extern "C" {
void *malloc(std::size_t /*size*/)
{
	refuse();
}
void *calloc(std::size_t /*count*/, std::size_t /*size*/)
{
	refuse();
}
void *realloc(void * /*old*/, std::size_t /*size*/)
{
	refuse();
}
void *aligned_alloc(std::size_t /*alignment*/, std::size_t /*size*/)
{
	refuse();
}
int posix_memalign(void ** /*result*/, std::size_t /*alignment*/, std::size_t /*size*/)
{
	refuse();
}
// cppcheck-suppress constParameter ; the C library's signature
void free(void *memory)
{
	if (memory != nullptr)
		refuse();
}
}
