// Counts heap allocations while armed, on the thread that armed it (the frame's: the store's
// and the decoders' own threads work beside the frame, when their work comes): C++ operator new
// (the engine's and the game's own code, and the standard library on their behalf) and SDL's
// allocations (SDL_malloc and friends, through SDL_SetMemoryFunctions), kept apart. Include it
// in exactly one file of a benchmark program: it replaces the global operator new and delete
// for that program.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace bench_alloc {

inline thread_local bool armed = false;
inline std::atomic<long> cppAllocations{0};
inline std::atomic<long> sdlAllocations{0};
inline std::atomic<long long> sdlBytes{0};

inline SDL_malloc_func realMalloc = nullptr;
inline SDL_calloc_func realCalloc = nullptr;
inline SDL_realloc_func realRealloc = nullptr;
inline SDL_free_func realFree = nullptr;

inline void countSdl(std::size_t bytes) {
    if (!armed) return;
    sdlAllocations.fetch_add(1);
    sdlBytes.fetch_add(static_cast<long long>(bytes));
}
inline void* countedMalloc(std::size_t n) {
    countSdl(n);
    return realMalloc(n);
}
inline void* countedCalloc(std::size_t n, std::size_t size) {
    countSdl(n * size);
    return realCalloc(n, size);
}
inline void* countedRealloc(void* p, std::size_t n) {
    countSdl(n);
    return realRealloc(p, n);
}

// SDL's functions wrapped (not replaced): what SDL allocated before still frees the same way.
inline void watchSdl() {
    if (realMalloc) return;
    SDL_GetMemoryFunctions(&realMalloc, &realCalloc, &realRealloc, &realFree);
    SDL_SetMemoryFunctions(countedMalloc, countedCalloc, countedRealloc, realFree);
}

struct Counts {
    long cpp = 0, sdl = 0;
    long long sdlBytes = 0;
};

// Counts what happens between start() and stop().
class Window {
public:
    void start() {
        watchSdl();
        cpp0_ = cppAllocations.load();
        sdl0_ = sdlAllocations.load();
        sdlBytes0_ = sdlBytes.load();
        armed = true;
    }
    Counts stop() {
        armed = false;
        return {cppAllocations.load() - cpp0_, sdlAllocations.load() - sdl0_,
                sdlBytes.load() - sdlBytes0_};
    }

private:
    long cpp0_ = 0, sdl0_ = 0;
    long long sdlBytes0_ = 0;
};

inline void* allocate(std::size_t n) {
    if (armed) cppAllocations.fetch_add(1);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

inline void* allocateAligned(std::size_t n, std::align_val_t al) {
    if (armed) cppAllocations.fetch_add(1);
    const auto a = static_cast<std::size_t>(al);
    if (void* p = std::aligned_alloc(a, (n + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}

}  // namespace bench_alloc

void* operator new(std::size_t n) { return bench_alloc::allocate(n); }
void* operator new[](std::size_t n) { return bench_alloc::allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return bench_alloc::allocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) {
    return bench_alloc::allocateAligned(n, a);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return bench_alloc::allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return bench_alloc::allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
