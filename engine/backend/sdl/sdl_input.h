// Turns SDL input events into the engine's touches and keys, in design points (origin
// bottom-left). The mouse is one finger; the wheel, a trackpad pinch gesture, and a right-button
// (or Ctrl + left) drag are a two-finger pinch; touchscreen fingers are fingers; Escape and the
// Android back key are the back key.
//
// Pinches made up from the mouse end as "cancelled", never "ended": a finger that happened to
// start on a button must not click it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>  // event_listener.h uses unique_ptr
#include <set>
#include <vector>

#include "engine/base/types.h"
#include "engine/core/event_listener.h"
#include "engine/core/portrait_viewport.h"

union SDL_Event;

namespace eng {

class EventDispatcher;

class SdlInput {
public:
    // Distance between the two made-up fingers when a mouse pinch starts, in design points.
    static constexpr float kPinchStartDistance = 200.0f;
    // The closest the made-up fingers get while a drag pinches them together.
    static constexpr float kPinchMinDistance = 20.0f;
    // Zoom of one wheel notch.
    static constexpr float kWheelStepFactor = 1.15f;

    // Input goes to `out`, or to the director's dispatcher of the moment when it is null.
    explicit SdlInput(EventDispatcher* out = nullptr);

    // The window's size in SDL window coordinates (what mouse events use) and the design width
    // those map onto; the game fills the whole window until setGameArea says otherwise.
    void setWindowSize(int width, int height, float designWidth);
    // The part of the window the game is shown in, in window coordinates (see
    // portrait_viewport.h). Presses on the bars around it reach nobody.
    void setGameArea(PixelRect area);
    // Window coordinates to design points, y flipped.
    Vec2 toDesign(float x, float y) const;

    // Queues what the event means for the next frame; false when it is not input.
    bool handle(const SDL_Event& event);
    // Cancels every finger that is down (the window lost the game, e.g. it was minimised).
    void cancelAll();

    // Fingers currently down (tests).
    std::size_t fingersDown() const { return fingers_.size(); }

private:
    enum class MouseMode { None, Finger, Pinch };
    struct Finger {
        Touch touch;
    };

    int allocateId();
    void releaseId(int id);
    Touch makeTouch(int id, Vec2 at);
    void moveFinger(int id, Vec2 to, std::vector<Touch>& out);
    // Queues a whole pinch in one go: both fingers down, a first move at the start distance (the
    // start of the pinch), a move at the end distance, then cancelled.
    void queueInstantPinch(Vec2 centre, float factor);
    void pinchFingersAt(Vec2 centre, float distance, Vec2& a, Vec2& b) const;

    void onMouseDown(const SDL_Event& e);
    void onMouseMotion(const SDL_Event& e);
    void onMouseUp(const SDL_Event& e);
    void onWheel(const SDL_Event& e);
    void onGesture(const SDL_Event& e);
    void onFinger(const SDL_Event& e);
    bool onKey(const SDL_Event& e);

    EventDispatcher& out();

    EventDispatcher* out_;
    int winW_ = 540, winH_ = 960;
    PixelRect area_{0, 0, 540, 960};
    float designW_ = 768.0f;
    Vec2 cursor_;  // last known mouse position, design points

    std::map<int, Touch> fingers_;  // by engine id
    std::set<int> usedIds_;

    MouseMode mouseMode_ = MouseMode::None;
    std::uint8_t mouseButton_ = 0;
    int mouseFinger_ = -1;
    int pinchA_ = -1, pinchB_ = -1;
    Vec2 pinchCentre_, pinchDragStart_;

    std::map<std::int64_t, int> touchFingers_;  // SDL finger id -> engine id
    bool ctrlHeld_ = false;
};

}  // namespace eng
