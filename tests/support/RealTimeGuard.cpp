/*
 * Counts forbidden calls made on a thread while it has a realtime_guard::Scope alive. It replaces
 * the global operator new and delete, the malloc family, pthread_mutex_lock and trylock, and
 * several POSIX file calls. Each replacement bumps a process-wide atomic counter only if the
 * calling thread's scope depth is above zero, then forwards to the real function. The real
 * function is found through dlsym(RTLD_NEXT) or, for malloc, through the C library's internal
 * names. LockWatch separately counts how often its thread takes one chosen mutex, inside a scope
 * or not. The four getters read the running totals.
 */
#include "RealTimeGuard.h"

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>
#include <unistd.h>

namespace
{
// A depth rather than a flag, so nested scopes work; counting stops only when the outermost one
// ends.
thread_local int activeScopes = 0;
thread_local const void* watchedMutex = nullptr;
// Counted whether or not a Scope is active on the thread.
thread_local std::size_t watchedTakes = 0;
// Shared by all threads. Relaxed ordering is enough because only the totals are read, never used
// to order other memory.
std::atomic<std::size_t> allocations { 0 }, frees { 0 }, locks { 0 }, fileCalls { 0 };

void tally (std::atomic<std::size_t>& counter) noexcept
{
    if (activeScopes > 0)
        counter.fetch_add (1, std::memory_order_relaxed);
}

// A zero-byte request asks malloc for one byte, so operator new still gets a block of its own.
void* allocateOrNull (std::size_t bytes) noexcept
{
    tally (allocations);
    return std::malloc (bytes == 0 ? 1 : bytes);
}

void* allocate (std::size_t bytes)
{
    if (void* block = allocateOrNull (bytes))
        return block;
    throw std::bad_alloc();
}

// Deleting null counts as no release.
void release (void* block) noexcept
{
    if (block != nullptr)
        tally (frees);
    std::free (block);
}

// The C library's own function behind one this file replaces, found on first use (before any
// guard is active: the program takes mutexes long before).
template <typename Function>
Function next (std::atomic<Function>& cache, const char* name) noexcept
{
    Function function = cache.load (std::memory_order_relaxed);
    if (function == nullptr)
    {
        // RTLD_NEXT finds the next definition of the name after this one in the lookup order,
        // which skips these wrappers. Two threads racing on first use both look it up and store
        // the same pointer.
        function = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
        cache.store (function, std::memory_order_relaxed);
    }
    return function;
}

using LockFunction = int (*) (pthread_mutex_t*);
std::atomic<LockFunction> realLock { nullptr }, realTryLock { nullptr };

using ReadFunction = ssize_t (*) (int, void*, size_t);
using WriteFunction = ssize_t (*) (int, const void*, size_t);
using PositionalWriteFunction = ssize_t (*) (int, const void*, size_t, off_t);
using SeekFunction = off_t (*) (int, off_t, int);
using DescriptorFunction = int (*) (int);
using TruncateFunction = int (*) (int, off_t);
std::atomic<ReadFunction> realRead { nullptr };
std::atomic<WriteFunction> realWrite { nullptr };
std::atomic<PositionalWriteFunction> realPositionalWrite { nullptr };
std::atomic<SeekFunction> realSeek { nullptr };
std::atomic<DescriptorFunction> realSync { nullptr }, realDataSync { nullptr }, realClose { nullptr };
std::atomic<TruncateFunction> realTruncate { nullptr };
} // namespace

namespace realtime_guard
{
Scope::Scope() noexcept { ++activeScopes; }
Scope::~Scope() { --activeScopes; }
// A second watch on the same thread replaces the first's mutex and resets the count to zero.
LockWatch::LockWatch (const void* mutex) noexcept
{
    watchedMutex = mutex;
    watchedTakes = 0;
}

LockWatch::~LockWatch()
{
    // takes() keeps returning the last count after this, but nothing more is added to it.
    watchedMutex = nullptr;
}

std::size_t LockWatch::takes() const noexcept
{
    return watchedTakes;
}

// Totals are never reset, so the difference between two reads gives the count between them.
std::size_t forbiddenAllocations() noexcept { return allocations.load (std::memory_order_relaxed); }
std::size_t forbiddenFrees() noexcept { return frees.load (std::memory_order_relaxed); }
std::size_t forbiddenLocks() noexcept { return locks.load (std::memory_order_relaxed); }
std::size_t forbiddenFileCalls() noexcept { return fileCalls.load (std::memory_order_relaxed); }
} // namespace realtime_guard

