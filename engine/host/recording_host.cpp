/*
 * Registers closures with a host bridge that append each invocation to a mutex-guarded log, which
 * the owner can then copy, drain, count or clear. The log and the preset float results sit in one
 * State, and the closures hold references to that State rather than to the RecordingHost. Float
 * results may be set before or after registration, because a closure looks its value up when it is
 * called.
 */
#include "engine/host/recording_host.h"

#include <map>
#include <mutex>
#include <utility>

#include "engine/core/services.h"
#include "engine/host/host_bridge.h"

namespace eng {

struct RecordingHost::State {
    std::mutex mutex;
    std::vector<Call> calls;
    std::map<std::string, float> floatResults;

    // Takes the mutex itself, so a caller must not already hold it: std::mutex is not recursive.
    void add(Call call) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(std::move(call));
    }
};

RecordingHost::RecordingHost(HostBridge& bridge)
    : bridge_(bridge), state_(std::make_shared<State>()) {}

RecordingHost::RecordingHost() : RecordingHost(hostBridge()) {}

RecordingHost::~RecordingHost() = default;

void RecordingHost::recordMethod(const std::string& className, const std::string& method,
                                 const std::string& descriptor) {
    // A local copy lets the lambdas capture the pointer by value instead of `this`.
    std::shared_ptr<State> state = state_;
    const bool returnsFloat = !descriptor.empty() && descriptor.back() == 'F';
    const bool takesString = descriptor.find("Ljava/lang/String;") != std::string::npos;
    if (returnsFloat) {
        bridge_.registerMethod(className, method, descriptor,
                               HostBridge::FloatFn([state, className, method, descriptor] {
                                   state->add({className, method, descriptor, {}});
                                   // add() has released the mutex by now; holding one lock around
                                   // both steps would deadlock.
                                   std::lock_guard<std::mutex> lock(state->mutex);
                                   // Keyed by method name alone, so methods of the same name in
                                   // two classes share one result.
                                   auto it = state->floatResults.find(method);
                                   return it == state->floatResults.end() ? 1.0f : it->second;
                               }));
    } else if (takesString) {
        bridge_.registerMethod(
            className, method, descriptor,
            HostBridge::StringFn([state, className, method, descriptor](const std::string& arg) {
                state->add({className, method, descriptor, arg});
            }));
    } else {
        bridge_.registerMethod(className, method, descriptor,
                               HostBridge::VoidFn([state, className, method, descriptor] {
                                   state->add({className, method, descriptor, {}});
                               }));
    }
}

void RecordingHost::setFloatResult(const std::string& method, float value) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->floatResults[method] = value;
}

std::vector<RecordingHost::Call> RecordingHost::calls() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->calls;
}

std::vector<RecordingHost::Call> RecordingHost::takeCalls() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Taking and emptying happen under one lock, so a call from another thread lands either in
    // this batch or in the next.
    return std::exchange(state_->calls, {});
}

void RecordingHost::clear() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->calls.clear();
}

// Matches the name only, adding up calls across classes and descriptors.
int RecordingHost::count(const std::string& method) const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    int n = 0;
    for (const Call& c : state_->calls)
        if (c.method == method) ++n;
    return n;
}

}  // namespace eng
