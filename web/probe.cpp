/*
 * Builds one JSON object by appending text to a single string, with no JSON library. The running
 * scene's first child decides the scene name and which play-scene fields are filled; a recursive
 * walk then lists buttons and pictures from the scene and from the director's notification node.
 * The helpers append or return finished fragments, so commas and brackets have to be kept in step
 * by hand.
 */
#include "web/probe.h"

#include <cxxabi.h>
#include <cstdio>
#include <memory>
#include <typeinfo>

#include "engine/core/director.h"
#include "engine/core/services.h"
#include "engine/scene/button.h"
#include "engine/scene/label.h"
#include "engine/scene/menu.h"
#include "engine/scene/sprite.h"
#include "engine/store/key_value_store.h"
#include "game/host/host_overlay.h"
#include "game/play/spot_diff.h"
#include "game/screens/theme_screen.h"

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

std::string point(eng::Vec2 p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "[%.1f,%.1f]", static_cast<double>(p.x),
                  static_cast<double>(p.y));
    return buf;
}

// Takes the middle of the node's own content box to world space, so the node's and its parents'
// transforms are counted. The node must not be null.
eng::Vec2 centreOf(const eng::Node* n) {
    const eng::Size s = n->contentSize();
    return n->convertToWorldSpace({s.width / 2, s.height / 2});
}

// Dereferencing inside typeid gives the dynamic class, not Node. The demangler allocates its
// result with malloc, hence std::free as the deleter; if it fails, the mangled name is returned.
std::string className(const eng::Node* node) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(typeid(*node).name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(typeid(*node).name());
}

// Every shown button and picture under `node`: its picture, or a dialog button's caption.
void listButtons(const eng::Node* node, std::string& out) {
    // A hidden node ends the walk here, so its visible children are left out too.
    if (!node->isVisible()) return;
    std::string name;
    if (const auto* image = dynamic_cast<const eng::MenuItemImage*>(node))
        name = image->normalImage();
    else if (const auto* button = dynamic_cast<const eng::Button*>(node))
        name = button->normalImage();
    else if (const auto* sprite = dynamic_cast<const eng::Sprite*>(node))
        name = sprite->file();
    else if (dynamic_cast<const eng::MenuItem*>(node))
        for (const eng::Node* child : node->children())
            if (const auto* caption = dynamic_cast<const eng::Label*>(child))
                name = caption->string();
    if (!name.empty()) {
        // The caller has just opened the array, and each entry ends in ']', so a trailing '['
        // means no entry yet. This also puts the comma between the two trees' entries.
        if (out.back() != '[') out += ',';
        const eng::Vec2 at = centreOf(node);
        // Dropping point's leading bracket merges the two: "[12.0,30.5]" becomes "12.0,30.5]",
        // giving ["name",12.0,30.5].
        out += "[" + quoted(name) + "," + point(at).substr(1);
    }
    for (const eng::Node* child : node->children()) listButtons(child, out);
}

}  // namespace

std::string probe(const hostui::HostOverlay* overlay) {
    eng::Director& director = eng::Director::get();
    const eng::Scene* scene = director.runningScene();
    const eng::Node* layer =
        scene && !scene->children().empty() ? scene->children().front() : nullptr;
    std::string out = "{\"scene\":" + quoted(layer ? className(layer) : "(none)");
    out += ",\"modal\":" + quoted(overlay ? overlay->modalTitle() : "");
    const eng::Size visible = director.visibleSize();
    out += ",\"design\":" + point({visible.width, visible.height});
    // A null layer also fails this cast and takes the else branch.
    if (const auto* play = dynamic_cast<const Spot_Diff*>(layer)) {
        char zoom[32];
        std::snprintf(zoom, sizeof zoom, "%.4f", static_cast<double>(play->zoom()->scaleX()));
        out += ",\"zoom\":";
        out += zoom;
        out += ",\"objects\":[";
        bool first = true;
        // Object numbers start at 1, so the bound is inclusive.
        for (int k = 1; k <= Spot_Diff::kObjectCount; ++k) {
            const eng::Sprite* o = play->object(k);
            if (!o || o->tag() != Spot_Diff::kUnfoundTag) continue;
            if (!first) out += ',';
            first = false;
            out += point(centreOf(o));
        }
        out += "]";
        if (const eng::Menu* hint = play->hintMenu(); hint && !hint->children().empty())
            out += ",\"hint\":" + point(centreOf(hint->children().front()));
    } else {
        out += ",\"zoom\":0,\"objects\":[]";
    }
    out += ",\"buttons\":[";
    if (scene) listButtons(scene, out);
    if (const eng::Node* top = director.notificationNode()) listButtons(top, out);
    out += "]";
    const auto* themes = dynamic_cast<const Theme_Screen*>(layer);
    out += std::string(",\"packWait\":") + (themes && themes->packWait() ? "true" : "false");
    out += ",\"store\":{";
    bool first = true;
    for (const eng::KeyValueStore::Entry& e : eng::store().entries()) {
        if (!first) out += ',';
        first = false;
        out += quoted(e.key) + ":" + quoted(e.value);
    }
    return out + "}}";
}

}  // namespace web
