// A host for tests: methods registered through it record every call (class, method, descriptor,
// argument) in call order, from any thread. Float methods return what setFloatResult gave them
// (1.0, a neutral factor, until then).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace eng {

class HostBridge;

class RecordingHost {
public:
    struct Call {
        std::string className;
        std::string method;
        std::string descriptor;
        std::string argument;  // the string argument; "" for the other shapes
    };

    // Registers into `bridge`, which must outlive the registrations' use; the recorded state is
    // shared with them, so a call arriving after this object is gone is harmless.
    explicit RecordingHost(HostBridge& bridge);
    // Registers into the process's hostBridge().
    RecordingHost();
    ~RecordingHost();
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    // Registers a recording implementation whose shape follows the descriptor: "...)F" returns a
    // float, "(Ljava/lang/String;)V" takes a string, anything else takes nothing.
    void recordMethod(const std::string& className, const std::string& method,
                      const std::string& descriptor);
    void setFloatResult(const std::string& method, float value);

    std::vector<Call> calls() const;
    // The calls so far, forgetting them.
    std::vector<Call> takeCalls();
    void clear();
    // How many calls of `method` were recorded.
    int count(const std::string& method) const;

private:
    struct State;
    HostBridge& bridge_;
    std::shared_ptr<State> state_;
};

}  // namespace eng
