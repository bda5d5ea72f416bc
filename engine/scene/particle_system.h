// Particle system node: emits and simulates particles from a ParticleConfig. Position and scale
// act on the whole system; particles live in the system's space. It stops emitting when its
// duration ends and becomes inactive once its live particles finish their life.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/node.h"
#include "engine/scene/particle_config.h"

namespace eng {

class ParticleSystem : public Node {
public:
    // nullptr (and one warning) when the file is missing or malformed.
    static std::unique_ptr<ParticleSystem> create(const std::string& plistFile);
    explicit ParticleSystem(ParticleConfig config, std::string file);
    std::string_view typeName() const override { return "ParticleSystem"; }

    const std::string& file() const { return file_; }
    // Emission time in seconds (-1 = for ever), counted from now.
    void setDuration(float seconds);
    float duration() const { return config_.duration; }
    bool isActive() const;  // still emitting or with live particles
    bool isEmitting() const;
    int particleCount() const { return static_cast<int>(particles_.size()); }
    void stopSystem();
    void resetSystem();
    const ParticleConfig& config() const { return config_; }

    // Advances the simulation (called once a frame while the node is running).
    void update(float dt);
    void onEnter() override;
    void draw(Renderer& renderer, const Affine& world, std::uint8_t opacity) override;

private:
    struct Particle {
        Vec2 pos, dir;
        float radialAccel, tangentialAccel;
        // Radius mode: `dir` is the unit vector at the particle's angle, turned each step by
        // the rotation (stepCos, stepSin) that degreesPerSecond makes in `stepSeconds_`.
        float degreesPerSecond, radius, deltaRadius, stepCos, stepSin;
        ColorF color, deltaColor;
        float size, deltaSize, rotation, deltaRotation, timeToLive;
    };
    void emitOne();
    void setStepRotation(Particle& p) const;

    ParticleConfig config_;
    std::string file_;
    std::vector<Particle> particles_;
    float elapsed_ = 0, emitCounter_ = 0;
    // The step the radius-mode rotations are worked out for: frames are 1/60 s, so they are
    // worked out once per particle rather than once per particle per step.
    float stepSeconds_ = 1.0f / 60.0f;
    bool emitting_ = true;
};

}  // namespace eng
