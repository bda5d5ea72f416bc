/*
 * Runs the timed progress overlay shown around a level. init() builds the pictures and starts a
 * repeating timer; each tick of LoaindBar_Percentage() reads the bar's own percent, the only
 * progress state kept, and either advances bar and label or ends the run through the virtual
 * leave(). Progress is purely a clock: no loading work is measured here. The subclasses differ in
 * the navigation call that leave() makes.
 */
#include "game/screens/play_area_loading.h"

#include <cstdio>

#include "engine/actions/action.h"
#include "engine/core/director.h"
#include "engine/core/event_listener.h"
#include "engine/scene/label.h"
#include "engine/scene/loading_bar.h"
#include "engine/scene/menu.h"
#include "engine/scene/sprite.h"
#include "game/app/navigation.h"
#include "game/host/host_calls.h"
#include "game/screens/title_picture.h"

namespace {

constexpr float kStepSeconds = 0.2f;
constexpr float kStepPercent = 3.0f;
// The bar stops at 99: the step that finds it above this leaves.
constexpr float kFullPercent = 98.0f;

}  // namespace

bool PlayArea_Loading::init() {
    if (!PopupLayer::init()) return false;
    const float w = width(), h = height();

    // The back key does nothing while the overlay is up, also for the screen beneath, which
    // keeps its own key handling: this listener comes first and swallows every key.
    auto keys = eng::KeyboardListener::create();
    keys->onKeyPressed = [](eng::KeyCode) {};
    keys->onKeyReleased = [](eng::KeyCode) {};
    keys->swallowKeys = true;
    addEventListener(std::move(keys));

    auto title = eng::Sprite::create(titlePicture());
    title->setScale(1.0f);
    title->setPosition(w / 2, h / 2);
    // rotateTo takes absolute angles, so the swing stays between -3 and 3 however often it
    // repeats; one cycle lasts 1 s.
    title->runAction(eng::act::repeatForever(
        eng::act::sequence(eng::act::rotateTo(0.5f, -3.0f), eng::act::rotateTo(0.5f, 3.0f))));
    title_ = content()->addChild(std::move(title));

    // Given in a 768 x 1024 layout and scaled to the real size. Frame and fill share this point
    // and a left-middle anchor, so their left edges coincide.
    const eng::Vec2 barPoint{140 * w / 768, 284 * h / 1024};
    auto barBack = eng::Sprite::create("Level_Change_Loading_Bar_Back.webp");
    barBack->setScale(1.0f);
    barBack->setAnchorPoint({0.0f, 0.5f});
    barBack->setPosition(barPoint);
    barBack_ = content()->addChild(std::move(barBack));

    auto bar = eng::LoadingBar::create("Level_Change_Loadnig_line_inside.webp", 0.0f);
    bar->setScale(1.0f);
    bar->setAnchorPoint({0.0f, 0.5f});
    bar->setPosition(barPoint);
    bar_ = content()->addChild(std::move(bar));

    auto label = eng::Label::createWithTTF("0%", "Marker Felt.ttf", 30, eng::TextAlignment::Center);
    label->setTextColor({255, 255, 255});
    label->setScale(1.0f);
    label->setPosition(638 * w / 768, 284 * h / 1024);
    label_ = content()->addChild(std::move(label), 100);

    schedule([this](float dt) { LoaindBar_Percentage(dt); }, "LoaindBar_Percentage", kStepSeconds);
    return true;
}

void PlayArea_Loading::LoaindBar_Percentage(float) {
    // The test comes before the step: 33 ticks bring the bar from 0 to 99, and the 34th finds 99 >
    // 98 and leaves.
    if (bar_->percent() > kFullPercent) {
        // Stopped before leaving, since a further tick would find the bar still full and call
        // leave() again.
        unschedule("LoaindBar_Percentage");
        HostCalls::Hide_RectAngleBannerAd();
        leave();
        return;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.0f ", static_cast<double>(bar_->percent() + kStepPercent));
    label_->setString(text);
    bar_->setPercent(bar_->percent() + kStepPercent);
}

std::unique_ptr<PlayArea_Enter_Loading> PlayArea_Enter_Loading::create() {
    return eng::createNode<PlayArea_Enter_Loading>();
}

void PlayArea_Enter_Loading::PlayArea_Enter_Loading_bg(eng::Node*) {}

void PlayArea_Enter_Loading::leave() const { nav::toLevel(); }

std::unique_ptr<PlayArea_Exit_Loading> PlayArea_Exit_Loading::create() {
    return eng::createNode<PlayArea_Exit_Loading>();
}

void PlayArea_Exit_Loading::PlayArea_Exit_Loading_bg(eng::Node*) {}

void PlayArea_Exit_Loading::leave() const { nav::toThemesAfterLevel(); }
