/*
 * Carries a script's input to one of two places: the headless backend, which is called directly,
 * or the event dispatcher queue and application of a windowed game. The window side has to build
 * whole touch records itself, so it remembers each finger by id from its press to its release. A
 * finger's press must therefore come before its moves and its release.
 */
#include "desktop/script_targets.h"

#include "engine/backend/headless/headless_backend.h"
#include "engine/backend/sdl/sdl_window_backend.h"
#include "engine/core/application.h"
#include "engine/core/director.h"
#include "engine/core/event_dispatcher.h"

namespace desktop {

void HeadlessTarget::touchBegan(const std::vector<std::pair<int, eng::Vec2>>& touches) {
    // Presses and releases go to the backend finger by finger, while moves go as one list.
    for (const auto& [id, p] : touches) backend_.touchBegan(id, p);
}

void HeadlessTarget::touchesMoved(const std::vector<std::pair<int, eng::Vec2>>& touches) {
    backend_.touchesMoved(touches);
}

void HeadlessTarget::touchEnded(const std::vector<std::pair<int, eng::Vec2>>& touches) {
    for (const auto& [id, p] : touches) backend_.touchEnded(id, p);
}

void HeadlessTarget::backKey() {
    backend_.keyPressed(eng::KeyCode::Back);
    backend_.keyReleased(eng::KeyCode::Back);
}

void HeadlessTarget::enterBackground() { backend_.enterBackground(); }
void HeadlessTarget::enterForeground() { backend_.enterForeground(); }

bool HeadlessTarget::screenshot(const std::string& path, std::string* error) {
    return backend_.saveScreenshot(path, error);
}

// Updates the remembered record of each finger and returns copies for the queue. A finger pressed
// at (10, 10) and moved to (30, 10) reports the first as previousLocation and the second as
// location.
std::vector<eng::Touch> WindowTarget::update(const std::vector<std::pair<int, eng::Vec2>>& touches,
                                             bool began) {
    std::vector<eng::Touch> out;
    for (const auto& [id, p] : touches) {
        // A reference into the map, so the changes below last until the next call.
        eng::Touch& t = down_[id];
        if (began) {
            t = eng::Touch{id, p, p, p};
        } else {
            t.previousLocation = t.location;
            t.location = p;
        }
        out.push_back(t);
    }
    return out;
}

void WindowTarget::touchBegan(const std::vector<std::pair<int, eng::Vec2>>& touches) {
    eng::Director::get().eventDispatcher().queueTouchesBegan(update(touches, true));
}

void WindowTarget::touchesMoved(const std::vector<std::pair<int, eng::Vec2>>& touches) {
    eng::Director::get().eventDispatcher().queueTouchesMoved(update(touches, false));
}

void WindowTarget::touchEnded(const std::vector<std::pair<int, eng::Vec2>>& touches) {
    eng::Director::get().eventDispatcher().queueTouchesEnded(update(touches, false));
    // Forgotten after update() has used the record for the final event; the id can then be pressed
    // afresh.
    for (const auto& [id, p] : touches) down_.erase(id);
}

void WindowTarget::backKey() {
    eng::Director::get().eventDispatcher().queueKeyPressed(eng::KeyCode::Back);
    eng::Director::get().eventDispatcher().queueKeyReleased(eng::KeyCode::Back);
}

void WindowTarget::enterBackground() { app_.onEnteredBackground(); }
void WindowTarget::enterForeground() { app_.onEnteringForeground(); }

bool WindowTarget::screenshot(const std::string& path, std::string* error) {
    return backend_.saveFrame(path, error);
}

}  // namespace desktop
