/*
 * Translates SDL mouse, wheel, gesture, finger and key events into touches and keys queued on an
 * EventDispatcher. handle picks the handler, which converts window positions with toDesign, takes
 * ids from one shared pool and keeps each finger's history in fingers_. Mouse drags hold their ids
 * from press to release, while wheel and trackpad zooms play a whole pinch at once and leave no
 * finger down. Set the window size before the game area, since setWindowSize resets the area to
 * the full window.
 */
#include "engine/backend/sdl/sdl_input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/director.h"
#include "engine/core/event_dispatcher.h"

namespace eng {

SdlInput::SdlInput(EventDispatcher* out) : out_(out) {}

// Looked up on each use, so a null out_ follows whichever dispatcher the director has at that
// time.
EventDispatcher& SdlInput::out() { return out_ ? *out_ : Director::get().eventDispatcher(); }

void SdlInput::setWindowSize(int width, int height, float designWidth) {
    // At least 1, because toDesign divides by the width of the area, which starts out as the whole
    // window.
    winW_ = std::max(width, 1);
    winH_ = std::max(height, 1);
    designW_ = designWidth > 0 ? designWidth : 768.0f;
    area_ = {0, 0, winW_, winH_};
}

void SdlInput::setGameArea(PixelRect area) {
    // An empty area is ignored and the previous one stays, which keeps the division in toDesign
    // valid.
    if (area.width > 0 && area.height > 0) area_ = area;
}

Vec2 SdlInput::toDesign(float x, float y) const {
    // One scale serves both axes. With a 540x960 area at the origin and a design width of 768, k
    // is about 1.422: (270, 960) becomes (384, 0) and (270, 0) becomes (384, 1365.3). Points
    // outside the area are not clamped.
    const float k = designW_ / static_cast<float>(area_.width);
    return {(x - static_cast<float>(area_.x)) * k,
            (static_cast<float>(area_.y + area_.height) - y) * k};
}

int SdlInput::allocateId() {
    // The lowest free id, so the first finger of a gesture is always 0 as on a phone.
    int id = 0;
    while (usedIds_.count(id)) ++id;
    // With 0 and 2 in use the next id is 1. It stays reserved until releaseId or cancelAll.
    usedIds_.insert(id);
    return id;
}

void SdlInput::releaseId(int id) {
    usedIds_.erase(id);
    fingers_.erase(id);
}

Touch SdlInput::makeTouch(int id, Vec2 at) {
    Touch t;
    t.id = id;
    t.location = at;
    t.previousLocation = at;
    t.startLocation = at;
    fingers_[id] = t;
    return t;
}

void SdlInput::moveFinger(int id, Vec2 to, std::vector<Touch>& out) {
    auto it = fingers_.find(id);
    // A finger that is not down adds nothing to the list, so callers may get an empty one.
    if (it == fingers_.end()) return;
    it->second.previousLocation = it->second.location;
    it->second.location = to;
    out.push_back(it->second);
}

void SdlInput::pinchFingersAt(Vec2 centre, float distance, Vec2& a, Vec2& b) const {
    a = {centre.x - distance * 0.5f, centre.y};
    b = {centre.x + distance * 0.5f, centre.y};
}

// Plays a complete zoom within one call. A factor of 1.15 starts the fingers 200 apart and ends
// them 230 apart, and the ratio of the two distances is the zoom.
void SdlInput::queueInstantPinch(Vec2 centre, float factor) {
    Vec2 a, b;
    pinchFingersAt(centre, kPinchStartDistance, a, b);
    const int ia = allocateId(), ib = allocateId();
    out().queueTouchesBegan({makeTouch(ia, a), makeTouch(ib, b)});
    // The game takes the first move of a pinch as its start, the second as the zoom.
    std::vector<Touch> moved;
    moveFinger(ia, a, moved);
    moveFinger(ib, b, moved);
    out().queueTouchesMoved(moved);
    pinchFingersAt(centre, kPinchStartDistance * factor, a, b);
    moved.clear();
    moveFinger(ia, a, moved);
    moveFinger(ib, b, moved);
    out().queueTouchesMoved(moved);
    // Reuses the list of the last move, so the fingers are cancelled where they stopped. Both ids
    // are then free for the next pinch.
    out().queueTouchesCancelled(moved);
    releaseId(ia);
    releaseId(ib);
}

bool SdlInput::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // SDL can also synthesise mouse events from touches. They are swallowed here, since
            // the same fingers arrive as finger events and would otherwise count twice.
            if (e.button.which == SDL_TOUCH_MOUSEID) return true;
            onMouseDown(e);
            return true;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
            onMouseMotion(e);
            return true;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID) return true;
            onMouseUp(e);
            return true;
        case SDL_MOUSEWHEEL:
            if (e.wheel.which == SDL_TOUCH_MOUSEID) return true;
            onWheel(e);
            return true;
        case SDL_MULTIGESTURE: onGesture(e); return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: onFinger(e); return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP: return onKey(e);
        default: return false;
    }
}

