/*
 * Shows dialogs one at a time over the game, with toasts handled separately. Each dialog method
 * fills in a request and queues it; it is built at once if nothing is open, otherwise it waits.
 * Buttons, the back key, the end of the countdown and pressButton all go through close, which
 * takes the dialog down, runs the matching callback and opens the next request. Toasts bypass the
 * queue and remove themselves by timer.
 */
#include "standin/host_overlay.h"

#include <algorithm>

#include "engine/audio/audio_engine.h"
#include "engine/core/director.h"
#include "engine/core/event_listener.h"
#include "engine/core/services.h"
#include "engine/render/font.h"
#include "engine/scene/label.h"
#include "engine/scene/layer.h"
#include "engine/scene/menu.h"

namespace hostui {
namespace {

// A plain rectangle button with a centred caption.
std::unique_ptr<eng::MenuItem> makeButton(const std::string& text, eng::Size size,
                                          eng::MenuItem::Callback cb) {
    auto item = std::make_unique<eng::MenuItem>(std::move(cb));
    item->setContentSize(size);
    // The centred anchor lets build place a button by its midpoint.
    item->setAnchorPoint({0.5f, 0.5f});
    auto bg = eng::LayerColor::create({70, 110, 190, 255}, size.width, size.height);
    item->addChild(std::move(bg));
    auto caption = eng::Label::createWithTTF(text, HostOverlay::kFont, 30);
    caption->setPosition(size.width / 2, size.height / 2);
    item->addChild(std::move(caption), 1);
    return item;
}

std::unique_ptr<eng::Label> makeLabel(const std::string& text, float size, eng::Color3B colour,
                                      eng::Vec2 at) {
    auto label = eng::Label::createWithTTF(text, HostOverlay::kFont, size);
    label->setTextColor(colour);
    label->setPosition(at);
    return label;
}

}  // namespace

HostOverlay::HostOverlay() = default;

void HostOverlay::toast(const std::string& text) {
    const eng::Size win = eng::Director::get().visibleSize();
    float fontSize = 28;
    eng::Size textSize = eng::measureText(kFont, fontSize, text);
    // Long messages shrink to stay inside the window.
    if (textSize.width > win.width - 80 && textSize.width > 0) {
        // In a window 720 wide the text may take 640: a message measured at 800 goes from size 28
        // to 22.4. It is measured again because the box is sized from the result.
        fontSize *= (win.width - 80) / textSize.width;
        textSize = eng::measureText(kFont, fontSize, text);
    }
    const eng::Size box{textSize.width + 40, textSize.height + 24};
    auto bg = eng::LayerColor::create({30, 30, 30, 215}, box.width, box.height);
    bg->addChild(makeLabel(text, fontSize, {255, 255, 255}, {box.width / 2, box.height / 2}));
    eng::LayerColor* node = addChild(std::move(bg), 10);
    toasts_.push_back(node);
    node->scheduleOnce(
        [this, node](float) {
            // The pointer leaves the list before the node leaves the tree, so layoutToasts does
            // not position a removed toast.
            toasts_.erase(std::remove(toasts_.begin(), toasts_.end(), node), toasts_.end());
            node->removeFromParent();
            layoutToasts();
        },
        kToastSeconds, "toast");
    layoutToasts();
}

void HostOverlay::layoutToasts() {
    const eng::Size win = eng::Director::get().visibleSize();
    float y = 150;
    // The newest toast sits lowest; older ones move up.
    for (auto it = toasts_.rbegin(); it != toasts_.rend(); ++it) {
        eng::Node* t = *it;
        t->setPosition((win.width - t->contentSize().width) / 2, y);
        // With toasts 60 high, the newest sits at 150 and the one before it at 222.
        y += t->contentSize().height + 12;
    }
}

void HostOverlay::rewardedVideo(std::function<void()> onCompleted) {
    Request r;
    r.title = "Rewarded video";
    r.message = "A phone would play an advert here";
    // Skip has no action, so leaving early pays nothing: onCompleted is kept apart from the
    // buttons and runs only when the countdown ends. The back key counts as Skip too.
    r.buttons = {{"Skip", nullptr}};
    r.cancelButton = 0;
    r.video = true;
    r.onCompleted = std::move(onCompleted);
    enqueue(std::move(r));
}

void HostOverlay::ratingDialog(std::function<void()> onRate) {
    Request r;
    r.title = "Enjoying the game?";
    r.message = "Rate it in the store";
    r.buttons = {{"Rate", std::move(onRate)}, {"Later", nullptr}};
    r.cancelButton = 1;
    enqueue(std::move(r));
}

void HostOverlay::exitDialog(std::function<void()> onQuit) {
    Request r;
    r.title = "Quit the game?";
    r.message = "Your progress is saved";
    r.buttons = {{"Quit", std::move(onQuit)}, {"Cancel", nullptr}};
    r.cancelButton = 1;
    enqueue(std::move(r));
}

void HostOverlay::backKeyDialog() {
    Request r;
    r.title = "Back";
    r.message = "A phone would show an advert here";
    r.buttons = {{"OK", nullptr}};
    r.cancelButton = 0;
    enqueue(std::move(r));
}

void HostOverlay::enqueue(Request request) {
    pending_.push_back(std::move(request));
    // While a dialog is open the request just waits; close picks it up later, in order of arrival.
    if (!modal_) openNext();
}

void HostOverlay::openNext() {
    // A callback run by close may queue a request and so open a dialog itself. This check then
    // stops the openNext at the end of close from building a second one on top.
    if (modal_ || pending_.empty()) return;
    current_ = std::move(pending_.front());
    pending_.pop_front();
    build(current_);
}

void HostOverlay::build(const Request& request) {
    const eng::Size win = eng::Director::get().visibleSize();
    auto dim = eng::LayerColor::create(
        {0, 0, 0, static_cast<std::uint8_t>(request.video ? 235 : 160)}, win.width, win.height);
    dim->setFillsBeside(true);
    // The dialog is modal: every touch and the back key stop here.
    auto touches = eng::TouchOneByOneListener::create();
    touches->onBegan = [](eng::Touch&) { return true; };
    touches->swallowTouches = true;
    dim->addEventListener(std::move(touches));
    auto keys = eng::KeyboardListener::create();
    keys->swallowKeys = true;
    keys->onKeyReleased = [this](eng::KeyCode key) {
        // The back key acts as the button that cancelButton names. With -1 the key is still
        // swallowed but closes nothing.
        if (key == eng::KeyCode::Back && current_.cancelButton >= 0) close(current_.cancelButton);
    };
    dim->addEventListener(std::move(keys));

    const eng::Size panelSize{600, request.video ? 460.0f : 360.0f};
    const eng::Vec2 panelAt{(win.width - panelSize.width) / 2, (win.height - panelSize.height) / 2};
    auto panel = eng::LayerColor::create({250, 244, 230, 255}, panelSize.width, panelSize.height);
    panel->setPosition(panelAt);
    const eng::Color3B ink{60, 40, 20};
    panel->addChild(
        makeLabel(request.title, 44, ink, {panelSize.width / 2, panelSize.height - 60}));
    panel->addChild(
        makeLabel(request.message, 28, ink, {panelSize.width / 2, panelSize.height - 120}));
    if (request.video) {
        secondsLeft_ = kVideoSeconds;
        countdown_ = panel->addChild(makeLabel(std::to_string(secondsLeft_), 110, {200, 60, 40},
                                               {panelSize.width / 2, 220}));
    }

    const eng::Size buttonSize{200, 72};
    const float gap = 40;
    const float total = static_cast<float>(request.buttons.size()) * buttonSize.width +
                        static_cast<float>(request.buttons.size() - 1) * gap;
    auto menu = eng::Menu::create();
    menu->setPosition(0, 0);
    for (std::size_t i = 0; i < request.buttons.size(); ++i) {
        const int index = static_cast<int>(i);
        auto button = makeButton(request.buttons[i].text, buttonSize,
                                 [this, index](eng::Node*) { close(index); });
        // Centres the row in the panel. Two buttons take 2 * 200 + 40 = 440, so their midpoints
        // are at 180 and 420; a single button lands at 300.
        button->setPosition(panelSize.width / 2 - total / 2 + buttonSize.width / 2 +
                                static_cast<float>(i) * (buttonSize.width + gap),
                            70);
        menu->addItem(std::move(button));
    }
    panel->addChild(std::move(menu), 1);
    dim->addChild(std::move(panel), 1);

    modal_ = addChild(std::move(dim), 100);
    modalTitle_ = request.title;

    if (request.video) {
        // The advert has the sound to itself.
        eng::AudioEngine& audio = eng::audio();
        // Remembered so that close resumes only music that was paused here; music that was already
        // silent stays silent.
        resumeMusic_ = audio.isBackgroundMusicPlaying();
        if (resumeMusic_) audio.pauseBackgroundMusic();
        modal_->schedule([this](float) { tickVideo(); }, "countdown", 1.0f,
                         static_cast<unsigned>(kVideoSeconds - 1));
    }
}

void HostOverlay::tickVideo() {
    if (!modal_ || !current_.video) return;
    // The count starts at 3: two ticks show 2 and 1, and the third reaches 0 and closes the dialog
    // as watched.
    --secondsLeft_;
    if (secondsLeft_ > 0) {
        if (auto* label = dynamic_cast<eng::Label*>(countdown_))
            label->setString(std::to_string(secondsLeft_));
        return;
    }
    // Watched to the end: -2 marks completion rather than a button.
    close(-2);
}

void HostOverlay::close(int pressed) {
    // A second close for a dialog already taken down ends here, so its callback does not run
    // twice.
    if (!modal_) return;
    // The request is moved out and the members are reset before any callback runs. The callback
    // can then queue a new dialog and find none open, and its own function object stays alive in
    // the local copy while current_ is refilled.
    Request done = std::move(current_);
    current_ = Request{};
    modal_->removeFromParent();
    modal_ = nullptr;
    countdown_ = nullptr;
    modalTitle_.clear();
    if (done.video && resumeMusic_) eng::audio().resumeBackgroundMusic();
    resumeMusic_ = false;

    if (pressed == -2) {
        if (done.onCompleted) done.onCompleted();
    } else if (pressed >= 0 && pressed < static_cast<int>(done.buttons.size())) {
        // In the rating dialog, index 0 runs onRate, while index 1 has no action and only closes.
        if (done.buttons[static_cast<std::size_t>(pressed)].action)
            done.buttons[static_cast<std::size_t>(pressed)].action();
    }
    openNext();
}

bool HostOverlay::pressButton(const std::string& text) {
    if (!modal_) return false;
    for (std::size_t i = 0; i < current_.buttons.size(); ++i) {
        if (current_.buttons[i].text == text) {
            // Takes the same path as a tap, and the first button with this text wins. The loop
            // must end here, because close may already have put the next request into current_.
            close(static_cast<int>(i));
            return true;
        }
    }
    return false;
}

}  // namespace hostui
