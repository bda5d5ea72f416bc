#include "web/web_host.h"

#include <emscripten.h>

#include <string>

#include "game/host/host_callbacks.h"

namespace web {
namespace {

// Tells the page; it keeps a list of the calls and opens links.
void tellPage(const char* method, const std::string& argument = {}) {
    // The script runs before this returns and UTF8ToString makes its own copy, so a temporary
    // argument is enough. A page without the hook ignores the call.
    EM_ASM(
        {
            if (Module.velmoraHostCall) Module.velmoraHostCall(UTF8ToString($0), UTF8ToString($1));
        },
        method, argument.c_str());
}

}  // namespace

standin::Platform pagePlatform(float viewScale) {
    return standin::Platform{
        .heard = [](const char* method,
                    const std::string& argument) { tellPage(method, argument); },
        // Asked every frame on the theme screen: the page need not hear it.
        .hearsScale = false,
        .analytics = nullptr,
        // The page opens the links.
        .toastsLinks = false,
        .videoWatched = [] { host_callbacks::rewardedVideoWatched(); },
        .rated =
            [] {
                tellPage("rate");
                host_callbacks::appRated();
            },
        .viewScale = viewScale,
    };
}

}  // namespace web
