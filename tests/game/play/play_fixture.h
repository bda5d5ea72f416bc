// Shared steps of the play scene's scenarios: opening a level of a theme with given lives and
// hints, where an object is drawn on the window, tapping and waiting out the pause after a find.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "engine/backend/headless/recording_audio.h"
#include "engine/core/director.h"
#include "engine/core/event_dispatcher.h"
#include "engine/scene/label.h"
#include "engine/scene/layer.h"
#include "engine/scene/menu.h"
#include "engine/scene/sprite.h"
#include "engine/store/key_value_store.h"
#include "game/play/spot_diff.h"
#include "game/state/shared_state.h"
#include "tests/game/support/game_test.h"

class PlayTest : public GameTest {
protected:
    static constexpr int kPauseFrames = 42;  // 0.7 s at 60 fps

    PlayTest() = default;
    explicit PlayTest(eng::TestDriverOptions options) : GameTest(std::move(options)) {}

    void SetUp() override { ASSERT_TRUE(launchGame()); }

    // Shows a new play scene (no transition) for `level` of `theme` and runs one frame.
    Spot_Diff* openLevel(int level, const std::string& theme = "Market_", int lives = 5,
                         int hints = 0) {
        eng::KeyValueStore& store = driver.store();
        store.setString("Velmora_Theme_NAME", theme);
        store.setInt("Wrong_Spot_Time", lives);
        store.setInt("no_of_hint", hints);
        store.setBool("IS_VFX_Sound", true);
        store.flush();
        Level_no = level;
        eng::Director::get().replaceScene(Spot_Diff::createScene());
        driver.frames(1);
        return play();
    }
    Spot_Diff* play() const { return dynamic_cast<Spot_Diff*>(driver.layer()); }
    float W() const { return eng::Director::get().winSize().width; }
    float H() const { return eng::Director::get().winSize().height; }

    // Where object k's centre is drawn on the window now.
    eng::Vec2 drawnAt(int k) const {
        return play()->zoom()->convertToWorldSpace(play()->object(k)->position());
    }
    // A tap (down, up on the next frame); the lift is judged on the second frame.
    void tapAt(eng::Vec2 p) { driver.tap(p); }
    // Taps object k where it is drawn and waits out the input pause.
    void findObject(int k) {
        tapAt(drawnAt(k));
        driver.frames(kPauseFrames);
    }
    void findAll() {
        for (int k = 1; k <= Spot_Diff::kObjectCount; ++k) findObject(k);
    }
    // A point of the picture band where no object lies (Market_ level 1).
    eng::Vec2 emptySpot() const { return {W() / 2 + 250, H() / 2 + 250}; }

    void setEffects(bool on) {
        driver.store().setBool("IS_VFX_Sound", on);
        driver.store().flush();
    }
    int lives() { return storeInt("Wrong_Spot_Time"); }
    int hints() { return storeInt("no_of_hint"); }
    bool inputEnabled() const { return eng::Director::get().eventDispatcher().isEnabled(); }
    std::vector<std::string> effects() { return driver.audio().effectsPlayed(); }
    int effectCount(const std::string& file) {
        const auto played = effects();
        return static_cast<int>(std::count(played.begin(), played.end(), file));
    }

    // Children of the play layer of type T, in drawing order.
    template <class T>
    std::vector<T*> childrenOf() const {
        std::vector<T*> out;
        for (eng::Node* n : play()->children())
            if (auto* t = dynamic_cast<T*>(n)) out.push_back(t);
        return out;
    }
    int foundTags() const {
        int found = 0;
        for (int k = 1; k <= Spot_Diff::kObjectCount; ++k)
            if (play()->object(k)->tag() == Spot_Diff::kFoundTag) ++found;
        return found;
    }
};