void SdlInput::onMouseDown(const SDL_Event& e) {
    // Updated even when the press is ignored below, so later zooms centre on the latest position.
    cursor_ = toDesign(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
    if (mouseMode_ != MouseMode::None) return;  // a second button while one is held: ignored
    if (!area_.contains(static_cast<float>(e.button.x), static_cast<float>(e.button.y))) return;
    // Either source is enough: the flag kept by onKey or SDL's own modifier state.
    const bool ctrl = ctrlHeld_ || (SDL_GetModState() & KMOD_CTRL) != 0;
    if (e.button.button == SDL_BUTTON_RIGHT || (e.button.button == SDL_BUTTON_LEFT && ctrl)) {
        mouseMode_ = MouseMode::Pinch;
        mouseButton_ = e.button.button;
        pinchCentre_ = cursor_;
        pinchDragStart_ = cursor_;
        Vec2 a, b;
        pinchFingersAt(pinchCentre_, kPinchStartDistance, a, b);
        pinchA_ = allocateId();
        pinchB_ = allocateId();
        out().queueTouchesBegan({makeTouch(pinchA_, a), makeTouch(pinchB_, b)});
        // A first move on the spot, which the game takes as the start of the pinch; later mouse
        // motion then zooms from there.
        std::vector<Touch> moved;
        moveFinger(pinchA_, a, moved);
        moveFinger(pinchB_, b, moved);
        out().queueTouchesMoved(moved);
    } else if (e.button.button == SDL_BUTTON_LEFT) {
        mouseMode_ = MouseMode::Finger;
        mouseButton_ = e.button.button;
        mouseFinger_ = allocateId();
        out().queueTouchesBegan({makeTouch(mouseFinger_, cursor_)});
    }
}

void SdlInput::onMouseMotion(const SDL_Event& e) {
    cursor_ = toDesign(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
    std::vector<Touch> moved;
    if (mouseMode_ == MouseMode::Finger) {
        moveFinger(mouseFinger_, cursor_, moved);
    } else if (mouseMode_ == MouseMode::Pinch) {
        // Dragging right or up spreads the fingers (zoom in), left or down closes them.
        const Vec2 d = cursor_ - pinchDragStart_;
        // Starting at 200, a drag of 30 right and 20 up gives 250, a zoom of 1.25. A drag of 300
        // left would give -100 and is held at 20, so the fingers never meet or cross.
        const float distance = std::max(kPinchMinDistance, kPinchStartDistance + d.x + d.y);
        Vec2 a, b;
        pinchFingersAt(pinchCentre_, distance, a, b);
        moveFinger(pinchA_, a, moved);
        moveFinger(pinchB_, b, moved);
    }
    // With no button held the list stays empty: hovering only updates the cursor.
    if (!moved.empty()) out().queueTouchesMoved(moved);
}

void SdlInput::onMouseUp(const SDL_Event& e) {
    // Only the button that started the drag ends it; releasing another one changes nothing.
    if (mouseMode_ == MouseMode::None || e.button.button != mouseButton_) return;
    cursor_ = toDesign(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
    if (mouseMode_ == MouseMode::Finger) {
        std::vector<Touch> ended;
        // Moves the finger to the release point first, so the ended touch carries the final
        // position and the one before it.
        moveFinger(mouseFinger_, cursor_, ended);
        out().queueTouchesEnded(ended);
        releaseId(mouseFinger_);
        mouseFinger_ = -1;
    } else {
        std::vector<Touch> cancelled{fingers_[pinchA_], fingers_[pinchB_]};
        out().queueTouchesCancelled(cancelled);
        releaseId(pinchA_);
        releaseId(pinchB_);
        pinchA_ = pinchB_ = -1;
    }
    mouseMode_ = MouseMode::None;
    mouseButton_ = 0;
}

void SdlInput::onWheel(const SDL_Event& e) {
    // A made-up pinch would mix its fingers with those already down, so the wheel waits until none
    // are.
    if (mouseMode_ != MouseMode::None || !touchFingers_.empty()) return;
#if SDL_VERSION_ATLEAST(2, 26, 0)
    // Newer SDL sends the pointer position with the wheel event; with older versions the last
    // known cursor is used.
    cursor_ = toDesign(static_cast<float>(e.wheel.mouseX), static_cast<float>(e.wheel.mouseY));
    if (!area_.contains(static_cast<float>(e.wheel.mouseX), static_cast<float>(e.wheel.mouseY)))
        return;
#endif
#if SDL_VERSION_ATLEAST(2, 0, 18)
    float notches = e.wheel.preciseY;
    if (notches == 0.0f) notches = static_cast<float>(e.wheel.y);
#else
    float notches = static_cast<float>(e.wheel.y);
#endif
    // Undoes the reversed sign that SDL reports for flipped scrolling, so a notch zooms the same
    // way in both settings.
    if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
    if (notches == 0.0f) return;
    // Notches multiply: two give 1.3225 and minus one about 0.87. Five would give 2.01 and are cut
    // to 2.
    const float factor = std::clamp(std::pow(kWheelStepFactor, notches), 0.5f, 2.0f);
    queueInstantPinch(cursor_, factor);
}

void SdlInput::onGesture(const SDL_Event& e) {
    // A touchscreen's fingers already arrive as fingers; only a trackpad's pinch zooms here.
    if (SDL_GetTouchDeviceType(e.mgesture.touchId) == SDL_TOUCH_DEVICE_DIRECT) return;
    if (mouseMode_ != MouseMode::None || e.mgesture.dDist == 0.0f) return;
    // dDist is the change of finger distance relative to the pad's diagonal.
    const float factor = std::clamp(1.0f + e.mgesture.dDist * 4.0f, 0.5f, 2.0f);
    // A dDist of 0.05 gives a factor of 1.2. The pinch is centred on the pointer, not on the
    // fingers' place on the pad.
    queueInstantPinch(cursor_, factor);
}

void SdlInput::onFinger(const SDL_Event& e) {
    // Trackpad fingers move the pointer; they are not touches on the picture.
    if (SDL_GetTouchDeviceType(e.tfinger.touchId) != SDL_TOUCH_DEVICE_DIRECT) return;
    // SDL gives finger positions as fractions of the window, so they are scaled to window
    // coordinates before toDesign and the area check.
    const float x = e.tfinger.x * static_cast<float>(winW_);
    const float y = e.tfinger.y * static_cast<float>(winH_);
    const Vec2 at = toDesign(x, y);
    const std::int64_t sdlId = static_cast<std::int64_t>(e.tfinger.fingerId);
    auto it = touchFingers_.find(sdlId);
    if (e.type == SDL_FINGERDOWN) {
        // A finger that lands outside the game area gets no entry, so its later motion and release
        // are dropped by the lookup below.
        if (it != touchFingers_.end() || !area_.contains(x, y)) return;
        const int id = allocateId();
        touchFingers_[sdlId] = id;
        out().queueTouchesBegan({makeTouch(id, at)});
        return;
    }
    if (it == touchFingers_.end()) return;
    std::vector<Touch> touches;
    moveFinger(it->second, at, touches);
    if (e.type == SDL_FINGERMOTION) {
        out().queueTouchesMoved(touches);
    } else {
        out().queueTouchesEnded(touches);
        // Uses the iterator's id, so it must come before the erase that invalidates the iterator.
        releaseId(it->second);
        touchFingers_.erase(it);
    }
}

bool SdlInput::onKey(const SDL_Event& e) {
    const SDL_Keycode sym = e.key.keysym.sym;
    // Checked before the key table: Ctrl only switches the left button to pinching and is not
    // passed on to the game.
    if (sym == SDLK_LCTRL || sym == SDLK_RCTRL) {
        ctrlHeld_ = e.type == SDL_KEYDOWN;
        return true;
    }
    // Holding a key queues a single press. Repeats count as handled, even for keys the table below
    // does not know.
    if (e.key.repeat) return true;
    KeyCode key;
    switch (sym) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: key = KeyCode::Back; break;
        case SDLK_MENU:
        case SDLK_APPLICATION: key = KeyCode::Menu; break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: key = KeyCode::Enter; break;
        case SDLK_SPACE: key = KeyCode::Space; break;
        default: return false;  // the game listens for no other key
    }
    if (e.type == SDL_KEYDOWN)
        out().queueKeyPressed(key);
    else
        out().queueKeyReleased(key);
    return true;
}

void SdlInput::cancelAll() {
    // A mouse drag or touchscreen finger always has an entry in fingers_, so an empty map means
    // there is no mode or id to reset either.
    if (fingers_.empty()) return;
    std::vector<Touch> all;
    for (auto& [id, t] : fingers_) all.push_back(t);
    out().queueTouchesCancelled(all);
    fingers_.clear();
    usedIds_.clear();
    // With the mappings gone, a late motion or release of a cancelled finger finds no match and is
    // ignored.
    touchFingers_.clear();
    mouseMode_ = MouseMode::None;
    mouseButton_ = 0;
    mouseFinger_ = pinchA_ = pinchB_ = -1;
}

}  // namespace eng
