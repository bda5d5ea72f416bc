// The play scene.
//
// Sections: construction, layout, tap judging, hints, the panel's buttons, celebration.
#include "game/play/spot_diff.h"

#include <string>

#include "engine/actions/action.h"
#include "engine/audio/audio_engine.h"
#include "engine/base/random.h"
#include "engine/core/director.h"
#include "engine/core/event_dispatcher.h"
#include "engine/core/event_listener.h"  // the tap listener
#include "engine/core/services.h"
#include "engine/render/image.h"
#include "engine/scene/layer.h"
#include "engine/scene/menu.h"
#include "engine/scene/particle_system.h"
#include "engine/scene/sprite.h"
#include "engine/store/key_value_store.h"
#include "game/app/navigation.h"
#include "game/host/host_calls.h"
#include "game/host/rewarded_video.h"
#include "game/play/level_layout.h"
#include "game/popups/get_hints_popup.h"
#include "game/popups/out_of_lives_popup.h"
#include "game/state/persisted_keys.h"
#include "game/state/shared_state.h"
#include "game/state/sound.h"
#include "game/state/theme_catalogue.h"

namespace {

constexpr int kPopupZ = 1000000;
constexpr int kPanelZ = 1000;
constexpr int kScreenZ = 500;
constexpr float kInputPause = 0.7f;
// Beside a scaled-down layout, under the stretched gap background: the middle of its gradient.
constexpr eng::Color4B kBesideGround{92, 56, 128, 255};
constexpr int kBesideGroundZ = -1000;

// Play scenes are built on the main thread only.
std::uint32_t lastSerial = 0;

std::unique_ptr<eng::Action> pulseForever() {
    return eng::act::repeatForever(
        eng::act::sequence(eng::act::scaleTo(0.5f, 1.1f), eng::act::scaleTo(0.5f, 1.0f)));
}

// An image button in a menu of its own; the menu is what the scene keeps.
eng::Menu* addButton(eng::Node* parent, const std::string& picture, eng::Vec2 position, int z,
                     eng::MenuItem::Callback callback, eng::MenuItemImage** itemOut = nullptr) {
    const eng::ImageButton button =
        eng::addImageButton(*parent, picture, position, std::move(callback), z);
    // The item is the part that is scaled or animated on its own; the menu is the part that is
    // moved, disabled or asked for its position.
    if (itemOut) *itemOut = button.item;
    return button.menu;
}

}  // namespace

// --- Construction --------------------------------------------------------------------------------

std::unique_ptr<eng::Scene> Spot_Diff::createScene() {
    // If no layer can be made the scene is still returned, only empty.
    auto scene = eng::Scene::create();
    if (auto layer = create()) scene->addChild(std::move(layer));
    return scene;
}

std::unique_ptr<Spot_Diff> Spot_Diff::create() { return eng::createNode<Spot_Diff>(); }

// Repeating leave() after Next or Level has already called it changes nothing, because it clears
// the shared serial only while that still names this scene.
Spot_Diff::~Spot_Diff() {
    leave();
    // A scene that goes during the pause after a find must not leave input off for the next one.
    if (inputPaused_) {
        if (eng::Director* director = eng::Director::peek())
            director->eventDispatcher().setEnabled(true);
    }
}

