/*
 * Offers a video for lives or a restart supplied by the opener as a callback. The frame is
 * initialised first, then the offer's two buttons are bound to the handlers below.
 */
#include "game/popups/out_of_lives_popup.h"

#include "engine/core/director.h"
#include "game/host/rewarded_video.h"
#include "game/state/shared_state.h"
#include "game/state/sound.h"

std::unique_ptr<OutOfLivesPopup> OutOfLivesPopup::create(std::function<void()> restart) {
    auto popup = eng::createNode<OutOfLivesPopup>();
    if (popup) popup->restartLevel_ = std::move(restart);
    return popup;
}

bool OutOfLivesPopup::init() {
    if (!PopupLayer::init()) return false;
    buildOffer(
        "image_WrongTap_Over_Title.webp", "image_WrongTap_Over_Video.webp",
        "image_WrongTap_Over_Restart.webp", [this](eng::Node* s) { videoClicked(s); },
        [this](eng::Node* s) { restartClicked(s); });
    return true;
}

void OutOfLivesPopup::videoClicked(eng::Node*) {
    sound::tap();
    hideAt({kHiddenX, kHiddenY});
    requestRewardedVideo(RewardedVideo::Lives);
}

// Unlike videoClicked, this does not hide the popup itself; with an empty callback the tap only
// makes its sound.
void OutOfLivesPopup::restartClicked(eng::Node*) {
    sound::tap();
    // The opener decides what a restart is (a daily level restarts as a daily level).
    if (restartLevel_) restartLevel_();
}
