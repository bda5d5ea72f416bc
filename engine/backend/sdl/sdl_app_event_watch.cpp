#include "engine/backend/sdl/sdl_app_event_watch.h"

#include <SDL.h>

#include <utility>

#include "engine/audio/audio_engine.h"
#include "engine/core/services.h"
#include "engine/render/image.h"
#include "engine/store/key_value_store.h"

namespace eng {

SdlAppEventWatch::SdlAppEventWatch(Handlers handlers) : handlers_(std::move(handlers)) {
    SDL_AddEventWatch(&SdlAppEventWatch::onEvent, this);
}

SdlAppEventWatch::~SdlAppEventWatch() {
    // SDL takes its watch lock here and while it calls watches, so a handler running on the
    // sending thread finishes first.
    SDL_DelEventWatch(&SdlAppEventWatch::onEvent, this);
}

int SdlAppEventWatch::onEvent(void* self, SDL_Event* event) {
    const Handlers& h = static_cast<SdlAppEventWatch*>(self)->handlers_;
    const std::function<void()>* handler = nullptr;
    switch (event->type) {
        case SDL_APP_WILLENTERBACKGROUND: handler = &h.willEnterBackground; break;
        case SDL_APP_DIDENTERBACKGROUND: handler = &h.didEnterBackground; break;
        case SDL_APP_TERMINATING: handler = &h.terminating; break;
        case SDL_APP_LOWMEMORY: handler = &h.lowMemory; break;
        default: return 0;
    }
    if (*handler) (*handler)();
    return 0;  // ignored for watches
}

SdlAppEventWatch::Handlers SdlAppEventWatch::storeAudioAndPictures() {
    Handlers h;
    h.willEnterBackground = [] {
        audio().pauseBackgroundMusic();
        store().checkpoint();
    };
    // Also when the first was missed (or its checkpoint found the disk busy): cheap when clean.
    h.didEnterBackground = h.willEnterBackground;
    h.terminating = [] { store().checkpoint(); };
    h.lowMemory = [] { ImageCache::get().releaseMemory(); };
    return h;
}

}  // namespace eng
