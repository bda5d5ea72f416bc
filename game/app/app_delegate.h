// The game's application object: the launch sequence, and the frame loop and music across
// background and foreground.
#pragma once

#include "engine/core/application.h"

class AppDelegate : public eng::Application {
public:
    // Hands the host's skip callback the level change (nav::toLevelAfterSkip).
    AppDelegate();
    ~AppDelegate() override = default;

    // RGBA 8888, depth 24, stencil 8, no multisampling.
    void surfaceAttributes(eng::SurfaceAttributes& attributes) override;
    // Surface, resolution, first-launch defaults, music, current theme, the two daily
    // schedulers, then the loading screen. Always succeeds.
    bool onLaunchFinished() override;
    // Stops the frame loop, pauses the music and makes the store durable on disk.
    void onEnteredBackground() override;
    // Restarts the frame loop; the music resumes only while its switch is on.
    void onEnteringForeground() override;

    // The view name of the drawing surface.
    static constexpr const char* kViewName = "Plumbrook";
    static constexpr const char* kMusic = "Glimmet_World_BG.mp3";
    // Every screen is laid out for a phone of this size; a window too short for all of it
    // (below kPhoneLayoutFits design points: tablets, short phones) shows that layout scaled
    // down whole. The play scene's hint button needs the most: its foot reaches the bottom
    // edge at 1364 (centre 623 below the middle, 118 high).
    static constexpr float kPhoneLayoutWidth = 768.0f;
    static constexpr float kPhoneLayoutHeight = 1366.0f;
    static constexpr float kPhoneLayoutFits = 1364.0f;
};
