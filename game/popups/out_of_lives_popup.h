// The out-of-lives popup: a rewarded video for three more lives, or a restart of the level.
#pragma once

#include <functional>
#include <memory>

#include "game/popups/popup_layer.h"

class OutOfLivesPopup : public PopupLayer {
public:
    // Where the popup goes when it hides.
    static constexpr float kHiddenX = 15000.0f, kHiddenY = 15000.0f;

    // `restart` is how the scene that opened the popup plays its level again.
    static std::unique_ptr<OutOfLivesPopup> create(std::function<void()> restart);
    bool init() override;

    // Does nothing: background, panel and title only take taps.
    void backdropClicked(eng::Node* sender);
    void videoClicked(eng::Node* sender);
    void restartClicked(eng::Node* sender);

    eng::MenuItemImage* videoButton() const { return video_; }
    eng::MenuItemImage* restartButton() const { return restart_; }
    eng::MenuItemImage* panel() const { return panel_; }
    eng::MenuItemImage* title() const { return title_; }

protected:
    void backgroundTapped(eng::Node* sender) override { backdropClicked(sender); }

private:
    eng::MenuItemImage* panel_ = nullptr;
    eng::MenuItemImage* title_ = nullptr;
    eng::MenuItemImage* video_ = nullptr;
    eng::MenuItemImage* restart_ = nullptr;
    std::function<void()> restartLevel_;
};
