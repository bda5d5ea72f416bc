/*
 * Builds five image buttons stacked on one point and routes their taps through a single handler.
 * init() reads the two sound switches, picks the matching pictures and applies the volumes;
 * panel_clicked() then locks all menus for a second and acts on the sender's tag. The settings
 * button slides the menus apart or together, a switch writes its new value to the store, and the
 * remaining two call the host.
 */
#include "game/screens/settings_column.h"

#include "engine/actions/action.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/director.h"
#include "engine/core/services.h"
#include "engine/scene/menu.h"
#include "engine/store/key_value_store.h"
#include "game/host/host_calls.h"
#include "game/state/persisted_keys.h"
#include "game/state/sound.h"

namespace {

// Unfolded, the buttons sit this many design units apart.
constexpr float kColumnStep = 100.0f;

const char* effectsImage(bool on) { return on ? "Setting_VFX-On.webp" : "Setting_VFX-Off.webp"; }
const char* musicImage(bool on) { return on ? "Setting_Sound-On.webp" : "Setting_Sound-Off.webp"; }

// Both states get the picture; otherwise a held button would still show the old setting.
void showImage(eng::MenuItemImage* button, const char* image) {
    button->setNormalImage(image);
    button->setPressedImage(image);
}

}  // namespace

std::unique_ptr<SettingsColumn> SettingsColumn::create() {
    return eng::createNode<SettingsColumn>();
}

// All five addButton() calls must run: panel_clicked(), panel_enable() and fold() use every entry
// of menus_ without a null check.
bool SettingsColumn::init() {
    buttonCount_ = kButtonCount;
    unfolded_ = false;
    const eng::Size size = eng::Director::get().visibleSize();
    width_ = size.width;
    height_ = size.height;

    const bool effectsOn = sound::effectsOn();
    addButton(kEffects, effectsImage(effectsOn));
    sound::setEffectsVolumeFor(effectsOn);
    const bool musicOn = sound::musicOn();
    addButton(kMusic, musicImage(musicOn));
    sound::setMusicVolumeFor(musicOn);

    addButton(kShare, "Setting_Share.webp");
    addButton(kMore, "Setting_MORE.webp");
    // Added last, so it covers the folded stack.
    addButton(kSettings, "Setting_Setting.webp");

    setTouchEnabled(true);
    return true;
}

eng::Menu* SettingsColumn::addButton(Column column, const char* image) {
    const eng::ImageButton button = eng::addImageButton(
        *this, image, {100 * width_ / 768, 100 * height_ / 1024},
        [this](eng::Node* sender) { panel_clicked(sender); }, 100);
    button.item->setScale(1.0f);
    // Tags run from 1 to 5, so kMusic (2) carries tag 3; the case labels in panel_clicked() add
    // the same 1.
    button.item->setTag(column + 1);
    buttons_[column] = button.item;
    menus_[column] = button.menu;
    return button.menu;
}

// The lock comes first, so a second tap cannot start another action within the second. A null
// sender still locks the menus and plays the tap, then nothing else happens.
void SettingsColumn::panel_clicked(eng::Node* sender) {
    for (eng::Menu* menu : menus_) menu->setEnabled(false);
    scheduleOnce([this](float dt) { panel_enable(dt); }, 1.0f, "panel_enable");
    sound::tap();
    if (sender == nullptr) return;

    eng::KeyValueStore& store = eng::store();
    eng::AudioEngine& audio = eng::audio();
    switch (sender->tag()) {
        case kSettings + 1: fold(!unfolded_); break;
        case kEffects + 1: {
            pressAnimation(sender);
            // Read before the store is written: picture, volume and confirming sound below all
            // follow from this old value.
            const bool wasOn = sound::effectsOn();
            store.setBool(keys::kEffectsOn, !wasOn);
            store.flush();
            showImage(buttons_[kEffects], effectsImage(!wasOn));
            sound::setEffectsVolumeFor(!wasOn);
            // Turning effects on confirms itself once they are audible again.
            if (!wasOn) sound::playAlways("tap_sound.mp3");
            break;
        }
        case kMusic + 1: {
            pressAnimation(sender);
            const bool wasOn = sound::musicOn();
            store.setBool(keys::kMusicOn, !wasOn);
            store.flush();
            showImage(buttons_[kMusic], musicImage(!wasOn));
            sound::setMusicVolumeFor(!wasOn);
            // Music that was switched off through a trip to the background stayed paused there.
            if (!wasOn && !audio.isBackgroundMusicPlaying()) audio.resumeBackgroundMusic();
            if (!wasOn) sound::playIfOn("tap_sound.mp3");
            break;
        }
        case kMore + 1:
            pressAnimation(sender);
            HostCalls::moreGames();
            break;
        case kShare + 1:
            sender->runAction(
                eng::act::sequence(eng::act::scaleTo(0.2f, 0.5f), eng::act::scaleTo(0.2f, 1.0f)));
            HostCalls::shareApp();
            break;
        default: break;
    }
}

// Switches on all five menus without looking at who disabled them, so a menu disabled elsewhere
// comes back too.
void SettingsColumn::panel_enable(float) {
    for (eng::Menu* menu : menus_) menu->setEnabled(true);
}

void SettingsColumn::fold(bool unfold) {
    unfolded_ = unfold;
    // Every move is relative, so overlapping fold and unfold moves still end stacked.
    const float direction = unfold ? -1.0f : 1.0f;
    // Index 0, the settings button, gets a zero move and stays put. At height 1024 index 4 moves
    // 400 down in 0.5 + 0.8 = 1.3 s, longer than the 1 s tap lock, so a new fold can begin while
    // it still moves.
    for (int i = 0; i < buttonCount_; ++i) {
        const eng::Vec2 delta{0.0f,
                              direction * kColumnStep * static_cast<float>(i) * height_ / 1024};
        menus_[i]->runAction(eng::act::sequence(
            eng::act::delay(0.0f),
            eng::act::easeBackOut(eng::act::moveBy(0.5f + 0.2f * static_cast<float>(i), delta))));
    }
}

// Takes 0.8 s in all, within the 1 s tap lock, and ends at the scale of 1 that addButton() set.
void SettingsColumn::pressAnimation(eng::Node* button) {
    button->runAction(eng::act::sequence(eng::act::scaleTo(0.3f, 0.5f),
                                         eng::act::scaleTo(0.3f, 1.2f),
                                         eng::act::scaleTo(0.2f, 1.0f)));
}
