/*
 * Turns locale tags into a two-letter game language and a storage directory into a store path,
 * using only the standard library and no shared mutable state. A tag is cut at its separators,
 * then each part is classified by its length, its characters and what has been found before it.
 * Unusable tags give an empty optional, which the language choice skips on its way to the English
 * fallback.
 */
#include "android/platform.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace velmora_android {
namespace {

// False for an empty view. The cast matters because the ctype functions are undefined for negative
// char values.
bool allOf(std::string_view s, int (*pred)(int)) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [pred](char c) {
        return pred(static_cast<unsigned char>(c)) != 0;
    });
}

std::string cased(std::string_view s, bool upperFirst, bool upperRest) {
    std::string out;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        out.push_back(static_cast<char>((out.empty() ? upperFirst : upperRest) ? std::toupper(u)
                                                                               : std::tolower(u)));
    }
    return out;
}

// Codes ISO 639 withdrew that Java (and so older Android) still reports.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kLegacyCodes{{
    {"iw", "he"},
    {"in", "id"},
    {"ji", "yi"},
}};

}  // namespace

std::optional<DeviceLocale> parseLocale(const std::string& tag) {
    std::string_view rest(tag);
    rest = rest.substr(0, rest.find_first_of(".@"));
    std::vector<std::string_view> parts;
    // Doubled separators yield empty parts, which match no branch below; a leading one leaves
    // parts[0] empty, so the tag is refused.
    while (!rest.empty()) {
        const std::size_t cut = rest.find_first_of("-_");
        parts.push_back(rest.substr(0, cut));
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    }
    if (parts.empty() || parts[0].size() < 2 || parts[0].size() > 3 ||
        !allOf(parts[0], std::isalpha))
        return std::nullopt;
    DeviceLocale out;
    out.language = cased(parts[0], false, false);
    for (std::size_t i = 1; i < parts.size(); ++i) {
        std::string_view p = parts[i];
        const bool javaScript = p.size() == 5 && p[0] == '#';  // Java's "_#Latn"
        if (javaScript) p.remove_prefix(1);
        // A bare four-letter part counts as a script only before the region; in "sr_RS_#Latn" the
        // region is already set, so the # branch takes it.
        if (out.script.empty() && out.region.empty() && p.size() == 4 && allOf(p, std::isalpha)) {
            out.script = cased(p, true, false);
        } else if (javaScript && out.script.empty() && allOf(p, std::isalpha)) {
            out.script = cased(p, true, false);
        } else if (out.region.empty() && ((p.size() == 2 && allOf(p, std::isalpha)) ||
                                          (p.size() == 3 && allOf(p, std::isdigit)))) {
            out.region = cased(p, true, true);
        }
        // Variants and extensions ("POSIX", "u-nu-arab") say nothing the game uses.
    }
    return out;
}

std::string languageFromLocales(const std::vector<std::string>& locales) {
    for (const std::string& tag : locales) {
        const std::optional<DeviceLocale> locale = parseLocale(tag);
        // Three-letter languages are passed over: {"fil-PH", "pt-BR"} gives "pt".
        if (!locale || locale->language.size() != 2) continue;
        for (const auto& [old, now] : kLegacyCodes)
            if (locale->language == old) return std::string(now);
        return locale->language;
    }
    return "en";
}

std::string storePathIn(const std::string& internalStorage) {
    if (internalStorage.empty()) return {};
    std::string path = internalStorage;
    if (path.back() != '/') path += '/';
    return path + "store.sqlite";
}

}  // namespace velmora_android
