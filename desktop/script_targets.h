// The two things a script can drive: the headless backend (script mode) and the real window
// (a developer aid for measuring and looking).
#pragma once

#include <map>
#include <memory>  // event_listener.h uses unique_ptr

#include "desktop/script_runner.h"
#include "engine/core/event_listener.h"

namespace eng {
class Application;
class HeadlessBackend;
class SdlWindowBackend;
}  // namespace eng

namespace desktop {

class HeadlessTarget : public ScriptTarget {
public:
    explicit HeadlessTarget(eng::HeadlessBackend& backend) : backend_(backend) {}
    void touchBegan(const std::vector<std::pair<int, eng::Vec2>>& touches) override;
    void touchesMoved(const std::vector<std::pair<int, eng::Vec2>>& touches) override;
    void touchEnded(const std::vector<std::pair<int, eng::Vec2>>& touches) override;
    void backKey() override;
    void enterBackground() override;
    void enterForeground() override;
    bool screenshot(const std::string& path, std::string* error) override;

private:
    eng::HeadlessBackend& backend_;
};

// Input goes straight into the director's queue, as the window's own input would.
class WindowTarget : public ScriptTarget {
public:
    WindowTarget(eng::SdlWindowBackend& backend, eng::Application& app)
        : backend_(backend), app_(app) {}
    void touchBegan(const std::vector<std::pair<int, eng::Vec2>>& touches) override;
    void touchesMoved(const std::vector<std::pair<int, eng::Vec2>>& touches) override;
    void touchEnded(const std::vector<std::pair<int, eng::Vec2>>& touches) override;
    void backKey() override;
    void enterBackground() override;
    void enterForeground() override;
    bool screenshot(const std::string& path, std::string* error) override;

private:
    std::vector<eng::Touch> update(const std::vector<std::pair<int, eng::Vec2>>& touches,
                                   bool began);

    eng::SdlWindowBackend& backend_;
    eng::Application& app_;
    std::map<int, eng::Touch> down_;
};

}  // namespace desktop
