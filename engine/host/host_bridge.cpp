/*
 * Keeps a mutex-guarded table of host functions keyed by class, method and descriptor, and hands
 * out callable copies of them. A lookup tries the table first and asks the resolver only on a
 * miss, after the lock is released. The returned HostMethod owns its strings and function, so
 * calling it needs neither the lock nor the bridge. Each call checks which function type is held
 * and warns instead of calling when it differs.
 */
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

// Goes by the function type held, not by descriptor_, which is only matched as text. A method
// registered under "()V" with a FloatFn reports "()F" here.
const char* HostMethod::registeredShape() const {
    if (std::holds_alternative<VoidFn>(function_)) return "()V";
    if (std::holds_alternative<StringFn>(function_)) return "(Ljava/lang/String;)V";
    return "()F";
}

void HostMethod::wrongShape(const char* asked) const {
    const std::string id = className_ + "." + name_ + descriptor_;
    // The key includes the shape asked for, so a method wrongly called in two ways gives two
    // warnings, one for each.
    warnOnce(LogCategory::Host, "shape:" + id + asked,
             "host method " + id + " is registered with a function of shape " + registeredShape() +
                 " but was called as " + asked + "; no call made");
}

void HostMethod::callVoid() const {
    if (const VoidFn* fn = std::get_if<VoidFn>(&function_)) {
        // An empty std::function has the right type but would throw when invoked, so it is passed
        // over silently.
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

std::optional<float> HostMethod::callFloat() const {
    if (const FloatFn* fn = std::get_if<FloatFn>(&function_)) {
        if (*fn) return (*fn)();
        // An empty function counts as no answer, the same result as a shape mismatch but without
        // the warning.
        return std::nullopt;
    }
    wrongShape("()F");
    return std::nullopt;
}

void HostBridge::add(std::string className, std::string method, std::string descriptor,
                     HostMethod::Function fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Assigning through operator[] is what makes a repeated registration replace the earlier one;
    // insert would keep the old function.
    methods_[Key{std::move(className), std::move(method), std::move(descriptor)}] = std::move(fn);
}

void HostBridge::unregisterMethod(std::string_view className, std::string_view method,
                                  std::string_view descriptor) {
    std::lock_guard<std::mutex> lock(mutex_);
    methods_.erase(Key{std::string(className), std::string(method), std::string(descriptor)});
}

void HostBridge::setResolver(std::shared_ptr<HostResolver> resolver) {
    std::lock_guard<std::mutex> lock(mutex_);
    resolver_ = std::move(resolver);
}

std::optional<HostMethod> HostBridge::findStaticMethod(std::string_view className,
                                                       std::string_view method,
                                                       std::string_view descriptor) const {
    std::shared_ptr<HostResolver> resolver;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = methods_.find(
            Key{std::string(className), std::string(method), std::string(descriptor)});
        if (it != methods_.end())
            return HostMethod(std::get<0>(it->first), std::get<1>(it->first),
                              std::get<2>(it->first), it->second);
        // Copying the shared_ptr under the lock keeps the resolver alive through resolve(), even
        // if setResolver or clear runs on another thread meanwhile.
        resolver = resolver_;
    }
    // Outside the lock: the resolver may take its time (a JVM lookup) and call back in.
    if (!resolver) return std::nullopt;
    return resolver->resolve(className, method, descriptor);
}

void HostBridge::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    methods_.clear();
    resolver_.reset();
}

}  // namespace eng
