// SPDX-License-Identifier: MIT
// An allocator that never allocates, linked into a test build of timestamp
// (dynamically against glibc, statically against musl: either way the C
// library's own calls come here too): what a process meets when memory is
// exhausted.  glibc's stdio then gets no buffer for stdout.

// C headers, as the program has: this builds against its C library.
#include <errno.h>
#include <stddef.h>

namespace {
void *refuse()
{
	errno = ENOMEM;
	return nullptr;
}
} // namespace

extern "C" {
void *malloc(size_t /*size*/) { return refuse(); }
void *calloc(size_t /*count*/, size_t /*size*/) { return refuse(); }
void *realloc(void * /*old*/, size_t /*size*/) { return refuse(); }
void *reallocarray(void * /*old*/, size_t /*count*/, size_t /*size*/)
{
	return refuse();
}
void *aligned_alloc(size_t /*alignment*/, size_t /*size*/) { return refuse(); }
void *memalign(size_t /*alignment*/, size_t /*size*/) { return refuse(); }
void *valloc(size_t /*size*/) { return refuse(); }
void *pvalloc(size_t /*size*/) { return refuse(); }
int posix_memalign(void ** /*result*/, size_t /*alignment*/, size_t /*size*/)
{
	return ENOMEM;
}
// Nothing was ever handed out here; what the dynamic loader allocated
// before it found this allocator is its own to keep.
void free(void * /*block*/) {}
}
