/*
 * Builds one JSON text from the live state of the game: the director, the running scene, the
 * screen layout, the host overlay and the store. The first child of the running scene is taken as
 * the screen, and its concrete type decides which parts get real values. The string is put
 * together by hand, so the small helpers above the entry point carry the escaping and number
 * formats that keep it parseable.
 */
#include "web/probe.h"

#include <cxxabi.h>
#include <cstdio>
#include <memory>
#include <typeinfo>

#include "engine/core/director.h"
#include "engine/core/event_dispatcher.h"
#include "engine/core/services.h"
#include "engine/render/image.h"
#include "engine/scene/button.h"
#include "engine/scene/label.h"
#include "engine/scene/menu.h"
#include "engine/scene/sprite.h"
#include "engine/store/key_value_store.h"
#include "game/app/screen_layout.h"
#include "game/play/spot_diff.h"
#include "game/screens/named_screen.h"
#include "game/screens/theme_screen.h"
#include "standin/host_overlay.h"

namespace web {
namespace {

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// One decimal, brackets included; the button list relies on the opening bracket being the first
// character.
std::string point(eng::Vec2 p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "[%.1f,%.1f]", static_cast<double>(p.x),
                  static_cast<double>(p.y));
    return buf;
}

eng::Vec2 centreOf(const eng::Rect& box) { return {box.midX(), box.midY()}; }

// A screen's declared name (game/screens/named_screen.h); another node's demangled class.
std::string className(const eng::Node* node) {
    // The node must not be null: typeid below dereferences it to get the dynamic class.
    if (const auto* screen = dynamic_cast<const NamedScreen*>(node))
        return std::string(screen->screenName());
    int status = 0;
    // The demangler returns a malloc'ed buffer, hence free as the deleter. If it fails, the
    // mangled name is given instead.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(typeid(*node).name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(typeid(*node).name());
}

}  // namespace

// A null overlay is allowed and reads as no dialog.
std::string probe(const hostui::HostOverlay* overlay) {
    eng::Director& director = eng::Director::get();
    const eng::Scene* scene = director.runningScene();
    const eng::Node* layer =
        scene && !scene->children().empty() ? scene->children().front() : nullptr;
    std::string out = "{\"scene\":" + quoted(layer ? className(layer) : "(none)");
    out += ",\"modal\":" + quoted(overlay ? overlay->modalTitle() : "");
    // Points in the window design points a finger touches (the layout may be scaled down).
    const eng::Size window = director.windowSize();
    out += ",\"design\":" + point({window.width, window.height});
    // The pixels the game draws into, and how many of them a point gets (which picks the
    // pictures' dense copies): they follow the canvas when the page changes its pixel ratio.
    if (const eng::Surface* surface = director.surface()) {
        const eng::Size frame = surface->frameSize();
        out += ",\"frame\":" + point({frame.width, frame.height});
    }
    char density[32];
    std::snprintf(density, sizeof density, "%.3f",
                  static_cast<double>(eng::ImageCache::get().screenDensity()));
    out += ",\"density\":";
    out += density;
    // Taken once, so objects, hint and buttons all describe the same moment.
    const std::vector<screen_layout::Entry> layout = screen_layout::running();
    if (const auto* play = dynamic_cast<const Spot_Diff*>(layer)) {
        char zoom[32];
        std::snprintf(zoom, sizeof zoom, "%.4f", static_cast<double>(play->zoom()->scaleX()));
        out += ",\"zoom\":";
        out += zoom;
        out += ",\"objects\":[";
        bool first = true;
        for (const screen_layout::Entry& e : layout) {
            if (e.kind != "object") continue;
            if (!first) out += ',';
            first = false;
            out += point(centreOf(e.box));
        }
        out += "]";
        // The hint button is recognised by its picture's file name, so renaming that picture drops
        // the key from the output.
        for (const screen_layout::Entry& e : layout)
            if (e.kind == "control" && e.name == "Setting_HInt.webp")
                out += ",\"hint\":" + point(centreOf(e.box));
    } else {
        // Other screens keep both keys, so a reader need not test for them.
        out += ",\"zoom\":0,\"objects\":[]";
    }
    // Every control the screen offers now, by its picture (or caption), at its centre.
    out += ",\"buttons\":[";
    bool firstButton = true;
    for (const screen_layout::Entry& e : layout) {
        if (e.kind != "control") continue;
        if (!firstButton) out += ',';
        firstButton = false;
        // Dropping the point's own bracket merges it into the entry: "[12.0,34.5]" after the name
        // "a" gives ["a",12.0,34.5].
        out += "[" + quoted(e.name) + "," + point(centreOf(e.box)).substr(1);
    }
    out += "]";
    const auto* themes = dynamic_cast<const Theme_Screen*>(layer);
    out += std::string(",\"packWait\":") + (themes && themes->packWait() ? "true" : "false");
    out += std::string(",\"touch\":") + (director.eventDispatcher().isEnabled() ? "true" : "false");
    out += ",\"store\":{";
    bool first = true;
    for (const eng::KeyValueStore::Entry& e : eng::store().entries()) {
        if (!first) out += ',';
        first = false;
        out += quoted(e.key) + ":" + quoted(e.value);
    }
    // The first brace closes the store, the second the whole object.
    return out + "}}";
}

}  // namespace web
