#include "web/web_packs.h"

#include <emscripten.h>

#include <string>

namespace web {

// The page's side is Module.velmoraPacks in page/velmora.js; a page without it (a test page)
// holds every file in the core pack.
bool WebPacks::ready(std::string_view name) {
    const std::string n(name);
    return EM_ASM_INT(
               {
                   const p = Module.velmoraPacks;
                   return !p || p.ready(UTF8ToString($0)) ? 1 : 0;
               },
               n.c_str()) != 0;
}

void WebPacks::request(std::string_view name) {
    const std::string n(name);
    EM_ASM(
        {
            if (Module.velmoraPacks) Module.velmoraPacks.request(UTF8ToString($0));
        },
        n.c_str());
}

float WebPacks::progress(std::string_view name) {
    const std::string n(name);
    return static_cast<float>(EM_ASM_DOUBLE(
        {
            const p = Module.velmoraPacks;
            return p ? p.progress(UTF8ToString($0)) : 1;
        },
        n.c_str()));
}

}  // namespace web
