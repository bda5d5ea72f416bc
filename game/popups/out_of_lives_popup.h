// The out-of-lives popup: a rewarded video for three more lives, or a restart of the level.
#pragma once

#include <functional>
#include <memory>

#include "game/popups/video_offer_popup.h"

class OutOfLivesPopup : public VideoOfferPopup {
public:
    // `restart` is how the scene that opened the popup plays its level again.
    static std::unique_ptr<OutOfLivesPopup> create(std::function<void()> restart);
    bool init() override;

    void videoClicked(eng::Node* sender);
    void restartClicked(eng::Node* sender);

    eng::MenuItemImage* restartButton() const { return otherButton(); }

private:
    std::function<void()> restartLevel_;
};
