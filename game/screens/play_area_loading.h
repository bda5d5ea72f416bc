// The timed overlays before and after a level: the title over an opaque background, a bar that
// fills by 3 every 0.2 s up to 99, all input blocked meanwhile, then a 0.3 s fade to the play
// scene (entry) or to the theme selection screen (exit). Created, shown for 6.8 s, never hidden.
#pragma once

#include <memory>

#include <string>

#include "game/popups/popup_layer.h"

namespace eng {
class Label;
class LoadingBar;
class Sprite;
}  // namespace eng

// What the two overlays share; each says only where it leads. The popup frame gives the content
// layer, the full-screen background button that swallows every tap, and the touch listener.
class PlayArea_Loading : public PopupLayer {
public:
    bool init() override;

    // Timer step, every 0.2 s.
    void LoaindBar_Percentage(float dt);

    eng::LoadingBar* bar() const { return bar_; }
    eng::Label* percentLabel() const { return label_; }
    eng::Sprite* title() const { return title_; }

protected:
    // Where the overlay leads when the bar is full.
    virtual void leave() const = 0;
    // Opaque, not dimmed.
    std::string backgroundPicture() const override { return "LevelScreen_BG_I-Pad-Size.webp"; }
    bool dimBackground() const override { return false; }

private:
    eng::Sprite* title_ = nullptr;
    eng::Sprite* barBack_ = nullptr;
    eng::LoadingBar* bar_ = nullptr;
    eng::Label* label_ = nullptr;
};

// Laid over the theme selection screen; leads to the play scene of the stored theme and Level_no.
class PlayArea_Enter_Loading : public PlayArea_Loading {
public:
    static std::unique_ptr<PlayArea_Enter_Loading> create();
    // Does nothing: the full-screen background only swallows taps.
    void PlayArea_Enter_Loading_bg(eng::Node* sender);

protected:
    void leave() const override;
    void backgroundTapped(eng::Node* sender) override { PlayArea_Enter_Loading_bg(sender); }
};

// Laid over the play scene; leads to a new theme selection screen.
class PlayArea_Exit_Loading : public PlayArea_Loading {
public:
    static std::unique_ptr<PlayArea_Exit_Loading> create();
    void PlayArea_Exit_Loading_bg(eng::Node* sender);

protected:
    void leave() const override;
    void backgroundTapped(eng::Node* sender) override { PlayArea_Exit_Loading_bg(sender); }
};
