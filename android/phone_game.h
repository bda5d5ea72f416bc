// One run of the game on a phone, from SDL_main's start to its end, in parts a test can drive on
// a developer's machine (SDL's dummy drivers). SDL_main may run more than once in one process (an
// activity made again, a cached process relaunched): each run starts from a fresh engine and a
// store opened again, and leaves nothing behind but what JNI_OnLoad made for the process (the
// JNI host), with host work that arrives between runs held for the next run's store.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/backend/sdl/sdl_window_backend.h"

class AppDelegate;

namespace eng {
class AssetSource;
class HostResolver;
class SdlAppEventWatch;
}  // namespace eng

namespace velmora_android {

struct PhoneStart {
    // The app's internal storage directory ("" when the system gave none: the store then lives
    // in memory, with a warning).
    std::string internalStorage;
    // The device's preferred locales, best first ("pt-BR", "zh-Hant-TW").
    std::vector<std::string> locales;
    // Where the pictures, sounds and fonts are read (on a phone SDL's streams over the APK).
    std::unique_ptr<eng::AssetSource> assets;
    // The host's methods for the bridge (the JNI host from JNI_OnLoad); may be null.
    std::shared_ptr<eng::HostResolver> host;
    eng::SdlWindowOptions window;
};

class PhoneGame {
public:
    PhoneGame();
    // Shuts down when still running.
    ~PhoneGame();
    PhoneGame(const PhoneGame&) = delete;
    PhoneGame& operator=(const PhoneGame&) = delete;

    // Opens the store, sets the assets, language, picture budget, audio and host, watches SDL's
    // application events, then launches the game in the window. False with the reason.
    bool start(PhoneStart start, std::string* error = nullptr);
    // Frames until SDL says quit.
    void run();
    // Makes the store durable, then lets go of the game, the window, the watch and the services
    // and holds host work for the next run's store. Safe to call twice.
    void shutDown();

    bool running() const { return started_; }
    eng::SdlWindowBackend* backend() const { return backend_.get(); }

private:
    std::unique_ptr<eng::SdlAppEventWatch> watch_;
    std::unique_ptr<AppDelegate> app_;
    std::unique_ptr<eng::SdlWindowBackend> backend_;
    bool started_ = false;
};

}  // namespace velmora_android
