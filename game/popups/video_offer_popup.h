// What the two rewarded-video offers share: the panel with its title, the video button and under
// it the other way out (close, or restart the level). Taps on the backdrop, panel and title do
// nothing.
#pragma once

#include "game/popups/popup_layer.h"

class VideoOfferPopup : public PopupLayer {
public:
    // Where the popup goes when it hides.
    static constexpr float kHiddenX = 15000.0f, kHiddenY = 15000.0f;

    // Does nothing: background, panel and title only take taps.
    void backdropClicked(eng::Node*) {}

    eng::MenuItemImage* videoButton() const { return video_; }
    eng::MenuItemImage* panel() const { return panel_; }
    eng::MenuItemImage* title() const { return title_; }

protected:
    // The offer's buttons, from the top: its title, the video, and the other way out.
    void buildOffer(const char* title, const char* video, const char* other,
                    eng::MenuItem::Callback onVideo, eng::MenuItem::Callback onOther);
    void backgroundTapped(eng::Node* sender) override { backdropClicked(sender); }
    eng::MenuItemImage* otherButton() const { return other_; }

private:
    eng::MenuItemImage* panel_ = nullptr;
    eng::MenuItemImage* title_ = nullptr;
    eng::MenuItemImage* video_ = nullptr;
    eng::MenuItemImage* other_ = nullptr;
};
