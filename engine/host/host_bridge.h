// The lookup facility through which the core calls its host: static host methods found by
// (class name, method name, descriptor) and called as void, void with a UTF-8 string, or float.
// The desktop program registers its implementations, tests a recording host; a phone build
// would register methods that call through the platform's native interface. Thread-safe.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

namespace eng {

// A found method, kept by value: it stays callable after the bridge changes.
class HostMethod {
public:
    using VoidFn = std::function<void()>;
    using StringFn = std::function<void(const std::string&)>;
    using FloatFn = std::function<float()>;
    using Function = std::variant<VoidFn, StringFn, FloatFn>;

    HostMethod(std::string className, std::string name, std::string descriptor, Function function);

    // Each call runs only when the method has that shape ("()V", "(Ljava/lang/String;)V",
    // "()F"); a call of another shape is ignored with a warning once per method.
    void callVoid() const;
    void callVoid(const std::string& utf8Argument) const;
    // 0 when the method does not return a float.
    float callFloat() const;

    const std::string& className() const { return className_; }
    const std::string& name() const { return name_; }
    const std::string& descriptor() const { return descriptor_; }

private:
    void wrongShape(const char* asked) const;

    std::string className_;
    std::string name_;
    std::string descriptor_;
    Function function_;
};

class HostBridge {
public:
    using VoidFn = HostMethod::VoidFn;
    using StringFn = HostMethod::StringFn;
    using FloatFn = HostMethod::FloatFn;

    // Registering the same (class, name, descriptor) again replaces the earlier function. The
    // descriptor is matched as text; the function's type decides how it can be called.
    void registerMethod(std::string className, std::string method, std::string descriptor,
                        VoidFn fn);
    void registerMethod(std::string className, std::string method, std::string descriptor,
                        StringFn fn);
    void registerMethod(std::string className, std::string method, std::string descriptor,
                        FloatFn fn);
    // A plain lambda picks its shape itself: taking a string, returning a floating-point number,
    // or neither.
    template <class F>
    void registerMethod(std::string className, std::string method, std::string descriptor, F&& fn) {
        if constexpr (std::is_invocable_v<F&, const std::string&>)
            registerMethod(std::move(className), std::move(method), std::move(descriptor),
                           StringFn(std::forward<F>(fn)));
        else if constexpr (std::is_floating_point_v<std::invoke_result_t<F&>>)
            registerMethod(std::move(className), std::move(method), std::move(descriptor),
                           FloatFn(std::forward<F>(fn)));
        else
            registerMethod(std::move(className), std::move(method), std::move(descriptor),
                           VoidFn(std::forward<F>(fn)));
    }
    void unregisterMethod(std::string_view className, std::string_view method,
                          std::string_view descriptor);

    // nullopt when no method matches all three exactly.
    std::optional<HostMethod> findStaticMethod(std::string_view className, std::string_view method,
                                               std::string_view descriptor) const;
    void clear();

private:
    using Key = std::tuple<std::string, std::string, std::string>;
    void add(std::string className, std::string method, std::string descriptor,
             HostMethod::Function fn);

    mutable std::mutex mutex_;
    std::map<Key, HostMethod::Function> methods_;
};

}  // namespace eng
