// View-scale adaptation: a screen that uses it stretches its layer vertically by the factor the
// host reports. Until the host has reported something other than 1.0 the screen asks it every
// frame; because the factor is process-wide, later screens apply it on their first frames
// without asking again.
#pragma once

namespace eng {
class Node;
}

class ViewScaleAdaptation {
public:
    // `layer` is the screen's layer: the timers live on it and its scale is what changes.
    // `scaleToDuration` is how long the stretch takes (0 = at once).
    ViewScaleAdaptation(eng::Node& layer, float scaleToDuration);

    // Called during the screen's construction: a one-shot timer, delay 0, runs startAsking.
    void start();

    // Schedules getscale_method every frame.
    void startAsking(float dt);
    // While scale_view is 1.0 asks the host again; otherwise hands over to view_scale.
    void getscale_method(float dt);
    // When the layer's vertical scale is exactly 1.0, scales it to (1.0, scale_view) and stops.
    void view_scale(float dt);

private:
    // The layer owns the timers and so outlives them; a copy of this small object rides along
    // in each timer, so the screen need not keep one.
    eng::Node* layer_;
    float duration_;
};
