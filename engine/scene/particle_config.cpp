/*
 * Turns an XML property list describing a particle effect into a ParticleConfig with its picture
 * loaded, and remembers results by file name. loadFromFile() fetches the bytes and hands them to
 * parse(), which first gathers the key and value pairs as text, then reads typed fields through
 * Reader, checks ranges and finally resolves the texture. Reader keeps the first bad number it
 * meets, so parse() reads the fields in one run and must test ok() before relying on them. An
 * embedded picture passes through base64, optional inflation and image decoding. Failures come
 * back as nullopt with a reason for callers that supply a string.
 */
#include "engine/scene/particle_config.h"

#include <zlib.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>

#include "engine/assets/asset_paths.h"
#include "engine/render/image.h"

namespace eng {
namespace {

// One <key>'s value: numbers keep their text until asked for, so a bad number is reported
// with its key.
struct Value {
    // Only Bool is treated differently when read: a <string> holding digits works as a number too.
    // For Bool, the text is the tag name, "true" or "false".
    enum class Kind { Number, String, Bool } kind = Kind::Number;
    std::string text;
};

using Dict = std::map<std::string, Value>;

// The whole text must be one finite number: " 12.5 " gives 12.5, while "12px", "inf" and "1e999"
// fail. On failure `out` is left untouched.
bool parseNumber(const std::string& text, double& out) {
    const char* begin = text.c_str();
    while (*begin == ' ' || *begin == '\t' || *begin == '\n' || *begin == '\r') ++begin;
    // Without this test blank text would pass as 0, since strtod would consume nothing and stop at
    // the terminator.
    if (*begin == '\0') return false;
    char* end = nullptr;
    // strtod reports a range error through errno but does not clear an old one, which would make a
    // good number fail.
    errno = 0;
    const double v = std::strtod(begin, &end);
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
    if (*end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Holds a reference, so the Dict must outlive the reader.
class Reader {
public:
    explicit Reader(const Dict& d) : dict_(d) {}
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // The key's number, or `fallback` when absent; a value that is not a number is an error.
    float number(const char* key, float fallback) {
        auto it = dict_.find(key);
        if (it == dict_.end()) return fallback;
        const Value& v = it->second;
        if (v.kind == Value::Kind::Bool) return v.text == "true" ? 1.0f : 0.0f;
        double d = 0;
        if (!parseNumber(v.text, d)) {
            // Later errors do not overwrite the first, and the fallback lets reading go on until
            // the caller checks ok().
            if (error_.empty()) error_ = std::string(key) + ": \"" + v.text + "\" is not a number";
            return fallback;
        }
        // A float holds about +-3.4e38; beyond that the description means "as far as it goes".
        constexpr double kFloatMax = std::numeric_limits<float>::max();
        // Clamped before the cast, because converting a double beyond float's range is undefined.
        // A value of 1e39 becomes the largest float.
        return static_cast<float>(std::clamp(d, -kFloatMax, kFloatMax));
    }
    // A number read as a whole code (emitter type, blend factors): out-of-range values become
    // the nearest int, which no code matches.
    int code(const char* key, int fallback) {
        // The fraction is dropped, so 770.9 reads as 770. The clamp is done in double, ahead of a
        // cast that would be undefined out of range.
        const double v = std::trunc(number(key, static_cast<float>(fallback)));
        return static_cast<int>(std::clamp(v, static_cast<double>(std::numeric_limits<int>::min()),
                                           static_cast<double>(std::numeric_limits<int>::max())));
    }
    // Accepts two spellings of one key. The first wins when present, and a bad number under it is
    // an error even if the second is good.
    float either(const char* key, const char* other, float fallback) {
        return has(key) ? number(key, fallback) : number(other, fallback);
    }
    bool has(const char* key) const { return dict_.count(key) > 0; }
    // Returns the text whatever its kind. An absent key and an empty value look the same to the
    // caller.
    std::string string(const char* key) const {
        auto it = dict_.find(key);
        return it == dict_.end() ? std::string() : it->second.text;
    }
    // Builds four keys from the prefix, such as startColorRed. Each missing channel takes its own
    // default, and values are not limited to 0..1.
    void color(const char* prefix, ColorF& c, float r, float g, float b, float a) {
        const std::string p = prefix;
        c.r = number((p + "Red").c_str(), r);
        c.g = number((p + "Green").c_str(), g);
        c.b = number((p + "Blue").c_str(), b);
        c.a = number((p + "Alpha").c_str(), a);
    }

private:
    const Dict& dict_;
    std::string error_;
};

// Gathers 6 bits per character and emits a byte once 8 are there. For "TWFu", T (19) and W (22)
// make 1238 with 12 bits; shifting by 4 gives 77, and the 4 bits left join the next character.
// Padding and white space are skipped wherever they stand, and leftover bits at the end are
// dropped.
bool base64Decode(const std::string& in, std::vector<std::uint8_t>& out) {
    out.clear();
    unsigned buffer = 0;
    int bits = 0;
    for (char ch : in) {
        int v;
        if (ch >= 'A' && ch <= 'Z')
            v = ch - 'A';
        else if (ch >= 'a' && ch <= 'z')
            v = ch - 'a' + 26;
        else if (ch >= '0' && ch <= '9')
            v = ch - '0' + 52;
        else if (ch == '+')
            v = 62;
        else if (ch == '/')
            v = 63;
        else if (ch == '=' || ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t')
            continue;
        else
            return false;
        // At most 7 bits wait for the next byte; keeping only those keeps the shift in range.
        buffer = ((buffer & 0x7fu) << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xff));
        }
    }
    // Input that yields no whole byte counts as failure, including a single character with its 6
    // bits.
    return !out.empty();
}

// Inflates gzip or zlib data; the PNG inside is a few hundred kilobytes at most.
bool inflateBytes(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out) {
    // Caps the output at 64 MiB, so a small input cannot expand without bound. The test follows
    // each chunk, so `out` may pass the cap by less than one chunk before the loop gives up.
    constexpr std::size_t kLimit = 64u * 1024u * 1024u;
    z_stream z{};
    if (inflateInit2(&z, 15 + 32) != Z_OK) return false;  // +32: gzip or zlib header
    // zlib declares the pointer non-const but does not write to the input.
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    out.clear();
    std::uint8_t chunk[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        // avail_out is what remains free, so the difference is what this round produced, often
        // less than a full chunk at the end.
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
        if (out.size() > kLimit) rc = Z_MEM_ERROR;
        // Room left in the chunk with no input remaining means the end marker never came. A full
        // chunk is different: zlib may still hold output, so the loop goes round again.
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) rc = Z_DATA_ERROR;  // cut short
    }
    inflateEnd(&z);
    // Only a stream that reached its end marker counts; after a failure `out` may hold partial
    // data.
    return rc == Z_STREAM_END;
}

std::shared_ptr<Image> embeddedTexture(const std::string& base64, const std::string& name,
                                       std::string& why) {
    std::vector<std::uint8_t> raw, png;
    if (!base64Decode(base64, raw)) {
        why = "textureImageData is not base64";
        return nullptr;
    }
    const bool gz = raw.size() >= 2 && raw[0] == 0x1f && raw[1] == 0x8b;
    // A zlib header read as a 16-bit number must be a multiple of 31: 0x789c is 30876 = 31 * 996.
    // Data matching neither header goes to the image decoder as it is.
    const bool zl = raw.size() >= 2 && raw[0] == 0x78 && ((raw[0] << 8) | raw[1]) % 31 == 0;
    if (gz || zl) {
        if (!inflateBytes(raw, png)) {
            why = "textureImageData does not inflate";
            return nullptr;
        }
    } else {
        png = std::move(raw);
    }
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    std::string error;
    if (!decodeImageBytes(png.data(), png.size(), 1.0f, w, h, rgba, &error)) {
        why = "textureImageData: " + error;
        return nullptr;
    }
    return std::make_shared<Image>(name, w, h, std::move(rgba));
}

// 770 with 1 is additive and 1 with 771 is premultiplied. Other pairs, including the default 770
// with 771 and unknown codes, fall back to alpha blending instead of failing.
ParticleConfig::Blend blendOf(int src, int dst) {
    constexpr int kOne = 1, kSrcAlpha = 770, kOneMinusSrcAlpha = 771;
    if (dst == kOne && (src == kSrcAlpha || src == kOne)) return ParticleConfig::Blend::Additive;
    if (src == kOne && dst == kOneMinusSrcAlpha) return ParticleConfig::Blend::Premultiplied;
    return ParticleConfig::Blend::Alpha;
}

}  // namespace

std::optional<ParticleConfig> ParticleConfig::parse(const std::string& plistText,
                                                    std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<ParticleConfig> {
        if (error) *error = why;
        return std::nullopt;
    };
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(plistText.data(), plistText.size(),
                                                          pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) return fail(std::string("not XML: ") + parsed.description());
    pugi::xml_node dictNode = doc.child("plist").child("dict");
    // A bare <dict> without the <plist> wrapper is accepted as well.
    if (!dictNode) dictNode = doc.child("dict");
    if (!dictNode) return fail("no <plist><dict> in the description");

    Dict dict;
    for (pugi::xml_node n = dictNode.first_child(); n; n = n.next_sibling()) {
        // Comments and other non-element nodes between pairs are passed over.
        if (n.type() != pugi::node_element) continue;
        if (std::string_view(n.name()) != "key")
            return fail(std::string("<") + n.name() + "> where a <key> belongs");
        const std::string key = n.text().get();
        pugi::xml_node v = n.next_sibling();
        while (v && v.type() != pugi::node_element) v = v.next_sibling();
        if (!v) return fail("key " + key + " has no value");
        const std::string_view tag = v.name();
        Value value;
        if (tag == "real" || tag == "integer") {
            value.kind = Value::Kind::Number;
        } else if (tag == "string") {
            value.kind = Value::Kind::String;
        } else if (tag == "true" || tag == "false") {
            value.kind = Value::Kind::Bool;
        } else {
            // Nested <dict> and <array> values end up here and reject the whole description, even
            // under a key that is never read.
            return fail("key " + key + " has a <" + std::string(tag) + "> value");
        }
        // <true/> and <false/> have no content, so the tag name itself serves as the text.
        value.text =
            value.kind == Value::Kind::Bool ? std::string(tag) : std::string(v.text().get());
        // When a key occurs twice, the later value wins.
        dict[key] = std::move(value);
        // Moves on to the value just read, so the loop's own step lands on what follows it.
        // Otherwise the value element would be taken for a misplaced key.
        n = v;
    }

    Reader r(dict);
    ParticleConfig c;
    const int type = r.code("emitterType", 0);
    // Only code 1 selects Radius; other numbers, even out-of-range ones, mean Gravity.
    c.mode = type == 1 ? EmitterMode::Radius : EmitterMode::Gravity;
    // Stays a float until the range checks below have passed, because casting a huge value to int
    // would be undefined.
    const float maxParticles = r.number("maxParticles", 0);
    c.duration = r.number("duration", -1);
    c.life = r.number("particleLifespan", 1);
    c.lifeVar = r.number("particleLifespanVariance", 0);
    c.angle = r.number("angle", 90);
    c.angleVar = r.number("angleVariance", 0);
    c.speed = r.number("speed", 0);
    c.speedVar = r.number("speedVariance", 0);
    c.gravity = {r.number("gravityx", 0), r.number("gravityy", 0)};
    c.radialAccel = r.number("radialAcceleration", 0);
    c.radialAccelVar = r.either("radialAccelVariance", "radialAccelerationVariance", 0);
    c.tangentialAccel = r.number("tangentialAcceleration", 0);
    c.tangentialAccelVar = r.either("tangentialAccelVariance", "tangentialAccelerationVariance", 0);
    c.startSize = r.number("startParticleSize", 10);
    c.startSizeVar = r.number("startParticleSizeVariance", 0);
    c.endSize = r.number("finishParticleSize", -1);
    c.endSizeVar = r.number("finishParticleSizeVariance", 0);
    r.color("startColor", c.startColor, 1, 1, 1, 1);
    r.color("startColorVariance", c.startColorVar, 0, 0, 0, 0);
    r.color("finishColor", c.endColor, 1, 1, 1, 1);
    r.color("finishColorVariance", c.endColorVar, 0, 0, 0, 0);
    c.startSpin = r.number("rotationStart", 0);
    c.startSpinVar = r.number("rotationStartVariance", 0);
    c.endSpin = r.number("rotationEnd", 0);
    c.endSpinVar = r.number("rotationEndVariance", 0);
    c.sourcePositionVar = {r.number("sourcePositionVariancex", 0),
                           r.number("sourcePositionVariancey", 0)};
    // maxRadius fills the start and minRadius the end of the radius; nothing here requires the
    // first to be larger.
    c.startRadius = r.number("maxRadius", 0);
    c.startRadiusVar = r.number("maxRadiusVariance", 0);
    c.endRadius = r.number("minRadius", 0);
    c.endRadiusVar = r.number("minRadiusVariance", 0);
    c.rotatePerSecond = r.number("rotatePerSecond", 0);
    c.rotatePerSecondVar = r.number("rotatePerSecondVariance", 0);
    const int src = r.code("blendFuncSource", 770);
    const int dst = r.code("blendFuncDestination", 771);
    c.blend = blendOf(src, dst);
    const float rate = r.number("emissionRate", -1);
    // Must precede the checks below: a bad number left its fallback in the field, which could pass
    // them unnoticed.
    if (!r.ok()) return fail(r.error());

    if (maxParticles < 0) return fail("maxParticles is negative");
    if (maxParticles > 100000) return fail("maxParticles is beyond 100000");
    c.maxParticles = static_cast<int>(maxParticles);
    if (c.life < 0) return fail("particleLifespan is negative");
    if (r.has("emissionRate")) {
        if (rate < 0) return fail("emissionRate is negative");
        c.emissionRate = rate;
    } else {
        // Without a given rate, the full count is spread over one mean lifespan: 200 particles
        // living 4 seconds give 50 per second. A lifespan of 0 gives rate 0 instead of a division
        // by zero. The variance is not considered.
        c.emissionRate = c.life > 0 ? static_cast<float>(c.maxParticles) / c.life : 0.0f;
    }

    // A named file is tried when it exists, or when there is no embedded copy to use instead; in
    // the latter case the failed load leads to the error below.
    c.textureFile = r.string("textureFileName");
    const std::string data = r.string("textureImageData");
    std::string why;
    // A named texture that is not in the pack is no fault while the embedded copy stands in.
    if (!c.textureFile.empty() && (data.empty() || assetExists(c.textureFile)))
        c.texture = ImageCache::get().load(c.textureFile);
    // Also covers a named file that exists but could not be loaded.
    if (!c.texture && !data.empty())
        c.texture =
            embeddedTexture(data, c.textureFile.empty() ? "particle texture" : c.textureFile, why);
    // A description with neither a file name nor embedded data is valid and leaves the texture
    // unset.
    if (!c.texture && (!c.textureFile.empty() || !data.empty())) {
        // An empty reason means no embedded picture was tried, so the named file alone is to
        // blame.
        if (why.empty())
            why = "texture " + c.textureFile + " cannot be read";
        else if (!c.textureFile.empty())
            why = "texture " + c.textureFile + " is missing and " + why;
        return fail(why);
    }
    return c;
}

std::optional<ParticleConfig> ParticleConfig::loadFromFile(const std::string& file,
                                                           std::string* error) {
    // The picture cache must outlive the textures this cache holds.
    ImageCache::get();
    static std::mutex mutex;
    static std::map<std::string, ParticleConfig> cache;
    {
        // The lock covers only the lookup, so reading and decoding one file does not hold up other
        // threads. Callers receive a copy and may change its fields without touching the cached
        // entry.
        std::lock_guard lock(mutex);
        if (auto it = cache.find(file); it != cache.end()) return it->second;
    }
    std::vector<unsigned char> bytes;
    if (!readAsset(file, bytes)) {
        if (error) *error = "missing particle file " + file;
        return std::nullopt;
    }
    std::string why;
    std::optional<ParticleConfig> config = parse(std::string(bytes.begin(), bytes.end()), &why);
    // Failures are not cached, so the next call for this file reads and parses it again.
    if (!config) {
        if (error) *error = file + ": " + why;
        return std::nullopt;
    }
    std::lock_guard lock(mutex);
    // If two threads parsed the same file at once, emplace keeps the first entry and the later
    // thread simply returns its own result.
    cache.emplace(file, *config);
    return config;
}

}  // namespace eng