bool Spot_Diff::init() {
    if (!eng::Layer::init()) return false;

    serial_ = ++lastSerial;
    playingSceneSerial = serial_;
    found_objects = 0;
    total_objects = kObjectCount;
    Level_no = normalisedLevel(Level_no.load());
    level_ = Level_no.load();
    Is_WrongTap_Over_Reward = false;

    eng::Director& director = eng::Director::get();
    viewSize = director.winSize();
    const float W = viewSize.width, H = viewSize.height;
    const std::string theme = themes::currentTheme();
    const int level = Level_no.load();

    auto container = eng::Node::create();
    const eng::Size visible = director.visibleSize();
    container->setPosition(director.visibleOrigin() +
                           eng::Vec2(visible.width / 2, visible.height / 2));
    zoomContainer = addChild(std::move(container), 0);

    auto picture = eng::Sprite::create(themes::levelPicture(theme, level));
    picture->setAnchorPoint({0.5f, 0.5f});
    picture->setPosition(0, 0);
    levelPicture = zoomContainer->addChild(std::move(picture), -1);

    zoomContainer->setScale(zoomPan_.minScale);
    zoomPan_.attach(*this, zoomContainer, levelPicture);

    // The gap background frames the picture and is drawn over it. Where the window shows the
    // layout scaled down, it reaches out beside it over a plain ground of its own purple, which
    // takes the place of the picture there.
    if (director.isScaledFit()) {
        auto ground = eng::LayerColor::create(kBesideGround, W, H);
        ground->setFillsBeside(true);
        addChild(std::move(ground), kBesideGroundZ);
    }
    auto gap = eng::Sprite::create("Glimmet_VIEW_SCREEN__GAP_Bg.webp");
    gap->setPosition(W / 2, H / 2);
    gap->setFillsBeside(true);
    gap_background = addChild(std::move(gap), 0);

    auto top = eng::Sprite::create("Velmora_panel.webp");
    top->setPosition(W / 2, H / 2 + 443);
    top->setScale(1.0f);
    panel_top = addChild(std::move(top), 0);
    auto bottom = eng::Sprite::create("Velmora_panel.webp");
    bottom->setPosition(W / 2, H / 2 - 443);
    bottom->setScale(1.0f, -1.0f);
    panel_bottom = addChild(std::move(bottom), 0);

    const eng::Vec2 parking{kParkingX, H / 2};
    for (int k = 1; k <= kObjectCount; ++k) {
        const std::string file = themes::objectPicture(theme, level, k);
        auto object = eng::Sprite::create(file);
        object->setPosition(parking);
        object->setScale(objectScale());
        object->setOpacity(static_cast<std::uint8_t>(objectOpacity()));
        object->setTag(kUnfoundTag);
        image_pattern_toy[k - 1] = zoomContainer->addChild(std::move(object), objectZOrder());

        auto icon = eng::Sprite::create("Dummy.webp");
        icon->setPosition(parking);
        icon->setScale(0.7f);
        icon->setTag(k);
        icon->setTexture(file);
        tray_icon[k - 1] = addChild(std::move(icon), kScreenZ);
    }

    positionLevelObjects();
    createPanels();

    // A fixed sprite far outside the window that the hit test also looks at.
    auto probe = eng::Sprite::create("Moving.webp");
    probe->setPosition(845.4527f, 688.4993f);
    probe->setScale(1.0f);
    overlap_probe = zoomContainer->addChild(std::move(probe));

    // The three buttons along the top and bottom of the play area.
    const float topY = topControlsY(), bottomY = bottomControlsY();
    Pause_menu = addButton(this, "Setting_Pause.webp", {W - 100, topY}, kScreenZ,
                           [this](eng::Node* s) { Pause_clicked(s); });
    eng::MenuItemImage* skip = nullptr;
    SkipLevel_menu = addButton(
        this, "Skip_Level.webp", skipLevelPosition(), kScreenZ,
        [this](eng::Node* s) { SkipLevel_clicked(s); }, &skip);
    skip->runAction(pulseForever());
    eng::MenuItemImage* hint = nullptr;
    Hint_menu = addButton(
        this, "Setting_HInt.webp", {W / 2, bottomY}, kScreenZ,
        [this](eng::Node* s) { Hint_clicked(s); }, &hint);
    hint->runAction(pulseForever());

    counters_.addHintLabel(
        *this, {Hint_menu->position().x, Hint_menu->position().y - 20 * H / 1024}, kScreenZ);

    auto marker = eng::Sprite::create("Wrong_Spot.webp");
    marker->setPosition(W / 2 + 249, H / 2 - 623);
    marker->setScale(0.0f);
    wrong_spot_marker = zoomContainer->addChild(std::move(marker), 100);

    counters_.addLives(*this, {W / 2 + 249, bottomY}, {W / 2 + 299, bottomY}, 100);

    // From here on an object's position is its offset from the picture's centre at zoom 1.
    for (eng::Sprite* object : image_pattern_toy)
        object->setPosition(object->position() - zoomContainer->position());

    auto taps = eng::TouchOneByOneListener::create();
    taps->swallowTouches = false;
    taps->onBegan = [this](eng::Touch& t) { return onTouchBegan(t); };
    taps->onMoved = [](eng::Touch&) {};
    taps->onEnded = [this](eng::Touch& t) { onTouchEnded(t); };
    addEventListener(std::move(taps));

    setKeypadEnabled(true);

    // The regular scene's name whichever scene this is: the daily one reports under its theme.
    HostCalls::SET_GAME_SCREEN_NAME(theme + "_" + std::string(Spot_Diff::kScreenName) +
                                    "_LevelNo=" + std::to_string(level));
    HostCalls::hideBannerAd();

    schedule([this](float dt) { refreshCounters(dt); }, "refreshCounters", 0.0f);
    return true;
}

