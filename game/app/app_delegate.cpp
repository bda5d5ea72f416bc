#include "game/app/app_delegate.h"

#include <optional>
#include <string_view>
#include <vector>

#include "engine/audio/audio_engine.h"
#include "engine/core/director.h"
#include "engine/core/services.h"
#include "engine/scene/layer.h"
#include "engine/store/key_value_store.h"
#include "game/app/navigation.h"
#include "game/daily/daily_bonus_manager.h"
#include "game/daily/daily_challenge_manager.h"
#include "game/host/host_callbacks.h"
#include "game/state/persisted_keys.h"
#include "game/state/sound.h"
#include "game/state/theme_catalogue.h"

namespace {

using StoreType = eng::KeyValueStore::Type;

// The type a key is stored as, if it is stored at all.
std::optional<StoreType> storedType(const std::vector<eng::KeyValueStore::Entry>& entries,
                                    std::string_view key) {
    for (const eng::KeyValueStore::Entry& e : entries)
        if (e.key == key) return e.type;
    return std::nullopt;
}

// The first-launch marker, read leniently: a damaged row may hold it as a double or as text,
// and 1.0 or "1" still say the defaults were written once.
bool firstLaunchDone(const std::vector<eng::KeyValueStore::Entry>& entries) {
    for (const eng::KeyValueStore::Entry& e : entries) {
        if (e.key != keys::kFirstLaunchDone) continue;
        switch (e.type) {
            case StoreType::Int:
            case StoreType::String: return e.value == "1";
            case StoreType::Double: return e.value == "1" || e.value == "1.0";
            case StoreType::Bool: return false;
        }
    }
    return false;
}

// First launch of an installation (marker "temp" = 1). Every write is flushed at once, except
// that the hints and lives share one flush. A key that already holds a value the game can read
// keeps it: a damaged marker must not cost the player the hints and lives they have.
void writeFirstLaunchDefaults(eng::KeyValueStore& store) {
    const std::vector<eng::KeyValueStore::Entry> entries = store.entries();
    if (firstLaunchDone(entries)) return;
    auto absent = [&](std::string_view key, StoreType type) {
        return storedType(entries, key) != type;
    };
    store.setInt(keys::kFirstLaunchDone, 1);
    store.flush();
    if (absent(keys::kDailyRewardFirstOpen, StoreType::Bool)) {
        store.setBool(keys::kDailyRewardFirstOpen, false);
        store.flush();
    }
    // A new player: no hints, five lives.
    const bool hints = absent(keys::kHints, StoreType::Int);
    const bool lives = absent(keys::kLives, StoreType::Int);
    if (hints) store.setInt(keys::kHints, 0);
    if (lives) store.setInt(keys::kLives, 5);
    if (hints || lives) store.flush();
    if (absent(keys::kMusicOn, StoreType::Bool)) {
        store.setBool(keys::kMusicOn, true);
        store.flush();
    }
    if (absent(keys::kEffectsOn, StoreType::Bool)) {
        store.setBool(keys::kEffectsOn, true);
        store.flush();
    }
}

}  // namespace

AppDelegate::AppDelegate() { host_callbacks::setSkipPaidHandler(&nav::toLevelAfterSkip); }

void AppDelegate::surfaceAttributes(eng::SurfaceAttributes& attributes) {
    attributes = eng::SurfaceAttributes{};
    attributes.red = 8;
    attributes.green = 8;
    attributes.blue = 8;
    attributes.alpha = 8;
    attributes.depth = 24;
    attributes.stencil = 8;
    attributes.multisamples = 0;
}

bool AppDelegate::onLaunchFinished() {
    eng::Director& director = eng::Director::get();
    if (director.surface() == nullptr) director.setSurface(director.createSurface(kViewName));
    director.setStatsDisplay(false);
    director.setFrameInterval(1.0f / 60);
    director.setDesignResolution({768, 1024}, eng::FitPolicy::FixedWidth);
    director.setScaledFit({kPhoneLayoutWidth, kPhoneLayoutHeight}, kPhoneLayoutFits);

    eng::KeyValueStore& store = eng::store();
    writeFirstLaunchDefaults(store);

    // The music starts on every launch; its switch only sets the volume, set first so that not
    // one mixing round of it sounds at full volume.
    sound::setMusicVolumeFor(sound::musicOn());
    eng::audio().playBackgroundMusic(kMusic, true);
    sound::setEffectsVolumeFor(sound::effectsOn());

    store.setString(themes::kCurrentThemeKey, themes::kLaunchTheme);
    store.flush();

    DailyBonusManager::getInstance().init();
    DailyChallengeManager::getInstance().init();

    director.runWithScene(nav::launchScene());
    return true;
}

void AppDelegate::onEnteredBackground() {
    eng::Director::get().stopFrameLoop();
    eng::audio().pauseBackgroundMusic();
    // The process may be killed in the background: make everything flushed durable now.
    eng::store().checkpoint();
}

void AppDelegate::onEnteringForeground() {
    eng::Director::get().startFrameLoop();
    if (sound::musicOn(true)) eng::audio().resumeBackgroundMusic();
}
