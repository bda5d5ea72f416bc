// The phone app's game entry: SDL's Java side (SDLActivity) starts the native side by calling
// SDL_main on its own thread once the window exists. The store and the host bridge are already
// there from JNI_OnLoad (jni_entry.cpp); here the store is opened first thing, in the app's
// internal storage, which releases any host callback that came before it.
#include <SDL.h>
#include <android/log.h>

#include <memory>
#include <string>
#include <vector>

#include "android/platform.h"
#include "engine/assets/asset_paths.h"
#include "engine/backend/sdl/sdl_mixer_audio.h"
#include "engine/backend/sdl/sdl_renderer.h"
#include "engine/backend/sdl/sdl_window_backend.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/core/services.h"
#include "engine/render/image.h"
#include "engine/store/key_value_store.h"
#include "game/app/app_delegate.h"

namespace {

// Decoded pictures kept at once, as on the desktop.
constexpr std::size_t kImageBudgetBytes = 64u << 20;

std::vector<std::string> preferredLanguages() {
    std::vector<std::string> out;
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        for (const SDL_Locale* l = locales; l->language; ++l) out.emplace_back(l->language);
        SDL_free(locales);
    }
    return out;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int SDL_main(int, char**) {
    eng::setLogSink([](eng::LogCategory category, const std::string& message) {
        __android_log_print(ANDROID_LOG_WARN, "velmora", "%s: %s", eng::logCategoryName(category),
                            message.c_str());
    });
    // The back key is the game's (menus, the exit dialog), not the system's; portrait only.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait");

    const char* internal = SDL_AndroidGetInternalStoragePath();
    const std::string storePath = velmora_android::storePathIn(internal ? internal : "");
    if (storePath.empty()) {
        eng::logWarning(eng::LogCategory::Store,
                        std::string("no internal storage: ") + SDL_GetError());
        eng::setStore(eng::KeyValueStore::openInMemory());
    } else {
        eng::setStore(eng::KeyValueStore::open(storePath));
    }
    // Relative names: SDL opens them from the APK's assets.
    eng::setAssetSource(std::make_unique<eng::RwopsAssetSource>());
    eng::Director::get().setDeviceLanguage(
        velmora_android::languageFromLocales(preferredLanguages()));
    eng::ImageCache::get().setBudget(kImageBudgetBytes);
    eng::setAudio(eng::SdlMixerAudio::create());

    // On a phone SDL's window is the whole screen whatever size is asked.
    eng::SdlWindowOptions options;
    eng::SdlWindowBackend backend(options, [](SDL_Renderer* r) {
        return std::unique_ptr<eng::Renderer>(std::make_unique<eng::SdlRenderer>(r));
    });
    AppDelegate app;
    std::string error;
    if (!backend.launch(app, &error)) {
        eng::logWarning(eng::LogCategory::General, "the game did not start: " + error);
        return 1;
    }
    backend.run();
    // The process ends with the activity: what is written is on disk at every flush.
    eng::store().flush();
    return 0;
}
