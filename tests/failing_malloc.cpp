// SPDX-License-Identifier: MIT
// An allocator that never allocates, linked into a test build of timestamp
// (which is linked dynamically, so the C library's own calls come here
// too): what a process meets when memory is exhausted.  stdio then gets
// no buffer for stdout.

#include <cerrno>
#include <cstddef>

namespace {
void *refuse() noexcept
{
	errno = ENOMEM;
	return nullptr;
}
} // namespace

extern "C" {
void *malloc(std::size_t /*size*/) noexcept { return refuse(); }
void *calloc(std::size_t /*count*/, std::size_t /*size*/) noexcept { return refuse(); }
void *realloc(void * /*old*/, std::size_t /*size*/) noexcept { return refuse(); }
void *reallocarray(void * /*old*/, std::size_t /*count*/, std::size_t /*size*/) noexcept
{
	return refuse();
}
void *aligned_alloc(std::size_t /*alignment*/, std::size_t /*size*/) noexcept { return refuse(); }
void *memalign(std::size_t /*alignment*/, std::size_t /*size*/) noexcept { return refuse(); }
void *valloc(std::size_t /*size*/) noexcept { return refuse(); }
void *pvalloc(std::size_t /*size*/) noexcept { return refuse(); }
int posix_memalign(void ** /*result*/, std::size_t /*alignment*/, std::size_t /*size*/) noexcept
{
	return ENOMEM;
}
// Nothing was ever handed out here; what the dynamic loader allocated
// before it found this allocator is its own to keep.
void free(void * /*block*/) noexcept {}
}
