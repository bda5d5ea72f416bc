// 64-bit keys that tell data apart from one frame to the next (not for security: a key trusted
// to name its data must not collide in any real session, which 64 well-mixed bits give).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace eng {

// One word into a running key: splitmix64's finaliser, which wraps on purpose.
inline std::uint64_t mixKey(std::uint64_t key, std::uint64_t word) {
    std::uint64_t z = key ^ (word + 0x9e3779b97f4a7c15ull + (key << 6) + (key >> 2));
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// `bytes` of `data` into a running key, eight at a time, their count in the last word.
inline std::uint64_t mixKeyBytes(std::uint64_t key, const void* data, std::size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, p + i, 8);
        key = mixKey(key, word);
    }
    std::uint64_t rest = 0;
    if (bytes > i) std::memcpy(&rest, p + i, bytes - i);
    return mixKey(key, rest ^ (static_cast<std::uint64_t>(bytes) << 56));
}

}  // namespace eng
