// Shared steps of the menu and navigation scenarios: launching to a given screen, finding the
// screen's layer, waiting for a scene change.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/backend/headless/recording_audio.h"
#include "engine/core/director.h"
#include "engine/core/event_dispatcher.h"
#include "engine/scene/layer.h"
#include "engine/store/key_value_store.h"
#include "tests/game/support/game_test.h"

class ScreensTest : public GameTest {
protected:
    ScreensTest() = default;
    explicit ScreensTest(eng::TestDriverOptions options) : GameTest(std::move(options)) {}

    // The running scene's screen layer as T, or nullptr when another screen runs.
    template <class T>
    T* screen() const {
        return dynamic_cast<T*>(driver.layer());
    }

    // Shows a freshly built scene at once (no transition) and runs one frame.
    void show(std::unique_ptr<eng::Scene> scene) {
        eng::Director::get().replaceScene(std::move(scene));
        driver.frames(1);
    }

    // Runs frames until `done` holds, at most `seconds`; false when it never did.
    bool waitUntil(const std::function<bool()>& done, double seconds) {
        const int frames = static_cast<int>(seconds * 60.0 + 0.5);
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            driver.frames(1);
        }
        return done();
    }

    // Starts the clock of a screen's timeline at the current frame (call right after the frame
    // that built it).
    void startClock() { zeroFrame_ = eng::Director::get().frameCount(); }
    // Runs frames up to `seconds` on that clock (never backwards).
    void at(double seconds) {
        const auto target = zeroFrame_ + static_cast<std::uint64_t>(seconds * 60.0 + 0.5);
        while (eng::Director::get().frameCount() < target) driver.frames(1);
    }
    double clock() const {
        return static_cast<double>(eng::Director::get().frameCount() - zeroFrame_) / 60.0;
    }

    eng::RecordingAudio& audio() { return driver.audio(); }

    bool inputEnabled() const { return eng::Director::get().eventDispatcher().isEnabled(); }

    // Screenshots go to the build's own folder; the file name says which screen.
    void shoot(const std::string& name) {
        driver.screenshot(std::string(VELMORA_SCREENSHOT_DIR) + "/velmora_" + name + ".png");
    }

    // Launches and runs until the main menu has been built; its clock starts there. Unless
    // `firstVisit`, the menu is treated as seen before, so no daily reward popup covers it.
    template <class Menu>
    Menu* launchToMainMenu(bool firstVisit = false) {
        if (!launchGame()) return nullptr;
        if (!firstVisit) {
            driver.store().setBool("IS_DailyReward_FirstOpen", true);
            driver.store().flush();
        }
        if (!waitUntil([&] { return screen<Menu>() != nullptr; }, 3.0)) return nullptr;
        startClock();
        return screen<Menu>();
    }

private:
    std::uint64_t zeroFrame_ = 0;
};
