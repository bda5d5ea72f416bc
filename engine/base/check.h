// Programmer errors, made loud. ENG_CHECK(cond, "why") is true when `cond` holds; otherwise it
// warns "velmora: check: file:line: why (cond)" and is false, so the caller can fall back
// safely. In a validation build (VELMORA_VALIDATE, which ./test turns on) a failed check aborts,
// so the faulty call is found where it is made. Bad data from outside (files, the store, the
// host) is not a programmer error: it keeps its own warnings and fallbacks.
#pragma once

#include <array>
#include <cstddef>

namespace eng {

// Whether failed checks abort (a validation build).
bool validationEnabled();

namespace detail {
bool checkFailed(const char* file, int line, const char* condition, const char* message);
}

// Item k (1..N) of a fixed array of pointers; a k out of range is a failed check giving nullptr.
// The caller's place comes from __builtin_FILE/LINE: clang 14 (the fuzz and strict sanitizer
// builds) has no std::source_location with this standard library.
template <class T, std::size_t N>
T* oneBased(const std::array<T*, N>& items, int k, const char* file = __builtin_FILE(),
            int line = __builtin_LINE()) {
    if (k >= 1 && static_cast<std::size_t>(k) <= N) return items[static_cast<std::size_t>(k) - 1];
    detail::checkFailed(file, line, "1 <= k <= N",
                        "a 1-based accessor given an index out of range");
    return nullptr;
}

}  // namespace eng

#define ENG_CHECK(cond, message) \
    (static_cast<bool>(cond) || ::eng::detail::checkFailed(__FILE__, __LINE__, #cond, message))
