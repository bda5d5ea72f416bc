/*
 * Chooses the title image's file name by language number. A stored choice from 1 to 11 wins;
 * without one, the device's language code is looked up in a small table. The store is read on each
 * call, so nothing here keeps an older choice.
 */
#include "game/screens/title_picture.h"

#include <array>
#include <string_view>

#include "engine/core/director.h"
#include "engine/core/services.h"
#include "engine/store/key_value_store.h"
#include "game/state/persisted_keys.h"

namespace {

// Device languages that have a title of their own; 6 and 7 are reachable only by choice.
struct DeviceTitle {
    std::string_view code;
    int title;
};
constexpr std::array<DeviceTitle, 8> kDeviceTitles{{
    {"ar", 1},
    {"zh", 2},
    {"fr", 4},
    {"de", 5},
    {"ja", 8},
    {"ko", 9},
    {"ru", 10},
    {"es", 11},
}};
constexpr int kFallbackTitle = 3;

std::string titleFile(int number) { return "Language_title_" + std::to_string(number) + ".webp"; }

}  // namespace

bool languageChosen() {
    const int chosen = eng::store().getInt(keys::kLanguage, 0);
    return chosen >= 1 && chosen <= 11;
}

std::string titlePictureForDevice(const std::string& languageCode) {
    // The comparison is exact: "fr" gives Language_title_4.webp, while "en" or "fr-CA" matches no
    // entry and gets number 3.
    for (const DeviceTitle& entry : kDeviceTitles)
        if (entry.code == languageCode) return titleFile(entry.title);
    return titleFile(kFallbackTitle);
}

std::string titlePicture() {
    if (languageChosen()) return titleFile(eng::store().getInt(keys::kLanguage, 0));
    return titlePictureForDevice(eng::Director::get().deviceLanguage());
}
