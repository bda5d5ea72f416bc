#include "engine/base/background_thread.h"

#include <system_error>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace eng {

std::optional<std::thread> startBackgroundThread(std::function<void()> body) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    (void)body;
    return std::nullopt;
#else
    try {
        return std::thread([body = std::move(body)] {
#if defined(__linux__)
            // Linux (and Android) keep a nice value per thread; failing to lower it is harmless.
            (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
#endif
            body();
        });
    } catch (const std::system_error&) {
        return std::nullopt;
    }
#endif
}

}  // namespace eng
