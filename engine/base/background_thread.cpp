#include "engine/base/background_thread.h"

#include <system_error>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace eng {

std::optional<std::thread> startBackgroundThread(std::function<void()> body,
                                                 ThreadPriority priority) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    (void)body;
    (void)priority;
    return std::nullopt;
#else
    try {
        return std::thread([body = std::move(body), priority] {
#if defined(__linux__)
            // Linux (and Android) keep a nice value per thread; failing to lower it is harmless.
            if (priority == ThreadPriority::Low)
                (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
#else
            (void)priority;
#endif
            body();
        });
    } catch (const std::system_error&) {
        return std::nullopt;
    }
#endif
}

}  // namespace eng
