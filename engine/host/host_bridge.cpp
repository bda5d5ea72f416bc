#include "engine/host/host_bridge.h"

#include <utility>

#include "engine/base/log.h"

namespace eng {

HostMethod::HostMethod(std::string className, std::string name, std::string descriptor,
                       Function function)
    : className_(std::move(className)),
      name_(std::move(name)),
      descriptor_(std::move(descriptor)),
      function_(std::move(function)) {}

void HostMethod::wrongShape(const char* asked) const {
    const std::string id = className_ + "." + name_ + descriptor_;
    warnOnce(LogCategory::Host, "shape:" + id,
             "host method " + id + " called as " + asked + "; call ignored");
}

void HostMethod::callVoid() const {
    if (const VoidFn* fn = std::get_if<VoidFn>(&function_)) {
        if (*fn) (*fn)();
        return;
    }
    wrongShape("()V");
}

void HostMethod::callVoid(const std::string& utf8Argument) const {
    if (const StringFn* fn = std::get_if<StringFn>(&function_)) {
        if (*fn) (*fn)(utf8Argument);
        return;
    }
    wrongShape("(Ljava/lang/String;)V");
}

float HostMethod::callFloat() const {
    if (const FloatFn* fn = std::get_if<FloatFn>(&function_)) return *fn ? (*fn)() : 0.0f;
    wrongShape("()F");
    return 0.0f;
}

void HostBridge::add(std::string className, std::string method, std::string descriptor,
                     HostMethod::Function fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    methods_[Key{std::move(className), std::move(method), std::move(descriptor)}] = std::move(fn);
}

void HostBridge::registerMethod(std::string className, std::string method, std::string descriptor,
                                VoidFn fn) {
    add(std::move(className), std::move(method), std::move(descriptor),
        HostMethod::Function(std::move(fn)));
}

void HostBridge::registerMethod(std::string className, std::string method, std::string descriptor,
                                StringFn fn) {
    add(std::move(className), std::move(method), std::move(descriptor),
        HostMethod::Function(std::move(fn)));
}

void HostBridge::registerMethod(std::string className, std::string method, std::string descriptor,
                                FloatFn fn) {
    add(std::move(className), std::move(method), std::move(descriptor),
        HostMethod::Function(std::move(fn)));
}

void HostBridge::unregisterMethod(std::string_view className, std::string_view method,
                                  std::string_view descriptor) {
    std::lock_guard<std::mutex> lock(mutex_);
    methods_.erase(Key{std::string(className), std::string(method), std::string(descriptor)});
}

std::optional<HostMethod> HostBridge::findStaticMethod(std::string_view className,
                                                       std::string_view method,
                                                       std::string_view descriptor) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it =
        methods_.find(Key{std::string(className), std::string(method), std::string(descriptor)});
    if (it == methods_.end()) return std::nullopt;
    return HostMethod(std::get<0>(it->first), std::get<1>(it->first), std::get<2>(it->first),
                      it->second);
}

void HostBridge::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    methods_.clear();
}

}  // namespace eng
