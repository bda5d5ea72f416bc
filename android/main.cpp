// The phone app's game entry: SDL's Java side (SDLActivity) starts the native side by calling
// SDL_main on its own thread once the window exists, and may do so again in the same process (an
// activity made again). The store and the host bridge are already there from JNI_OnLoad
// (jni_entry.cpp); each run opens the store in the app's internal storage first thing, which
// releases any host callback that came before it (android/phone_game.h).
//
// The core built on a developer's machine has the same entry, so a test can run the game inside
// the real shared library: there the arguments name the storage directory and the asset pack
// (on a phone SDL passes none, and both come from the system).
#include <SDL.h>
#ifdef __ANDROID__
#include <android/log.h>
#endif

#include <memory>
#include <string>
#include <vector>

#include "android/jni_entry.h"
#include "android/phone_game.h"
#include "engine/assets/asset_paths.h"
#include "engine/backend/jni/jni_host.h"
#include "engine/base/log.h"

namespace {

// SDL reports each locale as a language and a country; the tag keeps both ("pt-BR").
std::vector<std::string> preferredLocales() {
    std::vector<std::string> out;
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        for (const SDL_Locale* l = locales; l->language; ++l)
            out.push_back(std::string(l->language) +
                          (l->country ? std::string("-") + l->country : std::string()));
        SDL_free(locales);
    }
    return out;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int SDL_main(int argc, char** argv) {
    velmora_android::PhoneStart start;
#ifdef __ANDROID__
    (void)argc;
    (void)argv;
    eng::setLogSink([](eng::LogCategory category, const std::string& message) {
        __android_log_print(ANDROID_LOG_WARN, "velmora", "%s: %s", eng::logCategoryName(category),
                            message.c_str());
    });
    // The back key is the game's (menus, the exit dialog), not the system's; portrait only.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait");
    if (const char* internal = SDL_AndroidGetInternalStoragePath()) {
        start.internalStorage = internal;
    } else {
        eng::logWarning(eng::LogCategory::Store,
                        std::string("no internal storage: ") + SDL_GetError());
    }
    // Relative names: SDL opens them from the APK's assets.
    start.assets = std::make_unique<eng::RwopsAssetSource>();
#else
    if (argc < 3 || !argv[1] || !argv[2]) {
        eng::logWarning(eng::LogCategory::General,
                        "SDL_main off a phone needs the storage directory and the asset pack");
        return 2;
    }
    start.internalStorage = argv[1];
    start.assets = std::make_unique<eng::RwopsAssetSource>(argv[2]);
    start.window.hidden = true;
#endif
    start.locales = preferredLocales();
    start.host = velmora_android::jniHost();

    velmora_android::PhoneGame game;
    std::string error;
    if (!game.start(std::move(start), &error)) {
        eng::logWarning(eng::LogCategory::General, error);
        return 1;
    }
    game.run();
    // Shutting down waits for the store's last commits and checkpoints them.
    game.shutDown();
    return 0;
}
