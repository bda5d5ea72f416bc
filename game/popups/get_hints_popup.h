// The get-hints popup: a rewarded video for three more hints, or close.
#pragma once

#include <memory>

#include "game/popups/popup_layer.h"

class GetHintsPopup : public PopupLayer {
public:
    // Where the popup goes when it hides.
    static constexpr float kHiddenX = 15000.0f, kHiddenY = 15000.0f;

    static std::unique_ptr<GetHintsPopup> create();
    bool init() override;

    // Does nothing: background, panel and title only take taps.
    void backdropClicked(eng::Node* sender);
    void videoClicked(eng::Node* sender);
    void closeClicked(eng::Node* sender);

    eng::MenuItemImage* videoButton() const { return video_; }
    eng::MenuItemImage* closeButton() const { return close_; }
    eng::MenuItemImage* panel() const { return panel_; }
    eng::MenuItemImage* title() const { return title_; }

protected:
    void backgroundTapped(eng::Node* sender) override { backdropClicked(sender); }

private:
    eng::MenuItemImage* panel_ = nullptr;
    eng::MenuItemImage* title_ = nullptr;
    eng::MenuItemImage* video_ = nullptr;
    eng::MenuItemImage* close_ = nullptr;
};
