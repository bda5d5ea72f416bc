// The lookup facility through which the core calls its host: static host methods found by
// (class name, method name, descriptor) and called as void, void with a UTF-8 string, or float.
// The desktop program registers its implementations, tests a recording host; a phone build sets
// a resolver that answers any lookup itself, through the platform's native interface.
// Thread-safe.
#pragma once

#include <functional>
#include <map>
#include <memory>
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
    // nullopt: the host could not answer (it threw, or the call could not be made).
    using FloatFn = std::function<std::optional<float>()>;
    using Function = std::variant<VoidFn, StringFn, FloatFn>;

    HostMethod(std::string className, std::string name, std::string descriptor, Function function);

    // Each call runs only when the method has that shape ("()V", "(Ljava/lang/String;)V",
    // "()F"); a call of another shape is not made, with a warning once per method.
    void callVoid() const;
    void callVoid(const std::string& utf8Argument) const;
    // nullopt when no call was made (the function is not a float one) or the host could not
    // answer: never a made-up 0.
    std::optional<float> callFloat() const;

    const std::string& className() const { return className_; }
    const std::string& name() const { return name_; }
    const std::string& descriptor() const { return descriptor_; }

private:
    void wrongShape(const char* asked) const;
    const char* registeredShape() const;

    std::string className_;
    std::string name_;
    std::string descriptor_;
    Function function_;
};

// Answers lookups the bridge has no registration for (the JVM, which finds any static method of
// a loaded class). May be asked from any thread.
class HostResolver {
public:
    virtual ~HostResolver() = default;
    // nullopt when the host has no such method: the call is skipped.
    virtual std::optional<HostMethod> resolve(std::string_view className, std::string_view method,
                                              std::string_view descriptor) = 0;
};

class HostBridge {
public:
    using VoidFn = HostMethod::VoidFn;
    using StringFn = HostMethod::StringFn;
    using FloatFn = HostMethod::FloatFn;

    // Registering the same (class, name, descriptor) again replaces the earlier function. The
    // descriptor is matched as text; the function's type decides how it can be called: a VoidFn,
    // StringFn or FloatFn as it is, or a plain lambda by its shape (taking a string, returning a
    // floating-point number or std::optional<float>, or neither).
    template <class F>
    void registerMethod(std::string className, std::string method, std::string descriptor, F&& fn) {
        add(std::move(className), std::move(method), std::move(descriptor),
            shapeOf(std::forward<F>(fn)));
    }
    void unregisterMethod(std::string_view className, std::string_view method,
                          std::string_view descriptor);

    // Asked when no registered method matches; nullptr removes it. Shared, so a lookup under
    // way keeps it alive.
    void setResolver(std::shared_ptr<HostResolver> resolver);

    // A registered method matching all three exactly, else what the resolver answers; nullopt
    // when neither has it.
    std::optional<HostMethod> findStaticMethod(std::string_view className, std::string_view method,
                                               std::string_view descriptor) const;
    // Forgets the registrations and the resolver.
    void clear();

private:
    // Straight into the chosen alternative: never one std::function type converted to another,
    // which some standard libraries (the browser's libc++) reject with a hard error instead of
    // leaving the conversion out.
    template <class F>
    static HostMethod::Function shapeOf(F&& fn) {
        using D = std::decay_t<F>;
        if constexpr (std::is_same_v<D, VoidFn> || std::is_same_v<D, StringFn> ||
                      std::is_same_v<D, FloatFn>)
            return HostMethod::Function(std::in_place_type<D>, std::forward<F>(fn));
        else if constexpr (std::is_invocable_v<D&, const std::string&>)
            return HostMethod::Function(std::in_place_type<StringFn>, std::forward<F>(fn));
        else if constexpr (std::is_floating_point_v<std::invoke_result_t<D&>> ||
                           std::is_same_v<std::invoke_result_t<D&>, std::optional<float>>)
            return HostMethod::Function(std::in_place_type<FloatFn>, std::forward<F>(fn));
        else
            return HostMethod::Function(std::in_place_type<VoidFn>, std::forward<F>(fn));
    }

    using Key = std::tuple<std::string, std::string, std::string>;
    void add(std::string className, std::string method, std::string descriptor,
             HostMethod::Function fn);

    mutable std::mutex mutex_;
    std::map<Key, HostMethod::Function> methods_;
    std::shared_ptr<HostResolver> resolver_;
};

}  // namespace eng