// The second half of pauseInput. Clearing the flag tells the destructor that input is on again and
// needs nothing more from it.
void Spot_Diff::set_touch_enable(float) {
    inputPaused_ = false;
    eng::Director::get().eventDispatcher().setEnabled(true);
}

// Next after level 30 produces 31, which wraps to 1, as does an unset 0. Other numbers pass
// through unchanged, so this is a wrap and not a range check.
int Spot_Diff::normalisedLevel(int level) const { return level == 0 || level == 31 ? 1 : level; }

void Spot_Diff::positionLevelObjects() { Diff_Obj_Position(0.0f); }

eng::Vec2 Spot_Diff::skipLevelPosition() const {
    return {viewSize.width / 2 - 229, topControlsY()};
}

// The scene is always laid out at least as tall as a phone (shorter windows show that layout
// scaled down), so both rows stand around the centre as on phones.
float Spot_Diff::topControlsY() const { return viewSize.height / 2 + 597; }

float Spot_Diff::bottomControlsY() const { return viewSize.height / 2 - 623; }

void Spot_Diff::createPanels() { Create_pause(); }

std::unique_ptr<eng::Scene> Spot_Diff::createSameKindScene() { return Spot_Diff::createScene(); }

// Asks for the same file names that init builds for a theme and level, so the next scene finds
// them in the cache. The level must already be normalised, as there are no pictures to expect
// under a number init would replace.
void Spot_Diff::prefetchLevelPictures(const std::string& prefix, int level) {
    eng::ImageCache& cache = eng::ImageCache::get();
    cache.prefetch(themes::levelPicture(prefix, level));
    for (int k = 1; k <= kObjectCount; ++k) cache.prefetch(themes::objectPicture(prefix, level, k));
}

// --- Layout --------------------------------------------------------------------------------------

void Spot_Diff::placeTrayIcons() {
    // Offsets count from the middle of the window: at 768 by 1366 the first slot, (-304, 487),
    // lands at (80, 1170). The icons belong to the layer, so zooming leaves them in place.
    const eng::Vec2 centre{viewSize.width / 2, viewSize.height / 2};
    const auto& slots = traySlots();
    for (int k = 0; k < kObjectCount; ++k)
        tray_icon[k]->setPosition(centre + eng::Vec2(slots[k].dx, slots[k].dy));
}

// Writes window positions although the objects are children of zoomContainer; init then subtracts
// the container's position. With a 768-wide window and dx = 100 the object is put at x = 484 and
// ends at 484 - 384 = 100. Calling this after init without repeating that subtraction would shift
// the objects.
void Spot_Diff::placeObjects(const LayoutRecord& record) {
    const eng::Vec2 centre{viewSize.width / 2, viewSize.height / 2};
    for (int k = 0; k < kObjectCount; ++k)
        image_pattern_toy[k]->setPosition(centre + eng::Vec2(record[k].dx, record[k].dy));
}

eng::LayerColor* Spot_Diff::addHiddenPanel(int localZ) {
    return PausePanel::addHidden(*this, viewSize, localZ);
}

void Spot_Diff::Diff_Obj_Position(float) {
    placeTrayIcons();
    if (const LayoutRecord* record = regularLayoutRecord(themes::currentTheme(), Level_no.load())) {
        placeObjects(*record);
    }
}

// --- Tap judging ---------------------------------------------------------------------------------

bool Spot_Diff::onTouchBegan(eng::Touch& touch) {
    if (zoomPan_.pinching()) return false;
    touchStartPoints[touch.id] = touch.location;
    return true;
}

