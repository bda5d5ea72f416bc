#include "game/popups/out_of_lives_popup.h"

#include "engine/core/director.h"
#include "game/host/host_calls.h"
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
    HostCalls::hideBannerAd();
    const float w = width(), h = height();
    auto bg = [this](eng::Node* s) { backdropClicked(s); };
    panel_ = addButton("image_WrongTap_Over_Popup.webp", {w / 2, h / 2}, bg, {1.0f, 1.3f});
    title_ = addButton("image_WrongTap_Over_Title.webp", {w / 2, h / 2 + 200}, bg);
    const float videoY = h / 2 - 100;
    video_ = addButton("image_WrongTap_Over_Video.webp", {w / 2, videoY},
                       [this](eng::Node* s) { videoClicked(s); });
    restart_ = addButton("image_WrongTap_Over_Restart.webp", {w / 2, videoY - 300},
                         [this](eng::Node* s) { restartClicked(s); });
    return true;
}

void OutOfLivesPopup::backdropClicked(eng::Node*) {}

void OutOfLivesPopup::videoClicked(eng::Node*) {
    sound::tap();
    hideAt({kHiddenX, kHiddenY});
    requestRewardedVideo(RewardedVideo::Lives);
}

void OutOfLivesPopup::restartClicked(eng::Node*) {
    sound::tap();
    // The opener decides what a restart is (a daily level restarts as a daily level).
    if (restartLevel_) restartLevel_();
}
