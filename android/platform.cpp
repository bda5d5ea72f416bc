/*
 * Plain string helpers that turn the device's locale list into a language code and its storage
 * directory into a store path.
 */
#include "android/platform.h"

#include <cctype>

namespace velmora_android {

std::string languageFromLocales(const std::vector<std::string>& languages) {
    for (const std::string& locale : languages) {
        std::string code;
        for (char c : locale) {
            if (!std::isalpha(static_cast<unsigned char>(c))) break;
            code.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        }
        // "pt_BR" stops at the underscore and gives "pt"; "fil" has three letters, so the next
        // locale is tried.
        if (code.size() == 2) return code;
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
