// Director: the singleton, resolution, the frame steps, scene replacement and transitions,
// drawing.
#include "engine/core/director.h"

#include <cmath>

#include "engine/actions/action_manager.h"
#include "engine/base/check.h"
#include "engine/core/event_dispatcher.h"
#include "engine/core/main_thread.h"
#include "engine/core/scheduler.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/scene/layer.h"

namespace eng {

namespace {
std::unique_ptr<Director> instance;
// Same slack as actions and timers: a 1.0 s transition ends after exactly 60 frames.
constexpr double kEpsilon = 1e-4;
}  // namespace

struct Director::Impl {
    // Subsystems first: they outlive every node (destroyed in reverse order).
    ActionManager actions;
    Scheduler scheduler;
    EventDispatcher dispatcher;

    std::unique_ptr<Scene> running;
    std::unique_ptr<Scene> pending;
    Transition pendingTransition;
    bool hasPending = false;

    std::unique_ptr<Scene> outgoing;
    Transition transition;
    double transitionElapsed = 0;
    std::uint64_t transitionStartFrame = 0;

    std::unique_ptr<Node> notification;
    std::vector<std::unique_ptr<Node>> deferred;
    bool inFrame = false;
    bool sceneLeft = false;  // a scene went to `deferred` since the last step 5
};

Director::Director() : impl_(std::make_unique<Impl>()) {}

Director::~Director() { destroyNodes(); }

Director& Director::get() {
    if (!instance) instance.reset(new Director());
    return *instance;
}

Director* Director::peek() { return instance.get(); }

void Director::reset() {
    if (!instance) return;
    instance->destroyNodes();
    instance.reset();
    detail::discardPostedFunctions();
}

void Director::destroyNodes() {
    Impl& d = *impl_;
    // Nodes go while the subsystems they unregister from are still there.
    d.pending.reset();
    d.outgoing.reset();
    d.running.reset();
    d.notification.reset();
    while (!d.deferred.empty()) {
        auto batch = std::move(d.deferred);
        d.deferred.clear();
        batch.clear();
    }
    d.scheduler.unscheduleAll();
    d.dispatcher.clear();
}

// --- Surface and resolution -------------------------------------------------------------------

void Director::setSurface(std::unique_ptr<Surface> surface) {
    surface_ = std::move(surface);
    ImageCache::get().setScreenDensity(pixelsPerLayoutPoint());
}

std::unique_ptr<Surface> Director::createSurface(const std::string& name) {
    if (!surfaceFactory_) return nullptr;
    return surfaceFactory_(name);
}

void Director::setSurfaceFactory(
    std::function<std::unique_ptr<Surface>(const std::string&)> factory) {
    surfaceFactory_ = std::move(factory);
}

void Director::setDesignResolution(Size design, FitPolicy) {
    if (design.width > 0 && design.height > 0) design_ = design;
}

void Director::setScaledFit(Size layout, float belowHeight) {
    if (belowHeight <= 0.0f || layout.width <= 0.0f || layout.height <= 0.0f) {
        fitLayout_ = {0, 0};
        fitBelowHeight_ = 0.0f;
        return;
    }
    fitLayout_ = layout;
    fitBelowHeight_ = belowHeight;
}

Size Director::windowSize() const {
    if (!surface_ || surface_->frameSize().width <= 0 || surface_->frameSize().height <= 0)
        return design_;
    const Size frame = surface_->frameSize();
    // Fixed width: the width scale serves both axes; the visible height is rounded up.
    const double h = static_cast<double>(frame.height) * design_.width / frame.width;
    return {design_.width, static_cast<float>(std::ceil(h - kEpsilon))};
}

bool Director::isScaledFit() const {
    return fitBelowHeight_ > 0.0f && windowSize().height < fitBelowHeight_;
}

Size Director::winSize() const { return isScaledFit() ? fitLayout_ : windowSize(); }

Size Director::visibleSize() const { return winSize(); }

Affine Director::layoutToWindow() const {
    if (!isScaledFit()) return Affine::identity();
    const Size window = windowSize();
    const float s = window.height / fitLayout_.height;
    return Affine::translation((window.width - fitLayout_.width * s) / 2, 0) *
           Affine::scaling(s, s);
}

Rect Director::layoutArea() const {
    const Size layout = winSize();
    return transformRect({0, 0, layout.width, layout.height}, layoutToWindow());
}

float Director::contentScale() const {
    if (!surface_ || surface_->frameSize().width <= 0) return 1.0f;
    return surface_->frameSize().width / design_.width;
}

float Director::pixelsPerLayoutPoint() const {
    const float fit = isScaledFit() ? windowSize().height / fitLayout_.height : 1.0f;
    return contentScale() * fit;
}

// --- Frame loop -------------------------------------------------------------------------------

bool Director::isInFrame() const { return impl_->inFrame; }

void Director::stepFrame(float dt) {
    if (!loopRunning_) return;
    Impl& d = *impl_;
    ++frames_;
    totalTime_ += dt;
    d.inFrame = true;
    d.scheduler.beginFrame(frames_);
    d.actions.beginFrame(frames_);

    // 1. Input. The transition cuts off both scenes; the notification node always listens.
    d.dispatcher.setInputTransform(layoutToWindow().inverse());
    d.dispatcher.dispatchQueued(d.notification.get(), d.running.get(), d.outgoing != nullptr);
    // 2. Functions posted from other threads.
    detail::runPostedFunctions();
    // 3. Timers.
    d.scheduler.update(dt);
    // 4. Actions, and the transition's own clock (it counts from the frame after it began).
    d.actions.update(dt);
    if (d.outgoing && d.transitionStartFrame != frames_) d.transitionElapsed += dt;

    // 5. Scene changes and deferred destruction.
    if (d.outgoing && d.transitionElapsed + kEpsilon >= d.transition.duration) finishTransition();
    if (d.hasPending) {
        d.hasPending = false;
        applyReplacement(std::move(d.pending), d.pendingTransition);
    }
    while (!d.deferred.empty()) {
        // Destructors may defer more (a node removing another on its way out).
        auto batch = std::move(d.deferred);
        d.deferred.clear();
        batch.clear();
    }
    if (d.sceneLeft) {
        // The screen that went took its sprites along: its pictures and their textures go too,
        // so what is held follows what is on screen.
        d.sceneLeft = false;
        ImageCache::get().letGoOfUnused();
    }

    d.scheduler.endFrame();
    d.actions.endFrame();
    d.inFrame = false;
}

namespace {

// Draws the own content of every node marked to fill beside the layout, in drawing order, with
// `beside` (which stretches layout space sideways over the whole window) applied on top of its
// place in the layout. Children are reached as visit() reaches them.
void drawFillBeside(Renderer& renderer, Node& node, const Affine& parentLayout,
                    std::uint8_t parentOpacity, const Affine& beside) {
    if (!node.isVisible() || node.scaleX() == 0.0f || node.scaleY() == 0.0f) return;
    const Affine layout = parentLayout * node.nodeToParentTransform();
    const auto own = static_cast<std::uint8_t>((node.opacity() * parentOpacity + 127) / 255);
    const std::uint8_t passed = node.cascadesOpacity() ? own : 255;
    const std::vector<Node*> kids = node.children();
    std::size_t i = 0;
    for (; i < kids.size() && kids[i]->localZOrder() < 0; ++i)
        drawFillBeside(renderer, *kids[i], layout, passed, beside);
    if (node.fillsBeside()) node.draw(renderer, beside * layout, own);
    for (; i < kids.size(); ++i) drawFillBeside(renderer, *kids[i], layout, passed, beside);
}

}  // namespace

void Director::drawTree(Renderer& renderer, Node& root) {
    if (!isScaledFit()) {
        root.visit(renderer, Affine::identity(), 255);
        return;
    }
    const Size window = windowSize();
    const Size layout = winSize();
    const Rect area = layoutArea();
    // The room beside the layout shows the marked nodes stretched sideways about the layout's
    // centre until they span the window; the layout itself keeps its shape.
    const float stretch = window.width / area.size.width;
    const Affine beside = layoutToWindow() * Affine::translation(layout.width / 2, 0) *
                          Affine::scaling(stretch, 1.0f) *
                          Affine::translation(-layout.width / 2, 0);
    // Each side reaches one pixel into the layout, which is drawn over it: a rasteriser that
    // cuts the layout's right edge down to a whole pixel (SDL's software copy) would otherwise
    // leave a column of bare clear colour between the two.
    const float pixel = 1.0f / contentScale();
    const Rect sides[2] = {
        {0, 0, area.minX() + pixel, window.height},
        {area.maxX() - pixel, 0, window.width - area.maxX() + pixel, window.height}};
    for (const Rect& side : sides) {
        if (side.size.width <= pixel) continue;
        renderer.pushClip(side);
        drawFillBeside(renderer, root, Affine::identity(), 255, beside);
        renderer.popClip();
    }
    // What lies outside the layout (a panned picture, a popup on its way in) stays out of the
    // room beside it, as a phone's screen edge cuts it.
    renderer.pushClip(area);
    root.visit(renderer, layoutToWindow(), 255);
    renderer.popClip();
}

void Director::drawFrame(Renderer& renderer) {
    Impl& d = *impl_;
    // Pictures pick their copy by the screen they are drawn on, which may have been resized.
    ImageCache::get().setScreenDensity(pixelsPerLayoutPoint());
    renderer.setViewport(windowSize());
    renderer.beginFrame({0, 0, 0, 255});
    if (d.outgoing && d.running) {
        const float p = transitionProgress();
        if (d.transition.kind == Transition::Kind::RadialWipeClockwise) {
            drawTree(renderer, *d.outgoing);
            renderer.beginOffscreen();
            drawTree(renderer, *d.running);
            renderer.endOffscreen();
            renderer.drawOffscreenPie(p);
        } else {
            // Fade through black: the old scene goes dark over the first half, the new one
            // comes up out of black over the second.
            Scene* shown = p < 0.5f ? d.outgoing.get() : d.running.get();
            const float level = p < 0.5f ? 1.0f - p * 2.0f : p * 2.0f - 1.0f;
            renderer.beginOffscreen();
            drawTree(renderer, *shown);
            renderer.endOffscreen();
            renderer.drawOffscreen(static_cast<std::uint8_t>(std::lround(level * 255.0f)));
        }
    } else if (d.running) {
        drawTree(renderer, *d.running);
    }
    if (d.notification) drawTree(renderer, *d.notification);
    renderer.endFrame();
}

// --- Scenes -----------------------------------------------------------------------------------

void Director::runWithScene(std::unique_ptr<Scene> scene) {
    replaceScene(std::move(scene), Transition::none());
}

void Director::replaceScene(std::unique_ptr<Scene> scene, Transition transition) {
    if (!ENG_CHECK(scene, "replaceScene with no scene")) return;
    Impl& d = *impl_;
    if (d.inFrame) {
        // The last request of a frame wins; an earlier one was never entered.
        if (d.pending) d.deferred.push_back(std::move(d.pending));
        d.pending = std::move(scene);
        d.pendingTransition = transition;
        d.hasPending = true;
        return;
    }
    applyReplacement(std::move(scene), transition);
}

void Director::applyReplacement(std::unique_ptr<Scene> scene, Transition transition) {
    Impl& d = *impl_;
    if (!scene) return;
    // A transition still running ends here: its old scene goes.
    if (d.outgoing) finishTransition();
    std::unique_ptr<Scene> old = std::move(d.running);
    d.running = std::move(scene);
    if (old && transition.kind != Transition::Kind::None && transition.duration > 0.0f) {
        // Both scenes run during the transition; the old one leaves when it ends.
        d.outgoing = std::move(old);
        d.transition = transition;
        d.transitionElapsed = 0;
        d.transitionStartFrame = d.inFrame ? frames_ : 0;
        d.running->onEnter();
        return;
    }
    if (old) {
        if (old->isRunning()) old->onExit();
        // Destroyed at step 5 (or the next one when no frame runs): a handler of it may still
        // be on the stack.
        d.deferred.push_back(std::move(old));
        d.sceneLeft = true;
    }
    d.running->onEnter();
}

void Director::finishTransition() {
    Impl& d = *impl_;
    if (!d.outgoing) return;
    if (d.outgoing->isRunning()) d.outgoing->onExit();
    d.deferred.push_back(std::move(d.outgoing));
    d.sceneLeft = true;
    d.transitionElapsed = 0;
    d.transition = Transition::none();
}

Scene* Director::runningScene() const { return impl_->running.get(); }

bool Director::isInTransition() const { return impl_->outgoing != nullptr; }

Scene* Director::outgoingScene() const { return impl_->outgoing.get(); }

float Director::transitionProgress() const {
    const Impl& d = *impl_;
    if (!d.outgoing || d.transition.duration <= 0.0f) return 0.0f;
    const double p = d.transitionElapsed / d.transition.duration;
    return static_cast<float>(p < 0 ? 0 : (p > 1 ? 1 : p));
}

void Director::deferDestruction(std::unique_ptr<Node> node) {
    if (node) impl_->deferred.push_back(std::move(node));
}

void Director::setNotificationNode(std::unique_ptr<Node> node) {
    Impl& d = *impl_;
    if (d.notification) {
        if (d.notification->isRunning()) d.notification->onExit();
        d.deferred.push_back(std::move(d.notification));
    }
    d.notification = std::move(node);
    if (d.notification) d.notification->onEnter();
}

Node* Director::notificationNode() const { return impl_->notification.get(); }

// --- Subsystems -------------------------------------------------------------------------------

Scheduler& Director::scheduler() { return impl_->scheduler; }
EventDispatcher& Director::eventDispatcher() { return impl_->dispatcher; }
ActionManager& Director::actionManager() { return impl_->actions; }

}  // namespace eng
