// The parts of the phone entry that do not need a phone, so they build and are tested here too.
#pragma once

#include <string>
#include <vector>

namespace velmora_android {

// The game's two-letter language from the device's preferred languages, best first ("pt",
// "zh", ...; region and script dropped); "en" when none is usable.
std::string languageFromLocales(const std::vector<std::string>& languages);

// The store file inside the app's internal storage directory; "" when there is no directory.
std::string storePathIn(const std::string& internalStorage);

}  // namespace velmora_android