void Spot_Diff::onTouchEnded(eng::Touch& touch) {
    const eng::Vec2 p = touch.location;
    const float y = convertToNodeSpace(p).y;
    const eng::Vec2 q = zoomContainer->convertToNodeSpace(p);

    eng::Vec2 start;
    if (auto it = touchStartPoints.find(touch.id); it != touchStartPoints.end()) {
        start = it->second;
        touchStartPoints.erase(it);
    }
    // The lift that ends a pinch still sees the flag: zoom handlers run after this one.
    if (zoomPan_.pinching() || zoomPan_.tookPartInPinch(touch.id)) return;
    if (start.distance(p) > tapSlop) return;
    // After the last find the picture is done with: a stray tap before the level-end panel
    // costs nothing (and cannot open "Out of lives!" over "Level completed").
    if (found_objects >= total_objects) return;
    // The counters and their plate are read, not played: a tap on them is no tap on the
    // picture, whatever lies beneath.
    if (counters_.covers(convertToNodeSpace(p)) || counters_.covers(convertToNodeSpace(start)))
        return;
    const float H = viewSize.height;
    if (y > H / 2 + kTapBandHalfHeight || y < H / 2 - kTapBandHalfHeight) return;

    const eng::Rect probe = overlap_probe->boundingBox();
    for (int i = 1; i <= total_objects; ++i) {
        eng::Sprite* object = image_pattern_toy[i - 1];
        // A found object is still on its way to the tray (or hidden there): it must not count
        // twice.
        if (object->tag() == kFoundTag) continue;
        const eng::Rect box = object->boundingBox();
        if (box.contains(q) || probe.intersects(box)) {
            Find(i);
            return;
        }
    }
    Miss(q);
}

// The switch acts on the whole dispatcher, not on this scene alone, while the timer that turns it
// back on belongs to this scene. inputPaused_ lets the destructor restore input if the scene goes
// before the timer fires.
void Spot_Diff::pauseInput() {
    inputPaused_ = true;
    eng::Director::get().eventDispatcher().setEnabled(false);
    scheduleOnce([this](float dt) { set_touch_enable(dt); }, kInputPause, "set_touch_enable");
}

void Spot_Diff::Find(int i) {
    eng::Sprite* object = image_pattern_toy[i - 1];
    eng::Sprite* icon = tray_icon[i - 1];
    ++found_objects;
    object->setTag(kFoundTag);

    pauseInput();

    icon->runAction(eng::act::sequence(eng::act::delay(1.0f), eng::act::scaleTo(0.5f, 0.0f)));

    // Where the object is drawn now, before it flies off.
    const float zoom = zoomContainer->scaleX();
    effect_position = zoomContainer->position() + object->position() * zoom;

    object->setLocalZOrder(1000);
    const eng::Vec2 target = icon->position() - zoomContainer->position();
    object->runAction(eng::act::sequence(eng::act::moveTo(1.0f, target), eng::act::hide()));

    celebrate(0.0f);

    if (found_objects == total_objects) onLevelCompleted();
}

void Spot_Diff::requestRatingIfDue() {
    if (Level_no.load() >= 3 && !eng::store().getBool(keys::kRated, false)) {
        runAction(eng::act::sequence(eng::act::delay(1.0f),
                                     eng::act::call([] { HostCalls::showRatingBarDialog(); })));
    }
}

void Spot_Diff::unlockNextLevel() { themes::unlockSuccessor(Level_no.load()); }

void Spot_Diff::onLevelCompleted() {
    requestRatingIfDue();
    panel_.arrangeForLevelEnd(viewSize);
    unlockNextLevel();
    Pause_open();
}

void Spot_Diff::Miss(eng::Vec2 q) {
    sound::playIfOn("tap_sound.mp3");
    if (!counters_.takeLife()) {
        if (auto popup = OutOfLivesPopup::create([this] { nav::toSameKindLevel(*this); }))
            addChild(std::move(popup), kPopupZ);
    }
    wrong_spot_marker->setPosition(q);
    wrong_spot_marker->stopAllActions();
    wrong_spot_marker->setScale(0.0f);
    wrong_spot_marker->runAction(eng::act::sequence(
        eng::act::scaleTo(0.3f, 1.0f), eng::act::delay(0.2f), eng::act::scaleTo(0.3f, 0.0f)));
}

// --- Hints ---------------------------------------------------------------------------------------

void Spot_Diff::Hint_clicked(eng::Node*) {
    if (counters_.useHint(image_pattern_toy, kUnfoundTag, *zoomContainer) ==
        PlayCounters::Hint::NoneLeft) {
        if (auto popup = GetHintsPopup::create()) addChild(std::move(popup), kPopupZ);
    }
}

void Spot_Diff::refreshCounters(float) { counters_.refresh(); }

// --- The panel's buttons -------------------------------------------------------------------------

