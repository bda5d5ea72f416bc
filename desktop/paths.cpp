#include "desktop/paths.h"

#include <pwd.h>     // getpwuid: the home directory when $HOME is unset
#include <unistd.h>  // getuid

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace desktop {
namespace {

// Makes an unset variable and an empty one look the same to the callers.
std::string envOrEmpty(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// The link gives the real program file however it was started; argv0, taken relative to the
// current directory, is used only if the link cannot be read. The result is empty if neither
// works.
fs::path programDir(const char* argv0) {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec && argv0) self = fs::absolute(argv0, ec);
    return self.parent_path();
}

bool isDir(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// Whether `inner` lies inside `outer` (both made absolute and normal).
bool isInside(const fs::path& inner, const fs::path& outer) {
    // Compares whole path components, so /src/build2 is not inside /src/build although the text
    // starts the same. Equal paths count as inside.
    const fs::path a = inner.lexically_normal(), b = outer.lexically_normal();
    auto ai = a.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (bi->empty()) continue;  // trailing separator
        if (ai == a.end() || *ai != *bi) return false;
    }
    return true;
}

}  // namespace

std::string defaultAssetDir(const char* argv0) {
    const fs::path exeDir = programDir(argv0);
#if defined(VELMORA_BUILD_ASSET_DIR) && defined(VELMORA_BUILD_DIR)
    // Run from its build tree: the pack that build made (or was pointed at).
    if (!exeDir.empty() && isInside(exeDir, VELMORA_BUILD_DIR)) return VELMORA_BUILD_ASSET_DIR;
#endif
    std::error_code ec;
    const fs::path checkoutPack = fs::current_path(ec) / "build" / "assets";
    // `ec` is set if the current directory cannot be determined, and the checkout is then passed
    // over.
    if (!ec && isDir(checkoutPack)) return checkoutPack.string();
    // A program in /usr/bin gives /usr/share/velmora/assets. Whether it exists is not tested here.
    return (exeDir.parent_path() / "share" / "velmora" / "assets").string();
}

std::string assetPackProblem(const std::string& dir) {
    const std::string howTo =
        "make it with `cmake --build build --target assets` (or just run ./play)";
    if (!isDir(dir)) return "no asset pack in " + dir + "; " + howTo;
    std::error_code ec;
    // Either file is enough; the pack counts as incomplete only if both are missing.
    if (!fs::exists(fs::path(dir) / ".complete", ec) &&
        !fs::exists(fs::path(dir) / "Marker Felt.ttf", ec))
        return "the asset pack in " + dir + " is incomplete; " + howTo;
    return {};
}

std::string defaultDataDir() {
    const std::string xdg = envOrEmpty("XDG_DATA_HOME");
    // The XDG rules ignore a relative value.
    if (!xdg.empty() && xdg.front() == '/') return (fs::path(xdg) / "velmora").string();
    std::string home = envOrEmpty("HOME");
    if (home.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    // By count: GCC 12 at -O3 sees a false overlap (-Wrestrict) in assigning the literal ".".
    if (home.empty()) home.assign(1, '.');
    return (fs::path(home) / ".local" / "share" / "velmora").string();
}

std::string localeLanguage() {
    std::string locale;
    // The first variable that is set decides alone: with LC_ALL=C and LANG=fr_FR the answer is
    // "en".
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = envOrEmpty(name);
        if (!locale.empty()) break;
    }
    std::string code;
    // Stops at the first non-letter, so "fr_FR.UTF-8" gives "fr".
    for (char c : locale) {
        if (!std::isalpha(static_cast<unsigned char>(c))) break;
        code.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    if (code.size() != 2) return "en";  // "C", "POSIX", empty or unreadable
    return code;
}

}  // namespace desktop
