// The pack's files, written by the generator's workers and remembered for the manifest.

#include <filesystem>
#include <fstream>

#include "pack.h"

namespace fs = std::filesystem;

namespace assets {

bool Pack::write(std::string_view name, const std::vector<unsigned char>& bytes) {
    const fs::path path = fs::path(dir_) / fs::path(std::u8string(name.begin(), name.end()));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) return false;
    // Only the list is locked, so workers write files in parallel and need different names. A
    // failed write returns earlier and is never listed.
    std::lock_guard lock(mutex_);
    names_.emplace_back(name);
    return true;
}

bool Pack::write(std::string_view name, std::string_view text) {
    return write(name, std::vector<unsigned char>(text.begin(), text.end()));
}

std::vector<std::string> Pack::names() const {
    // The copy is made under the lock, so the caller gets a list that later writes cannot change.
    std::lock_guard lock(mutex_);
    return names_;
}

}  // namespace assets
