// Assets are read by file name through one asset source: pictures, fonts, sounds and particles
// alike. The default source reads files from an ordered list of directories (the asset pack
// first); a phone reads its APK through SDL's streams (RwopsAssetSource). Set the source and the
// list before other threads start; reading from any thread is safe after that.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SDL_RWops;

namespace eng {

class AssetSource {
public:
    virtual ~AssetSource() = default;
    // Names are checked with isSafeAssetName by the functions below before they get here.
    virtual bool exists(std::string_view name) = 0;
    // The whole file, or its first `limit` bytes when limit > 0, into `bytes` (replaced). False,
    // with `bytes` empty, when it cannot be found or read.
    virtual bool read(std::string_view name, std::vector<unsigned char>& bytes,
                      std::size_t limit) = 0;
    // A stream for SDL_ttf and SDL_mixer, which the caller closes; nullptr when missing.
    virtual SDL_RWops* open(std::string_view name) = 0;
};

// Files in the search directories (the desktop, the tests).
class FileAssetSource : public AssetSource {
public:
    bool exists(std::string_view name) override;
    bool read(std::string_view name, std::vector<unsigned char>& bytes, std::size_t limit) override;
    SDL_RWops* open(std::string_view name) override;
};

// SDL_RWFromFile by relative name: on Android SDL opens such names from the APK's assets. `root`
// ("" on a phone) is put in front, so the same code reads a directory elsewhere.
class RwopsAssetSource : public AssetSource {
public:
    explicit RwopsAssetSource(std::string root = {});
    bool exists(std::string_view name) override;
    bool read(std::string_view name, std::vector<unsigned char>& bytes, std::size_t limit) override;
    SDL_RWops* open(std::string_view name) override;

private:
    std::string root_;
};

// nullptr puts the file source back.
void setAssetSource(std::unique_ptr<AssetSource> source);

// Through the current source; an unsafe name is never found.
bool assetExists(std::string_view name);
bool readAsset(std::string_view name, std::vector<unsigned char>& bytes, std::size_t limit = 0);
SDL_RWops* openAsset(std::string_view name);

// Replaces the search path; earlier directories win.
void setAssetSearchPaths(std::vector<std::string> directories);
const std::vector<std::string>& assetSearchPaths();

// Whether `name` stays inside a search directory: relative, no ".." component, no backslash, no
// NUL, not empty. Sub-folders ("fonts/a.ttf") are allowed.
bool isSafeAssetName(std::string_view name);
// Full path of `name` in the first directory holding it as a regular file; nullopt when none
// does or the name is unsafe. Does not warn: the caller knows what the file was for.
std::optional<std::string> resolveAsset(std::string_view name);
// Reads the whole resolved file into `bytes` (replacing its content). False, with `bytes` empty,
// when the file cannot be found or read. Files only: the game reads through readAsset.
bool readAssetFile(std::string_view name, std::vector<unsigned char>& bytes);

// Files a platform delivers later, on request (the browser fetches a theme's pictures when the
// theme is opened). Without a source installed every file counts as ready. Main thread only.
class DeferredAssets {
public:
    virtual ~DeferredAssets() = default;
    // Whether `name` can be read now (a file no pack holds is ready: reading it fails as usual).
    virtual bool ready(std::string_view name) = 0;
    // Starts fetching what holds `name`; asking again while it arrives does nothing.
    virtual void request(std::string_view name) = 0;
    // How much of what holds `name` has arrived, 0..1 (1 when ready).
    virtual float progress(std::string_view name) = 0;
};
void setDeferredAssets(std::shared_ptr<DeferredAssets> source);
bool assetReady(std::string_view name);
void requestAsset(std::string_view name);
float assetProgress(std::string_view name);

}  // namespace eng
