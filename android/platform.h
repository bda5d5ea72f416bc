// The parts of the phone entry that do not need a phone, so they build and are tested here too.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velmora_android {

// A device locale taken apart. Tags come as BCP 47 ("zh-Hant-TW", "es-419"), as Java's
// Locale.toString() ("pt_BR", "sr_RS_#Latn") or as SDL's "language_COUNTRY"; a POSIX charset or
// modifier ("en_US.UTF-8", "ca_ES@valencia") is dropped. Language lower case, script title case,
// region upper case; script and region "" when absent.
struct DeviceLocale {
    std::string language;
    std::string script;
    std::string region;
};
// nullopt when the tag does not start with a language of two or three letters.
std::optional<DeviceLocale> parseLocale(const std::string& tag);

// The game's two-letter language (ISO 639-1) from the device's preferred locales, best first:
// the first whose language has two letters, with the codes older phones still report mapped to
// today's (iw to he, in to id, ji to yi); "en" when none is usable.
std::string languageFromLocales(const std::vector<std::string>& locales);

// The store file inside the app's internal storage directory; "" when there is no directory.
std::string storePathIn(const std::string& internalStorage);

}  // namespace velmora_android
