/*
 * Shows the splash and moves on by a timer. init lays out the background and emblem, installs
 * listeners that do nothing with what they receive, and schedules Replace_scene, which hands over
 * to navigation after one second.
 */
#include "game/screens/loading_screen.h"

#include "engine/actions/action.h"
#include "engine/core/director.h"
#include "engine/core/event_dispatcher.h"
#include "engine/core/event_listener.h"
#include "engine/scene/sprite.h"
#include "game/app/navigation.h"
#include "game/host/host_calls.h"

std::unique_ptr<eng::Scene> Loading_Screen::createScene() {
    auto scene = eng::Scene::create();
    // If the layer cannot be created the caller still gets a scene, only an empty one.
    if (auto layer = create()) scene->addChild(std::move(layer));
    return scene;
}

std::unique_ptr<Loading_Screen> Loading_Screen::create() {
    return eng::createNode<Loading_Screen>();
}

bool Loading_Screen::init() {
    eng::Director& director = eng::Director::get();
    setAnchorPoint({0.5f, 1.0f});
    // The dispatcher's switch is global, so it is set here rather than trusted to be on from an
    // earlier screen.
    director.eventDispatcher().setEnabled(true);
    setKeypadEnabled(true);

    const eng::Size size = director.visibleSize();
    width_ = size.width;
    height_ = size.height;
    const bool landscape = width_ > height_;
    // A 1536 x 1024 window gives 1.5 and 1.33, so the emblem grows to about 1.42. These must be
    // set before emblemScale is read below.
    factorX_ = landscape ? width_ / 1024 : width_ / 768;
    factorY_ = landscape ? height_ / 768 : height_ / 1024;

    // Stretched to fill whatever the orientation.
    auto background = eng::Sprite::create("MainScreen_BG_I_Pad_Size.webp");
    background->setPosition(width_ / 2, height_ / 2);
    background->setScale(width_ / 768, height_ / 1024);
    background->setFillsBeside(true);
    background_ = addChild(std::move(background));

    auto emblem = eng::Sprite::create("Loading-1.webp");
    emblem->setPosition(384 * width_ / 768, 180 * height_ / 1024);
    // Starts at nothing so that the scaling action has something to grow from. That action takes
    // one second, the same as the timer below, so the emblem reaches full size about when the
    // screen is left.
    emblem->setScale(0.0f);
    emblem->runAction(
        eng::act::sequence(eng::act::delay(0.0f), eng::act::scaleTo(1.0f, emblemScale())));
    // Runs beside the growth: this action changes the picture, the other the scale.
    emblem->runAction(eng::act::repeatForever(eng::act::animate(
        {"Loading-1.webp", "Loading-2.webp", "Loading-3.webp", "Loading-4.webp"}, 0.5f)));
    emblem_ = addChild(std::move(emblem));

    // Taps and keys are taken and dropped while the splash shows.
    auto touches = eng::TouchOneByOneListener::create();
    touches->onBegan = [](eng::Touch&) { return true; };
    touches->onMoved = [](eng::Touch& touch) { (void)touch.location; };
    touches->onEnded = [](eng::Touch& touch) { (void)touch.location; };
    addEventListener(std::move(touches));
    auto keys = eng::KeyboardListener::create();
    keys->onKeyReleased = [](eng::KeyCode) {};
    addEventListener(std::move(keys));

    HostCalls::hideBannerAd();
    scheduleOnce([this](float dt) { Replace_scene(dt); }, 1.0f, "Replace_scene");
    return true;
}

void Loading_Screen::Replace_scene(float) { nav::toMainMenuAfterLoading(); }
