/*
 * Turns the shared video offer into one for hints. The frame has to be initialised before
 * buildOffer, because the offer's buttons go into the frame's content layer; both handlers play
 * the tap sound and finish by hiding the popup.
 */
#include "game/popups/get_hints_popup.h"

#include "game/host/rewarded_video.h"
#include "game/state/sound.h"

std::unique_ptr<GetHintsPopup> GetHintsPopup::create() { return eng::createNode<GetHintsPopup>(); }

bool GetHintsPopup::init() {
    if (!PopupLayer::init()) return false;
    buildOffer(
        "image_Get_Hints_Inapp_Title.webp", "image_Get_Hints_Inapp_Video.webp",
        "image_Get_Hints_Inapp_Close.webp", [this](eng::Node* s) { videoClicked(s); },
        [this](eng::Node* s) { closeClicked(s); });
    return true;
}

void GetHintsPopup::videoClicked(eng::Node*) {
    sound::tap();
    requestRewardedVideo(RewardedVideo::Hints);
    hideAt({kHiddenX, kHiddenY});
}

void GetHintsPopup::closeClicked(eng::Node*) {
    sound::tap();
    hideAt({kHiddenX, kHiddenY});
}
