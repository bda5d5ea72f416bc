/*
 * Turns asset names into bytes or SDL streams. The general functions at the end reject unsafe
 * names, then pass the rest to the installed AssetSource, or to a built-in file source when none
 * is set. The file source tries the search directories in order, holding a mutex only during the
 * lookup; the stream source prepends its root and lets SDL open the result. Deferred delivery is a
 * separate hook that answers only whether a name has arrived, so a caller asks it before reading.
 */
#include "engine/assets/asset_paths.h"

#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>

namespace eng {
namespace {

std::mutex& pathsMutex() {
    static std::mutex m;
    return m;
}

// A function-local static is built on first use, so the list is valid even if another file's
// static initialiser sets it.
std::vector<std::string>& paths() {
    static std::vector<std::string> p;
    return p;
}

// stat follows symbolic links, so a link to a regular file counts, while a directory or a failed
// lookup does not.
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
    // C file calls stop at the first NUL, so the file opened would differ from the name checked
    // here.
    if (name.find('\0') != std::string_view::npos) return false;
    // Walk the components: a ".." anywhere could climb out of the directory.
    std::size_t start = 0;
    // Whole components are compared: "a/.." fails on its second one, while "a..b/c" passes. A name
    // ending in '/' gives an empty last component at start == size, which substr still accepts.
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
        // An empty directory entry gets no slash, since that would make the name absolute; it
        // means the working directory.
        if (!full.empty() && full.back() != '/') full += '/';
        full.append(name);
        if (isRegularFile(full)) return full;
    }
    return std::nullopt;
}

namespace {

// A limit of 0 reads everything. With limit 100000 the first fread asks for 65536 bytes and the
// second for 34464, then the size test ends the loop.
bool readFile(const std::string& path, std::vector<unsigned char>& bytes, std::size_t limit) {
    bytes.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    unsigned char buffer[64 * 1024];
    std::size_t got = 0;
    while ((limit == 0 || bytes.size() < limit) &&
           (got = std::fread(
                buffer, 1,
                limit == 0 ? sizeof buffer : std::min(sizeof buffer, limit - bytes.size()), file)) >
               0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart, and a
    // partial read is then dropped.
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    if (!ok) bytes.clear();
    return ok;
}

// Reads to the end (or `limit`): an APK's compressed entries may not know their size.
bool readStream(SDL_RWops* rw, std::vector<unsigned char>& bytes, std::size_t limit) {
    bytes.clear();
    // Takes over the stream: a null one from a failed open gives false, any other is closed below.
    if (!rw) return false;
    const Sint64 size = SDL_RWsize(rw);
    // SDL reports an unknown size as negative. The size only sets the reservation; the loop below
    // finds the real end.
    if (size > 0) {
        const auto known = static_cast<std::size_t>(size);
        bytes.reserve(limit > 0 ? std::min(limit, known) : known);
    }
    unsigned char buffer[64 * 1024];
    for (;;) {
        const std::size_t want =
            limit == 0 ? sizeof buffer : std::min(sizeof buffer, limit - bytes.size());
        if (want == 0) break;
        const std::size_t got = SDL_RWread(rw, buffer, 1, want);
        if (got == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    SDL_RWclose(rw);
    return true;
}

std::unique_ptr<AssetSource>& sourceSlot() {
    static std::unique_ptr<AssetSource> source;
    return source;
}

// The slot is looked at on each call, so clearing it brings the file source back at once.
AssetSource& source() {
    static FileAssetSource files;
    if (AssetSource* s = sourceSlot().get()) return *s;
    return files;
}

std::shared_ptr<DeferredAssets>& deferred() {
    static std::shared_ptr<DeferredAssets> d;
    return d;
}

}  // namespace

// Goes to the search directories whatever source is installed; resolveAsset does the name check.
bool readAssetFile(std::string_view name, std::vector<unsigned char>& bytes) {
    bytes.clear();
    const std::optional<std::string> path = resolveAsset(name);
    return path && readFile(*path, bytes, 0);
}

bool FileAssetSource::exists(std::string_view name) { return resolveAsset(name).has_value(); }

bool FileAssetSource::read(std::string_view name, std::vector<unsigned char>& bytes,
                           std::size_t limit) {
    bytes.clear();
    const std::optional<std::string> path = resolveAsset(name);
    return path && readFile(*path, bytes, limit);
}

SDL_RWops* FileAssetSource::open(std::string_view name) {
    const std::optional<std::string> path = resolveAsset(name);
    return path ? SDL_RWFromFile(path->c_str(), "rb") : nullptr;
}

// Closes a non-empty root with a slash so open can simply join: "data" becomes "data/". An empty
// root stays empty, which keeps names relative.
RwopsAssetSource::RwopsAssetSource(std::string root) : root_(std::move(root)) {
    if (!root_.empty() && root_.back() != '/') root_ += '/';
}

// A stream has to be opened to learn whether it is there, so this costs about as much as open.
bool RwopsAssetSource::exists(std::string_view name) {
    SDL_RWops* rw = open(name);
    if (!rw) return false;
    SDL_RWclose(rw);
    return true;
}

bool RwopsAssetSource::read(std::string_view name, std::vector<unsigned char>& bytes,
                            std::size_t limit) {
    return readStream(open(name), bytes, limit);
}

SDL_RWops* RwopsAssetSource::open(std::string_view name) {
    const std::string full = root_ + std::string(name);
    return SDL_RWFromFile(full.c_str(), "rb");
}

// Destroys the previous source immediately, so no call into it may still be running.
void setAssetSource(std::unique_ptr<AssetSource> s) { sourceSlot() = std::move(s); }

bool assetExists(std::string_view name) { return isSafeAssetName(name) && source().exists(name); }

bool readAsset(std::string_view name, std::vector<unsigned char>& bytes, std::size_t limit) {
    // Cleared before the check so that a rejected name also leaves the buffer empty.
    bytes.clear();
    return isSafeAssetName(name) && source().read(name, bytes, limit);
}

SDL_RWops* openAsset(std::string_view name) {
    return isSafeAssetName(name) ? source().open(name) : nullptr;
}

void setDeferredAssets(std::shared_ptr<DeferredAssets> source) { deferred() = std::move(source); }

// With no hook installed this is true, requestAsset does nothing and assetProgress is 1, so code
// that waits for a file carries on at once.
bool assetReady(std::string_view name) { return !deferred() || deferred()->ready(name); }

void requestAsset(std::string_view name) {
    if (deferred()) deferred()->request(name);
}

float assetProgress(std::string_view name) {
    return deferred() ? deferred()->progress(name) : 1.0f;
}

}  // namespace eng
