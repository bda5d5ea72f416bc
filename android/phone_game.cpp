#include "android/phone_game.h"

#include <utility>

#include "android/platform.h"
#include "engine/assets/asset_paths.h"
#include "engine/backend/sdl/sdl_app_event_watch.h"
#include "engine/backend/sdl/sdl_mixer_audio.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/core/services.h"
#include "engine/host/host_bridge.h"
#include "engine/render/image.h"
#include "engine/store/key_value_store.h"
#include "game/app/app_delegate.h"
#include "game/app/launch.h"

namespace velmora_android {
PhoneGame::PhoneGame() = default;

PhoneGame::~PhoneGame() { shutDown(); }

bool PhoneGame::start(PhoneStart start, std::string* error) {
    shutDown();
    started_ = true;
    // The store first: opening it releases the host work held since JNI_OnLoad (or since the
    // previous run ended) into it.
    const std::string storePath = storePathIn(start.internalStorage);
    if (storePath.empty()) {
        eng::logWarning(eng::LogCategory::Store,
                        "no internal storage: the game's progress lives in memory this time");
        eng::setStore(eng::KeyValueStore::openInMemory());
    } else {
        eng::setStore(eng::KeyValueStore::open(storePath));
    }
    if (start.host) eng::hostBridge().setResolver(start.host);
    eng::setAssetSource(std::move(start.assets));
    launch::prepare(languageFromLocales(start.locales));
    eng::setAudio(eng::SdlMixerAudio::create());
    // Before the window: the system may send the app to the background at any moment now.
    watch_ =
        std::make_unique<eng::SdlAppEventWatch>(eng::SdlAppEventWatch::storeAudioAndPictures());

    // On a phone SDL's window is the whole screen whatever size is asked.
    backend_ = std::make_unique<eng::SdlWindowBackend>(start.window);
    app_ = std::make_unique<AppDelegate>();
    std::string why;
    if (!backend_->launch(*app_, &why)) {
        if (error) *error = "the game did not start: " + why;
        return false;
    }
    return true;
}

void PhoneGame::run() {
    if (backend_) backend_->run();
}

void PhoneGame::shutDown() {
    if (!started_) return;
    started_ = false;
    // The watch goes first: after this no handler touches what goes next.
    watch_.reset();
    // Scenes before the app and the window: their nodes may still point at either.
    eng::Director::reset();
    backend_.reset();
    app_.reset();
    // A host callback from now on (the activity still alive, a next run to come) waits for the
    // next run's store instead of landing in a throwaway one.
    eng::holdStoreWorkUntilSet();
    eng::store().checkpoint();
    eng::ImageCache::get().clear();
    eng::setAssetSource(nullptr);
    eng::setStore(nullptr);
    eng::setAudio(nullptr);
    eng::setHostBridge(nullptr);
}

}  // namespace velmora_android