void Spot_Diff::Create_pause() {
    PausePanel::Handlers h;
    h.backdrop = [this](eng::Node* s) { PausePopup_bg_clicked(s); };
    h.frame = [this](eng::Node* s) { PausePopup_clicked(s); };
    h.replay = [this](eng::Node* s) { replay_clicked(s); };
    h.play = [this](eng::Node* s) { play_clicked(s); };
    h.next = [this](eng::Node* s) { Next_clicked(s); };
    h.level = [this](eng::Node* s) { Level_clicked(s); };
    h.games[0] = [this](eng::Node* s) { Game1_clicked(s); };
    h.games[1] = [this](eng::Node* s) { Game2_clicked(s); };
    h.games[2] = [this](eng::Node* s) { Game3_clicked(s); };
    h.games[3] = [this](eng::Node* s) { Game4_clicked(s); };
    panel_.build(*this, viewSize, kPanelZ, std::move(h));
}

void Spot_Diff::Pause_open() { panel_.open(found_objects == total_objects); }

void Spot_Diff::Pause_clicked(eng::Node*) {
    // Once the last object is found the level-end panel is on its way: pausing would open it
    // before its time and bounce it twice.
    if (found_objects >= total_objects) return;
    sound::tap();
    Pause_open();
}

void Spot_Diff::SkipLevel_clicked(eng::Node*) {
    // Before the request: the settlement reads it once it has seen the reward flag.
    setSkipLevelRequest({themes::indexOf(themes::currentTheme()), level_, serial_});
    requestRewardedVideo(RewardedVideo::SkipLevel);
}

void Spot_Diff::play_clicked(eng::Node*) {
    sound::tap();
    panel_.close();
}

bool Spot_Diff::takeWayOut() {
    if (wayOutTaken_) return false;
    wayOutTaken_ = true;
    return true;
}

void Spot_Diff::replay_clicked(eng::Node*) {
    if (!takeWayOut()) return;
    sound::tap();
    nav::toSameKindLevel(*this);
}

void Spot_Diff::Next_clicked(eng::Node*) {
    if (!takeWayOut()) return;
    // Disabled first, so a second tap during the wait does nothing.
    panel_.nextMenu()->setEnabled(false);
    leave();
    sound::tap();
    Level_no = Level_no.load() + 1;
    prefetchLevelPictures(themes::currentTheme(), normalisedLevel(Level_no.load()));
    runAction(eng::act::sequence(eng::act::delay(0.5f),
                                 eng::act::call([this] { nav::toSameKindLevel(*this); })));
}

void Spot_Diff::leave() {
    // A new scene may be built before the old one is destroyed. If scene 6 goes after scene 7 has
    // stored its serial, 7 differs from 6 and is left alone.
    if (playingSceneSerial == serial_) playingSceneSerial = 0;
}

void Spot_Diff::Level_clicked(eng::Node*) {
    if (!takeWayOut()) return;
    // This button sounds whatever the effects switch says.
    sound::playAlways("Tap.mp3");
    leave();
    nav::showLevelExit(*this);
}

void Spot_Diff::Game1_clicked(eng::Node*) { HostCalls::game1_link(); }
void Spot_Diff::Game2_clicked(eng::Node*) { HostCalls::game2_link(); }
void Spot_Diff::Game3_clicked(eng::Node*) { HostCalls::game3_link(); }
void Spot_Diff::Game4_clicked(eng::Node*) { HostCalls::game4_link(); }
void Spot_Diff::PausePopup_bg_clicked(eng::Node*) {}
void Spot_Diff::PausePopup_clicked(eng::Node*) {}

void Spot_Diff::onKeyReleased(eng::KeyCode) {}

// --- Celebration ---------------------------------------------------------------------------------

void Spot_Diff::celebrate(float) {
    static const char* const kParticles[5] = {"yanhua.plist", "dress.plist", "ExplodingRing.plist",
                                              "ExplodingRing.plist", "Tool_Completion.plist"};
    static const char* const kPraise[7] = {"Fantastic!.mp3", "good.mp3",  "I like it.mp3",
                                           "nice.mp3",       "nice1.mp3", "ohwow.mp3",
                                           "Perfect.mp3"};
    eng::audio().stopAllEffects();
    sound::playIfOn("spa_glitter.mp3");
    if (auto burst = eng::ParticleSystem::create(kParticles[eng::random32() % 5])) {
        burst->setScale(1.0f, 1.0f);
        burst->setPosition(effect_position);
        lastParticle_ = addChild(std::move(burst), 100);
    }
    const std::uint32_t voice = eng::random32() % 7;
    sound::playIfOn(kPraise[voice]);
}
