#include "game/popups/get_hints_popup.h"

#include "game/host/host_calls.h"
#include "game/host/rewarded_video.h"
#include "game/state/shared_state.h"
#include "game/state/sound.h"

std::unique_ptr<GetHintsPopup> GetHintsPopup::create() { return eng::createNode<GetHintsPopup>(); }

bool GetHintsPopup::init() {
    if (!PopupLayer::init()) return false;
    HostCalls::hideBannerAd();
    const float w = width(), h = height();
    auto bg = [this](eng::Node* s) { backdropClicked(s); };
    panel_ = addButton("image_WrongTap_Over_Popup.webp", {w / 2, h / 2}, bg, {1.0f, 1.3f});
    title_ = addButton("image_Get_Hints_Inapp_Title.webp", {w / 2, h / 2 + 200}, bg);
    const float videoY = h / 2 - 100;
    video_ = addButton("image_Get_Hints_Inapp_Video.webp", {w / 2, videoY},
                       [this](eng::Node* s) { videoClicked(s); });
    close_ = addButton("image_Get_Hints_Inapp_Close.webp", {w / 2, videoY - 300},
                       [this](eng::Node* s) { closeClicked(s); });
    return true;
}

void GetHintsPopup::backdropClicked(eng::Node*) {}

void GetHintsPopup::videoClicked(eng::Node*) {
    sound::tap();
    requestRewardedVideo(RewardedVideo::Hints);
    hideAt({kHiddenX, kHiddenY});
}

void GetHintsPopup::closeClicked(eng::Node*) {
    sound::tap();
    hideAt({kHiddenX, kHiddenY});
}
