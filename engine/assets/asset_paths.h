// Assets are read by file name from an ordered list of directories (the asset pack first). Set the
// list before other threads start; resolving from any thread is safe after that.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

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
// when the file cannot be found or read.
bool readAssetFile(std::string_view name, std::vector<unsigned char>& bytes);

}  // namespace eng
