// The application events a phone sends (going to the background, being terminated, running low
// on memory) taken where they are sent. On Android SDL sends them from the system's own thread,
// and by default the game thread is then blocked inside SDL's event pump until the app comes
// back, so a game that only polls would checkpoint and pause its music too late or never. An
// event watch runs on the sending thread before the system stops the app: what it does must be
// safe from any thread (the store and the audio engine lock; the picture cache too).
#pragma once

#include <functional>

union SDL_Event;

namespace eng {

class SdlAppEventWatch {
public:
    struct Handlers {
        std::function<void()> willEnterBackground;
        std::function<void()> didEnterBackground;
        std::function<void()> terminating;
        std::function<void()> lowMemory;
    };
    // Adds the watch (SDL_AddEventWatch); an empty handler is skipped.
    explicit SdlAppEventWatch(Handlers handlers);
    // Removes it: once this returns no handler is running or will run.
    ~SdlAppEventWatch();
    SdlAppEventWatch(const SdlAppEventWatch&) = delete;
    SdlAppEventWatch& operator=(const SdlAppEventWatch&) = delete;

    // The phone's usual work, safe from any thread: going to the background pauses the music and
    // makes the store durable (checkpoint), terminating makes the store durable, low memory lets
    // go of the pictures nobody draws and of every decoded picture (drawn ones decode again).
    static Handlers storeAudioAndPictures();

private:
    static int onEvent(void* self, SDL_Event* event);
    Handlers handlers_;
};

}  // namespace eng