// These replace the operators for the whole test program, not only for guarded code.
void* operator new (std::size_t bytes) { return allocate (bytes); }
void* operator new[] (std::size_t bytes) { return allocate (bytes); }
void* operator new (std::size_t bytes, const std::nothrow_t&) noexcept { return allocateOrNull (bytes); }
void* operator new[] (std::size_t bytes, const std::nothrow_t&) noexcept { return allocateOrNull (bytes); }
void operator delete (void* block, const std::nothrow_t&) noexcept { release (block); }
void operator delete[] (void* block, const std::nothrow_t&) noexcept { release (block); }
void operator delete (void* block) noexcept { release (block); }
void operator delete[] (void* block) noexcept { release (block); }
// The sized forms ignore the size and release the block like the others.
void operator delete (void* block, std::size_t) noexcept { release (block); }
void operator delete[] (void* block, std::size_t) noexcept { release (block); }

// Every take counts, even an uncontended one; trylock is counted the same way.
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    tally (locks);
    if (mutex == watchedMutex)
        ++watchedTakes;
    return next (realLock, "pthread_mutex_lock") (mutex);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    tally (locks);
    if (mutex == watchedMutex)
        ++watchedTakes;
    return next (realTryLock, "pthread_mutex_trylock") (mutex);
}

// Each file call is counted once, whether or not it succeeds, and the counters never look at the
// descriptor.
extern "C" ssize_t read (int descriptor, void* bytes, size_t count)
{
    tally (fileCalls);
    return next (realRead, "read") (descriptor, bytes, count);
}

extern "C" ssize_t write (int descriptor, const void* bytes, size_t count)
{
    tally (fileCalls);
    return next (realWrite, "write") (descriptor, bytes, count);
}

extern "C" ssize_t pwrite (int descriptor, const void* bytes, size_t count, off_t offset)
{
    tally (fileCalls);
    return next (realPositionalWrite, "pwrite") (descriptor, bytes, count, offset);
}

extern "C" off_t lseek (int descriptor, off_t offset, int whence) noexcept
{
    tally (fileCalls);
    return next (realSeek, "lseek") (descriptor, offset, whence);
}

extern "C" int fsync (int descriptor)
{
    tally (fileCalls);
    return next (realSync, "fsync") (descriptor);
}

extern "C" int fdatasync (int descriptor)
{
    tally (fileCalls);
    return next (realDataSync, "fdatasync") (descriptor);
}

extern "C" int ftruncate (int descriptor, off_t length) noexcept
{
    tally (fileCalls);
    return next (realTruncate, "ftruncate") (descriptor, length);
}

extern "C" int close (int descriptor)
{
    tally (fileCalls);
    return next (realClose, "close") (descriptor);
}

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer owns malloc; it reports every allocation and release to these hooks. (Its
// runtime has the function; the compiler ships no header declaring it.)
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));

namespace
{
// Under AddressSanitizer nothing is replaced; its hooks only tally, and freeing null is not
// filtered here.
void onAllocation (const volatile void*, std::size_t) { tally (allocations); }
void onRelease (const volatile void*) { tally (frees); }
// The call sits in a namespace-scope initializer so the hooks are installed during static
// initialization, before main.
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onAllocation, onRelease);
} // namespace
#else
// The C library's allocator, reached under its internal names so that calls made through malloc
// (by the framework's HeapBlock, or the standard library) are counted too.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void __libc_free (void*);

extern "C" void* malloc (std::size_t bytes)
{
    tally (allocations);
    return __libc_malloc (bytes);
}

extern "C" void* calloc (std::size_t items, std::size_t bytes)
{
    tally (allocations);
    return __libc_calloc (items, bytes);
}

// Each realloc counts once as an allocation, whether it grows, shrinks or moves the block.
extern "C" void* realloc (void* block, std::size_t bytes)
{
    tally (allocations);
    return __libc_realloc (block, bytes);
}

extern "C" void free (void* block)
{
    // Freeing null is not counted, as in release above.
    if (block != nullptr)
        tally (frees);
    __libc_free (block);
}
#endif
