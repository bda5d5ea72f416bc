// The five celebration effects (property-list particle descriptions) and their textures.

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <variant>

#include "canvas.h"
#include "pack.h"

namespace assets {
namespace {

using Value = std::variant<double, int, std::string>;

// Blend factors as the format stores them (GL enums).
constexpr int kSrcAlpha = 770;
// With kSrcAlpha this gives source * a + destination * (1 - a): a particle at alpha 0.25 keeps
// three quarters of the picture behind it.
constexpr int kOneMinusSrcAlpha = 771;

// Splits each three bytes into four 6-bit indexes into the alphabet and pads a shorter tail with
// '=', so the length is a multiple of four. Empty input gives an empty string, and no line breaks
// are inserted.
std::string base64(const std::vector<unsigned char>& in) {
    static const char* const kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // The bound is written i + 2 < size because the size is unsigned: size - 2 would wrap to a
    // huge number for zero or one byte and read past the end.
    for (; i + 2 < in.size(); i += 3) {
        // The first byte lands in the top bits of a 24-bit word. Bytes 77, 97, 110 make 0x4D616E,
        // which splits into 19, 22, 5, 46 and reads "TWFu".
        const unsigned v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One byte left: its 8 bits fill one character and two bits of the next, the rest being zero.
    // Byte 77 alone gives "TQ==", while 77 and 97 take the other branch and give "TWE=".
    if (i + 1 == in.size()) {
        const unsigned v = in[i] << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        const unsigned v = (in[i] << 16) | (in[i + 1] << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Compresses in a single call and returns an empty vector on failure. That result is unambiguous,
// since even empty input produces a gzip header and trailer.
std::vector<unsigned char> gzip(const std::vector<unsigned char>& in) {
    z_stream z{};
    // Window bits of 15 plus 16 ask zlib for a gzip wrapper; plain 15 would write a zlib header,
    // which a gzip reader rejects.
    if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound must come after deflateInit2, because its answer depends on the chosen settings
    // and wrapper. With that much room one deflate call with Z_FINISH can complete, so no loop is
    // needed.
    std::vector<unsigned char> out(deflateBound(&z, static_cast<uLong>(in.size())) + 32);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    // Only Z_STREAM_END means that all input and the trailer were written; with any other code the
    // bytes would be a truncated stream, so they are dropped.
    return rc == Z_STREAM_END ? out : std::vector<unsigned char>{};
}

// Texture shapes, white so the particle colours tint them.
void softDot(cairo_t* cr, double s) {
    cairo_pattern_t* g = cairo_pattern_create_radial(s / 2, s / 2, 0, s / 2, s / 2, s / 2);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 1);
    // The core stays bright to 35% of the radius (11.2 of 32 pixels in a 64-pixel texture), then
    // fades to nothing at the edge. Beyond the last stop a gradient repeats its end colour, so the
    // corners stay clear too.
    cairo_pattern_add_color_stop_rgba(g, 0.35, 1, 1, 1, 0.8);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    // cairo_set_source took its own reference, so this releases only ours.
    cairo_pattern_destroy(g);
}

// Lays a solid star over the soft dot, which shows around it as a glow. The outline has points * 2
// corners, alternating between radius 0.48 * s and inner * s. The translation stays on the
// context, so the caller needs a fresh canvas for each texture.
void star(cairo_t* cr, double s, int points, double inner) {
    softDot(cr, s);
    cairo_translate(cr, s / 2, s / 2);
    for (int i = 0; i < points * 2; ++i) {
        // Starting at -90 degrees puts the first tip at the top, as y grows downwards. Five points
        // give a corner every 36 degrees; even ones are tips, odd ones notches.
        const double a = M_PI * i / points - M_PI / 2;
        const double r = (i % 2 == 0 ? 0.48 : inner) * s;
        if (i == 0)
            cairo_move_to(cr, r * std::cos(a), r * std::sin(a));
        else
            cairo_line_to(cr, r * std::cos(a), r * std::sin(a));
    }
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill(cr);
}

// The grey lower half survives tinting as a darker shade of the particle's colour, which makes the
// paper look folded. It ends at 0.68 * s, exactly where the white piece does (0.32 + 0.36).
void confetti(cairo_t* cr, double s) {
    roundedRect(cr, s * 0.2, s * 0.32, s * 0.6, s * 0.36, s * 0.06);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0.85, 0.85, 0.85, 1);
    cairo_rectangle(cr, s * 0.2, s * 0.5, s * 0.6, s * 0.18);
    cairo_fill(cr);
}

// Only a bright disc with a glow: the ring itself comes from the emitter settings in effects(),
// which place many of these discs on a growing circle.
void ring(cairo_t* cr, double s) {
    softDot(cr, s);
    cairo_arc(cr, s / 2, s / 2, s * 0.2, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill(cr);
}

// One effect: the two file names, the painter of its texture and its settings. The painter is a
// plain function pointer, so a lambda given here must capture nothing.
struct Effect {
    const char* plist;
    const char* texture;
    void (*draw)(cairo_t*, double);
    // Sorted by key, so the property list comes out in the same order every time. The type held by
    // a value chooses its tag in plistText: 100 is written as an integer, 100.0 as a real.
    std::map<std::string, Value> keys;
};

std::map<std::string, Value> base() {
    // Every key present, so a reader never falls back on its own defaults.
    return {{"maxParticles", 100},
            {"duration", 0.2},
            {"emitterType", 0},
            {"particleLifespan", 1.0},
            {"particleLifespanVariance", 0.2},
            {"angle", 90.0},
            {"angleVariance", 180.0},
            {"speed", 200.0},
            {"speedVariance", 50.0},
            {"gravityx", 0.0},
            {"gravityy", 0.0},
            {"radialAcceleration", 0.0},
            {"radialAccelVariance", 0.0},
            {"tangentialAcceleration", 0.0},
            {"tangentialAccelVariance", 0.0},
            {"startParticleSize", 20.0},
            {"startParticleSizeVariance", 5.0},
            {"finishParticleSize", 5.0},
            {"finishParticleSizeVariance", 0.0},
            {"startColorRed", 1.0},
            {"startColorGreen", 1.0},
            {"startColorBlue", 1.0},
            {"startColorAlpha", 1.0},
            {"startColorVarianceRed", 0.0},
            {"startColorVarianceGreen", 0.0},
            {"startColorVarianceBlue", 0.0},
            {"startColorVarianceAlpha", 0.0},
            {"finishColorRed", 1.0},
            {"finishColorGreen", 1.0},
            {"finishColorBlue", 1.0},
            {"finishColorAlpha", 0.0},
            {"finishColorVarianceRed", 0.0},
            {"finishColorVarianceGreen", 0.0},
            {"finishColorVarianceBlue", 0.0},
            {"finishColorVarianceAlpha", 0.0},
            {"rotationStart", 0.0},
            {"rotationStartVariance", 0.0},
            {"rotationEnd", 0.0},
            {"rotationEndVariance", 0.0},
            {"sourcePositionVariancex", 0.0},
            {"sourcePositionVariancey", 0.0},
            {"sourcePositionx", 0.0},
            {"sourcePositiony", 0.0},
            {"maxRadius", 0.0},
            {"maxRadiusVariance", 0.0},
            {"minRadius", 0.0},
            {"minRadiusVariance", 0.0},
            {"rotatePerSecond", 0.0},
            {"rotatePerSecondVariance", 0.0},
            // Plain alpha blending: most level pictures are light, and adding light to them only
            // washes the effect out to white.
            {"blendFuncSource", kSrcAlpha},
            {"blendFuncDestination", kOneMinusSrcAlpha}};
}

// Each block copies base() and overrides what differs. Assigning by key adds an entry when the
// name is misspelt instead of failing, and assigning 0 where base() has 0.0 would change the tag,
// so keep the decimals.
std::vector<Effect> effects() {
    std::vector<Effect> list;
    {  // Fireworks: a burst of hot sparks that fall away.
        Effect e{"yanhua.plist", "yanhua.png", [](cairo_t* cr, double s) { star(cr, s, 4, 0.1); },
                 base()};
        auto& k = e.keys;
        k["maxParticles"] = 180;
        k["duration"] = 0.12;
        // emissionRate has no entry in base(), so every effect sets it. Here 1500 a second for
        // 0.12 s is 180 particles, exactly maxParticles.
        k["emissionRate"] = 1500.0;
        k["particleLifespan"] = 1.1;
        k["particleLifespanVariance"] = 0.35;
        k["speed"] = 300.0;
        k["speedVariance"] = 110.0;
        k["gravityy"] = -320.0;
        k["startParticleSize"] = 26.0;
        k["startParticleSizeVariance"] = 10.0;
        k["finishParticleSize"] = 4.0;
        k["startColorRed"] = 1.0;
        k["startColorGreen"] = 0.65;
        k["startColorBlue"] = 0.2;
        // Green varies from 0.30 to 1.0 around 0.65, so the sparks range from deep orange to
        // yellow.
        k["startColorVarianceGreen"] = 0.35;
        k["startColorVarianceBlue"] = 0.3;
        k["finishColorRed"] = 1.0;
        k["finishColorGreen"] = 0.2;
        k["finishColorBlue"] = 0.4;
        k["rotationEnd"] = 180.0;
        k["rotationEndVariance"] = 90.0;
        list.push_back(std::move(e));
    }
    {  // Confetti: bright paper squares tossed up, tumbling down.
        Effect e{"dress.plist", "dress.png", confetti, base()};
        auto& k = e.keys;
        k["maxParticles"] = 120;
        k["duration"] = 0.2;
        k["emissionRate"] = 700.0;
        k["particleLifespan"] = 1.6;
        k["particleLifespanVariance"] = 0.4;
        // With the base angle of 90 the pieces leave between 35 and 145 degrees, upwards in a fan;
        // the base variance of 180 would throw them in all directions.
        k["angleVariance"] = 55.0;
        k["speed"] = 380.0;
        k["speedVariance"] = 120.0;
        k["gravityy"] = -650.0;
        k["startParticleSize"] = 22.0;
        k["startParticleSizeVariance"] = 6.0;
        k["finishParticleSize"] = 16.0;
        // Each channel is 0.55 with a variance of 0.45, so it spans 0.10 to 1.0 and the pieces
        // differ widely in hue. The finish colours use the same spread.
        k["startColorRed"] = 0.55;
        k["startColorGreen"] = 0.55;
        k["startColorBlue"] = 0.55;
        k["startColorVarianceRed"] = 0.45;
        k["startColorVarianceGreen"] = 0.45;
        k["startColorVarianceBlue"] = 0.45;
        k["finishColorRed"] = 0.55;
        k["finishColorGreen"] = 0.55;
        k["finishColorBlue"] = 0.55;
        k["finishColorAlpha"] = 0.2;
        k["finishColorVarianceRed"] = 0.45;
        k["finishColorVarianceGreen"] = 0.45;
        k["finishColorVarianceBlue"] = 0.45;
        k["rotationStartVariance"] = 180.0;
        k["rotationEnd"] = 540.0;
        k["rotationEndVariance"] = 360.0;
        list.push_back(std::move(e));
    }
    {  // A ring of light that bursts outwards and turns.
        Effect e{"ExplodingRing.plist", "ExplodingRing.png", ring, base()};
        auto& k = e.keys;
        // Type 1 is the radius mode: particles travel along a circle around the emitter, and the
        // speed and gravity keys from base() play no part.
        k["emitterType"] = 1;
        k["maxParticles"] = 140;
        k["duration"] = 0.06;
        k["emissionRate"] = 2000.0;
        k["particleLifespan"] = 0.7;
        k["particleLifespanVariance"] = 0.05;
        // In this mode a particle starts at maxRadius and ends at minRadius, so the smaller "max"
        // is what makes the ring grow, from 8 to about 170. Swapping them would make it collapse
        // inwards.
        k["maxRadius"] = 8.0;
        k["minRadius"] = 170.0;
        k["minRadiusVariance"] = 10.0;
        // Over a life of 0.7 s this turns the ring by about 84 degrees.
        k["rotatePerSecond"] = 120.0;
        k["rotatePerSecondVariance"] = 10.0;
        k["startParticleSize"] = 34.0;
        k["startParticleSizeVariance"] = 8.0;
        k["finishParticleSize"] = 12.0;
        k["startColorRed"] = 0.10;
        k["startColorGreen"] = 0.65;
        k["startColorBlue"] = 1.0;
        k["startColorVarianceRed"] = 0.1;
        k["finishColorRed"] = 0.85;
        k["finishColorGreen"] = 0.20;
        k["finishColorBlue"] = 0.95;
        list.push_back(std::move(e));
    }
    {  // Sparkles twinkling over one object.
        Effect e{"Tool_Completion.plist", "Tool_Completion.png",
                 [](cairo_t* cr, double s) { star(cr, s, 4, 0.12); }, base()};
        auto& k = e.keys;
        k["maxParticles"] = 90;
        k["duration"] = 0.6;
        k["emissionRate"] = 130.0;
        k["particleLifespan"] = 0.8;
        k["particleLifespanVariance"] = 0.3;
        k["speed"] = 35.0;
        k["speedVariance"] = 25.0;
        k["gravityy"] = 50.0;
        // Sparkles start up to 42 to either side of the emitter, in a square 84 across, and drift
        // slowly at 10 to 60.
        k["sourcePositionVariancex"] = 42.0;
        k["sourcePositionVariancey"] = 42.0;
        k["startParticleSize"] = 40.0;
        k["startParticleSizeVariance"] = 14.0;
        k["finishParticleSize"] = 0.0;
        k["startColorRed"] = 1.0;
        k["startColorGreen"] = 0.78;
        k["startColorBlue"] = 0.15;
        k["startColorVarianceBlue"] = 0.15;
        k["rotationEnd"] = 180.0;
        k["rotationEndVariance"] = 60.0;
        list.push_back(std::move(e));
    }
    {  // A shower of golden stars from the top edge.
        Effect e{"levelup.plist", "levelup.png",
                 [](cairo_t* cr, double s) { star(cr, s, 5, 0.22); }, base()};
        auto& k = e.keys;
        k["maxParticles"] = 260;
        k["duration"] = 1.6;
        // 160 a second for 1.6 s is 256 stars, just under the limit of 260. As they live 2.2 s on
        // average, many are alive together, so raising the rate or duration needs a higher limit.
        k["emissionRate"] = 160.0;
        k["particleLifespan"] = 2.2;
        k["particleLifespanVariance"] = 0.5;
        // 270 degrees points straight down; the variance lets stars fall between 250 and 290.
        k["angle"] = 270.0;
        k["angleVariance"] = 20.0;
        k["speed"] = 120.0;
        k["speedVariance"] = 60.0;
        k["gravityy"] = -160.0;
        k["sourcePositionVariancex"] = 200.0;
        k["sourcePositionVariancey"] = 4.0;
        k["startParticleSize"] = 20.0;
        k["startParticleSizeVariance"] = 8.0;
        k["finishParticleSize"] = 12.0;
        k["finishParticleSizeVariance"] = 4.0;
        k["startColorRed"] = 1.0;
        k["startColorGreen"] = 0.8;
        k["startColorBlue"] = 0.25;
        k["startColorVarianceGreen"] = 0.2;
        k["startColorVarianceBlue"] = 0.25;
        k["finishColorRed"] = 1.0;
        k["finishColorGreen"] = 0.55;
        k["finishColorBlue"] = 0.9;
        k["finishColorAlpha"] = 0.0;
        k["rotationStartVariance"] = 180.0;
        k["rotationEnd"] = 360.0;
        k["rotationEndVariance"] = 180.0;
        list.push_back(std::move(e));
    }
    return list;
}

// Writes the settings of one effect plus its texture as a property list. Keys and strings go in
// unescaped, so they must hold no '<' or '&'; file names and base64 text meet that.
std::string plistText(const Effect& e, const std::string& embedded) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n";
    // Works on a copy because the effect is const; being a map, it also sorts the two texture
    // entries into place among the others.
    std::map<std::string, Value> keys = e.keys;
    keys["textureFileName"] = std::string(e.texture);
    keys["textureImageData"] = embedded;
    char buf[64];
    for (const auto& [key, value] : keys) {
        out += "\t<key>" + key + "</key>\n\t";
        if (const double* d = std::get_if<double>(&value)) {
            // %g drops trailing zeros and keeps six significant digits: 300.0 becomes 300 but
            // stays in a real tag. The buffer is only for numbers; strings are appended directly,
            // as the embedded texture is far longer than 64 bytes.
            std::snprintf(buf, sizeof buf, "<real>%g</real>\n", *d);
            out += buf;
        } else if (const int* i = std::get_if<int>(&value)) {
            std::snprintf(buf, sizeof buf, "<integer>%d</integer>\n", *i);
            out += buf;
        } else {
            out += "<string>" + std::get<std::string>(value) + "</string>\n";
        }
    }
    out += "</dict>\n</plist>\n";
    return out;
}

}  // namespace

// Draws, encodes and writes each effect in turn. The first failure ends the run with a message
// naming the file; files written before it stay in the pack.
std::string makeParticles(Pack& pack) {
    for (const Effect& e : effects()) {
        Canvas tex(64, 64);
        e.draw(tex.cr(), 64);
        const auto png = encodePng(tex.surface());
        // The emptiness test comes first, so a failed encoding never reaches the pack as an empty
        // file.
        if (png.empty() || !pack.write(e.texture, png))
            return std::string("could not write ") + e.texture;
        // The same PNG bytes go out twice, as a file of their own and gzipped inside the property
        // list, so both copies show the same picture.
        const auto packed = gzip(png);
        if (packed.empty()) return std::string("could not compress ") + e.texture;
        if (!pack.write(e.plist, plistText(e, base64(packed))))
            return std::string("could not write ") + e.plist;
    }
    return {};
}

}  // namespace assets
