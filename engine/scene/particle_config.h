// A particle description read from a ".plist" file in the common property-list particle format.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/types.h"

namespace eng {

class Image;

struct ColorF {
    float r = 1, g = 1, b = 1, a = 1;
};

struct ParticleConfig {
    enum class EmitterMode { Gravity, Radius };
    enum class Blend { Alpha, Additive, Premultiplied };

    EmitterMode mode = EmitterMode::Gravity;
    int maxParticles = 0;
    float duration = -1.0f;  // seconds of emission; -1 = for ever
    float emissionRate = 0;  // particles per second (maxParticles / lifespan when absent)
    float life = 1, lifeVar = 0;
    float angle = 90, angleVar = 0;
    float startSize = 10, startSizeVar = 0, endSize = -1, endSizeVar = 0;  // endSize -1: as start
    ColorF startColor, startColorVar, endColor, endColorVar;
    float startSpin = 0, startSpinVar = 0, endSpin = 0, endSpinVar = 0;
    Vec2 sourcePositionVar;
    // Gravity mode.
    Vec2 gravity;
    float speed = 0, speedVar = 0;
    float radialAccel = 0, radialAccelVar = 0;
    float tangentialAccel = 0, tangentialAccelVar = 0;
    // Radius mode.
    float startRadius = 0, startRadiusVar = 0, endRadius = 0, endRadiusVar = 0;
    float rotatePerSecond = 0, rotatePerSecondVar = 0;
    Blend blend = Blend::Alpha;
    // Texture: an asset file name, or embedded (base64 of gzip'd or plain PNG) data.
    std::string textureFile;
    std::shared_ptr<Image> texture;

    // Parses a description; nullopt with a reason in `error` for a malformed one.
    static std::optional<ParticleConfig> parse(const std::string& plistText, std::string* error);
    // Reads an asset file; cached by name.
    static std::optional<ParticleConfig> loadFromFile(const std::string& file, std::string* error);
};

}  // namespace eng
