/*
 * Lays out the panel, title and two choices through addButton, the panel first, and hides the
 * banner ad beforehand.
 */
#include "game/popups/video_offer_popup.h"

#include <utility>

#include "game/host/host_calls.h"

void VideoOfferPopup::buildOffer(const char* title, const char* video, const char* other,
                                 eng::MenuItem::Callback onVideo, eng::MenuItem::Callback onOther) {
    HostCalls::hideBannerAd();
    const float w = width(), h = height();
    auto bg = [this](eng::Node* s) { backdropClicked(s); };
    panel_ = addButton("image_WrongTap_Over_Popup.webp", {w / 2, h / 2}, bg, {1.0f, 1.3f});
    title_ = addButton(title, {w / 2, h / 2 + 200}, bg);
    // Places hang off the middle: at height 1024 the title is at 712, the video at 412, the other
    // button at 112.
    const float videoY = h / 2 - 100;
    video_ = addButton(video, {w / 2, videoY}, std::move(onVideo));
    other_ = addButton(other, {w / 2, videoY - 300}, std::move(onOther));
}
