#include "engine/assets/asset_paths.h"

#include <sys/stat.h>

#include <cstdio>
#include <mutex>
#include <utility>

namespace eng {
namespace {

std::mutex& pathsMutex() {
    static std::mutex m;
    return m;
}

std::vector<std::string>& paths() {
    static std::vector<std::string> p;
    return p;
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void setAssetSearchPaths(std::vector<std::string> directories) {
    std::lock_guard<std::mutex> lock(pathsMutex());
    paths() = std::move(directories);
}

const std::vector<std::string>& assetSearchPaths() { return paths(); }

bool isSafeAssetName(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    if (name.find('\\') != std::string_view::npos) return false;
    if (name.find('\0') != std::string_view::npos) return false;
    // Walk the components: a ".." anywhere could climb out of the directory.
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

std::optional<std::string> resolveAsset(std::string_view name) {
    if (!isSafeAssetName(name)) return std::nullopt;
    std::lock_guard<std::mutex> lock(pathsMutex());
    for (const std::string& dir : paths()) {
        std::string full = dir;
        if (!full.empty() && full.back() != '/') full += '/';
        full.append(name);
        if (isRegularFile(full)) return full;
    }
    return std::nullopt;
}

bool readAssetFile(std::string_view name, std::vector<unsigned char>& bytes) {
    bytes.clear();
    const std::optional<std::string> path = resolveAsset(name);
    if (!path) return false;
    std::FILE* file = std::fopen(path->c_str(), "rb");
    if (!file) return false;
    unsigned char buffer[64 * 1024];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    if (!ok) bytes.clear();
    return ok;
}

}  // namespace eng
