// Where the program finds its asset pack and keeps the saved game, and which language the
// desktop's locale asks for.
#pragma once

#include <string>

namespace desktop {

// The asset pack to use when --assets is not given: the build's pack when the program runs from
// a build tree of a checkout, else ./build/assets, else <prefix>/share/velmora/assets next to
// the installed program. `argv0` helps find the program's own directory.
std::string defaultAssetDir(const char* argv0);

// Empty when `dir` holds a usable pack; otherwise what is wrong and how to make the pack.
std::string assetPackProblem(const std::string& dir);

// $XDG_DATA_HOME/velmora, or ~/.local/share/velmora.
std::string defaultDataDir();

// The ISO 639-1 code from LC_ALL, LC_MESSAGES or LANG (the first one set); "en" for the C locale
// or anything unreadable.
std::string localeLanguage();

}  // namespace desktop
