/*
 * Stretches a layer vertically to the factor in scale_view through a chain of timers on that
 * layer. A one-shot timer starts a per-frame poll, and once the factor differs from 1.0 the poll
 * replaces itself with the step that applies it.
 */
#include "game/screens/view_scale.h"

#include "engine/actions/action.h"
#include "engine/scene/node.h"
#include "game/host/host_calls.h"
#include "game/state/shared_state.h"

ViewScaleAdaptation::ViewScaleAdaptation(eng::Node& layer, float scaleToDuration)
    : layer_(&layer), duration_(scaleToDuration) {}

void ViewScaleAdaptation::start() {
    layer_->scheduleOnce([self = *this](float dt) mutable { self.startAsking(dt); }, 0.0f,
                         "startAsking");
}

void ViewScaleAdaptation::startAsking(float) {
    layer_->schedule([self = *this](float dt) mutable { self.getscale_method(dt); },
                     "getscale_method");
}

void ViewScaleAdaptation::getscale_method(float) {
    if (scale_view == 1.0f) {
        HostCalls::getScale_View();
        return;
    }
    layer_->unschedule("getscale_method");
    layer_->schedule([self = *this](float dt) mutable { self.view_scale(dt); }, "view_scale");
}

void ViewScaleAdaptation::view_scale(float) {
    if (layer_->scaleY() != 1.0f) return;
    // With scale_view at 1.1 the layer keeps its width and ends 1.1 times as high. Unscheduling in
    // the same call keeps later frames from starting the action again.
    layer_->runAction(eng::act::scaleTo(duration_, 1.0f, scale_view));
    layer_->unschedule("view_scale");
}
