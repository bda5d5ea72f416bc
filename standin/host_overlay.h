// The host's dialogs and toasts drawn over the game with engine nodes. The overlay sits in the
// director's notification node, above every scene and first to get input, so a modal dialog
// takes every touch and the back key while it is open.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/node.h"
#include "standin/host_ui.h"

namespace eng {
class LayerColor;
}

namespace hostui {

class HostOverlay : public eng::Node, public HostUi {
public:
    // How long a toast stays, and the pretend advert's length.
    static constexpr float kToastSeconds = 2.0f;
    static constexpr int kVideoSeconds = 3;
    static constexpr const char* kFont = "Marker Felt.ttf";

    HostOverlay();
    std::string_view typeName() const override { return "HostOverlay"; }

    void toast(const std::string& text) override;
    void rewardedVideo(std::function<void()> onCompleted) override;
    void ratingDialog(std::function<void()> onRate) override;
    void exitDialog(std::function<void()> onQuit) override;
    void backKeyDialog() override;

    // Whether a dialog or the video is showing.
    bool isModalOpen() const { return modal_ != nullptr; }
    // What is showing, for tests and logs ("" when nothing).
    const std::string& modalTitle() const { return modalTitle_; }
    // Presses a button of the open dialog by its text; false when there is none.
    bool pressButton(const std::string& text);

private:
    struct Button {
        std::string text;
        std::function<void()> action;  // runs after the dialog closed
    };
    struct Request {
        std::string title;
        std::string message;
        std::vector<Button> buttons;
        int cancelButton = -1;  // the button the back key presses
        bool video = false;
        std::function<void()> onCompleted;  // video only
    };

    void enqueue(Request request);
    void openNext();
    void build(const Request& request);
    void close(int pressed);
    void tickVideo();
    void layoutToasts();

    std::deque<Request> pending_;
    Request current_;
    eng::Node* modal_ = nullptr;
    std::string modalTitle_;
    eng::Node* countdown_ = nullptr;
    int secondsLeft_ = 0;
    bool resumeMusic_ = false;
    std::vector<eng::Node*> toasts_;
};

}  // namespace hostui
