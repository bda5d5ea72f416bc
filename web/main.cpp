// velmora.wasm: the game in a browser page. The page script (page/velmora-page.js) has copied
// the saved game from IndexedDB into /save and unpacked the core pack into /assets before main
// runs; main sets the game up and hands the frames to the browser, one per animation frame, and
// returns.
#include <SDL.h>
#include <emscripten.h>

#include <cctype>
#include <memory>
#include <string>

#include "engine/assets/asset_paths.h"
#include "engine/backend/sdl/sdl_mixer_audio.h"
#include "engine/backend/sdl/sdl_window_backend.h"
#include "engine/core/director.h"
#include "engine/core/services.h"
#include "engine/host/host_bridge.h"
#include "engine/store/key_value_store.h"
#include "game/app/app_delegate.h"
#include "game/app/launch.h"
#include "game/app/navigation.h"
#include "standin/host_overlay.h"
#include "standin/standin_host.h"
#include "web/probe.h"
#include "web/web_host.h"
#include "web/web_packs.h"

namespace {

constexpr float kViewScale = 1.0f;

struct Game {
    std::unique_ptr<eng::SdlWindowBackend> backend;
    AppDelegate app;
    std::unique_ptr<standin::StandinHost> host;
    hostui::HostOverlay* overlay = nullptr;
};
Game* game = nullptr;

// The two letters of the browser's first language; "en" when it says nothing usable.
std::string pageLanguage() {
    char code[3] = {};
    EM_ASM(
        {
            const l = (navigator.languages && navigator.languages[0]) || navigator.language || "";
            stringToUTF8(l.slice(0, 2).toLowerCase(), $0, 3);
        },
        code);
    const std::string c = code;
    if (c.size() != 2 || !std::isalpha(static_cast<unsigned char>(c[0])) ||
        !std::isalpha(static_cast<unsigned char>(c[1])))
        return "en";
    return c;
}

void frame() {
    if (game->backend->quitRequested()) {
        emscripten_cancel_main_loop();
        eng::store().checkpoint();
        EM_ASM({
            if (Module.velmoraQuit) Module.velmoraQuit();
        });
        return;
    }
    game->backend->frame();
}

}  // namespace

extern "C" {

// The browser's back button: the phone's back key, through SDL's queue like a real key.
EMSCRIPTEN_KEEPALIVE void velmora_back() {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_AC_BACK;
    e.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    SDL_PushEvent(&e);
}

// The page's way out of a screen that waits for pictures that do not come: the main menu, as
// the screen's own home button goes.
EMSCRIPTEN_KEEPALIVE void velmora_menu() {
    if (game && !game->backend->quitRequested()) nav::toMainMenu();
}

// The page is being hidden or left, and no animation frame comes while it is: one frame now
// takes SDL's "hidden" event (the game goes to the background: music paused, the saved game
// checkpointed), then everything flushed is in the database file for the page to copy out.
EMSCRIPTEN_KEEPALIVE void velmora_page_hidden() {
    if (!game) return;
    if (!game->backend->quitRequested()) game->backend->frame(0.0);
    eng::store().checkpoint();
}

// What the browser tests look at, as JSON (see probe.h).
EMSCRIPTEN_KEEPALIVE const char* velmora_probe() {
    static std::string text;
    text = web::probe(game ? game->overlay : nullptr);
    return text.c_str();
}

}  // extern "C"

int main() {
    eng::setAssetSearchPaths({"/assets"});
    eng::setDeferredAssets(std::make_shared<web::WebPacks>());
    launch::prepare(pageLanguage());
    eng::setStore(eng::KeyValueStore::open("/save/store.sqlite"));
    // Every committed flush is copied out to IndexedDB (the page coalesces them).
    eng::store().setCommitListener([] {
        EM_ASM({
            if (Module.velmoraSaveChanged) Module.velmoraSaveChanged();
        });
    });
    eng::setAudio(eng::SdlMixerAudio::create());

    game = new Game;
    game->host = std::make_unique<standin::StandinHost>(web::pagePlatform(kViewScale));
    game->host->registerWith(eng::hostBridge());
    eng::SdlWindowOptions options;
    // The page sized the canvas; SDL takes its size from there.
    options.vsync = false;
    game->backend = std::make_unique<eng::SdlWindowBackend>(options);
    std::string error;
    if (!game->backend->launch(game->app, &error)) {
        EM_ASM(
            {
                if (Module.velmoraFailed) Module.velmoraFailed(UTF8ToString($0));
            },
            error.c_str());
        return 1;
    }
    game->overlay = standin::attachOverlay(*game->host, [] { game->backend->requestQuit(); });
    // The browser paces the frames (requestAnimationFrame); main returns and the game lives on.
    emscripten_set_main_loop(frame, 0, false);
    return 0;
}
