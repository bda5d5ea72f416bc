// The get-hints popup: a rewarded video for three more hints, or close.
#pragma once

#include <memory>

#include "game/popups/video_offer_popup.h"

class GetHintsPopup : public VideoOfferPopup {
public:
    static std::unique_ptr<GetHintsPopup> create();
    bool init() override;

    void videoClicked(eng::Node* sender);
    void closeClicked(eng::Node* sender);

    eng::MenuItemImage* closeButton() const { return otherButton(); }
};
