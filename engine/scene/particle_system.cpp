/*
 * Simulates particles from a parsed configuration and draws them as quads. Entering the scene
 * schedules update, which first emits what is due through emitOne, then ages, moves or removes the
 * live particles; draw only reads the result. emitOne picks a particle's random values once, at
 * birth, and stores rates per second, so a later step just multiplies them by dt. In radius mode
 * the live particles also depend on stepSeconds_, which must match the dt their stored turn was
 * worked out for.
 */
#include "engine/scene/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/base/log.h"
#include "engine/base/random.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"

namespace eng {
namespace {

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

// Uniform in [-1, 1), from the engine's one random source so runs repeat under a seed.
float spread() { return static_cast<float>(randomUnit() * 2.0 - 1.0); }

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Alpha leaves the switch and shares the last return, which also covers a value outside the enum.
BlendMode blendOf(ParticleConfig::Blend b) {
    switch (b) {
        case ParticleConfig::Blend::Additive: return BlendMode::Additive;
        case ParticleConfig::Blend::Premultiplied: return BlendMode::Premultiplied;
        case ParticleConfig::Blend::Alpha: break;
    }
    return BlendMode::Alpha;
}

}  // namespace

std::unique_ptr<ParticleSystem> ParticleSystem::create(const std::string& plistFile) {
    std::string error;
    std::optional<ParticleConfig> config = ParticleConfig::loadFromFile(plistFile, &error);
    if (!config) {
        warnOnce(LogCategory::Particles, plistFile, error);
        return nullptr;
    }
    return std::make_unique<ParticleSystem>(std::move(*config), plistFile);
}

ParticleSystem::ParticleSystem(ParticleConfig config, std::string file)
    : config_(std::move(config)), file_(std::move(file)) {
    // The cap of 4096 limits only the first reservation; with a larger maxParticles the vector
    // grows as it fills.
    particles_.reserve(static_cast<std::size_t>(std::min(config_.maxParticles, 4096)));
}

// The clock restarts but emitting_ is left alone, so a system that has already stopped stays
// stopped until resetSystem.
void ParticleSystem::setDuration(float seconds) {
    config_.duration = seconds;
    elapsed_ = 0;
}

bool ParticleSystem::isActive() const { return emitting_ || !particles_.empty(); }

bool ParticleSystem::isEmitting() const { return emitting_; }

// Live particles are kept, so isActive stays true until update has aged out the last one.
void ParticleSystem::stopSystem() {
    emitting_ = false;
    emitCounter_ = 0;
}

void ParticleSystem::resetSystem() {
    emitting_ = true;
    elapsed_ = 0;
    emitCounter_ = 0;
    particles_.clear();
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    schedule([this](float dt) { update(dt); }, "particle-system");
}

void ParticleSystem::emitOne() {
    const ParticleConfig& c = config_;
    Particle p{};
    p.timeToLive = std::max(0.0f, c.life + c.lifeVar * spread());
    // The floor keeps the divisions below finite when the random life comes out as 0. Such a
    // particle is removed by the same update that emitted it.
    const float life = std::max(p.timeToLive, 1e-4f);
    p.pos = {c.sourcePositionVar.x * spread(), c.sourcePositionVar.y * spread()};

    auto colour = [](const ColorF& base, const ColorF& var) {
        return ColorF{clamp01(base.r + var.r * spread()), clamp01(base.g + var.g * spread()),
                      clamp01(base.b + var.b * spread()), clamp01(base.a + var.a * spread())};
    };
    p.color = colour(c.startColor, c.startColorVar);
    const ColorF end = colour(c.endColor, c.endColorVar);
    // Rates are per second, so the colour reaches its end value after one life: red going from 1
    // to 0 over 2 s gives -0.5.
    p.deltaColor = {(end.r - p.color.r) / life, (end.g - p.color.g) / life,
                    (end.b - p.color.b) / life, (end.a - p.color.a) / life};

    p.size = std::max(0.0f, c.startSize + c.startSizeVar * spread());
    // -1 is a marker, compared exactly: the particle keeps its own random start size, deltaSize is
    // 0 and endSizeVar plays no part.
    const float endSize =
        c.endSize == -1.0f ? p.size : std::max(0.0f, c.endSize + c.endSizeVar * spread());
    p.deltaSize = (endSize - p.size) / life;

    p.rotation = c.startSpin + c.startSpinVar * spread();
    const float endSpin = c.endSpin + c.endSpinVar * spread();
    p.deltaRotation = (endSpin - p.rotation) / life;

    const float angle = c.angle + c.angleVar * spread();
    if (c.mode == ParticleConfig::EmitterMode::Gravity) {
        const float speed = c.speed + c.speedVar * spread();
        // Here dir is a velocity: angle 90 and speed 100 give about (0, 100). In radius mode it
        // stays a unit vector.
        p.dir = Vec2{std::cos(angle * kDegToRad), std::sin(angle * kDegToRad)} * speed;
        p.radialAccel = c.radialAccel + c.radialAccelVar * spread();
        p.tangentialAccel = c.tangentialAccel + c.tangentialAccelVar * spread();
    } else {
        p.radius = c.startRadius + c.startRadiusVar * spread();
        const float endRadius = c.endRadius + c.endRadiusVar * spread();
        p.deltaRadius = (endRadius - p.radius) / life;
        p.degreesPerSecond = c.rotatePerSecond + c.rotatePerSecondVar * spread();
        p.dir = {std::cos(angle * kDegToRad), std::sin(angle * kDegToRad)};
        // The particle sits opposite to dir: angle 0 and radius 50 start it at (-50, 0). This
        // replaces the sourcePositionVar offset set above, which counts only in gravity mode.
        p.pos = p.dir * -p.radius;
        setStepRotation(p);
    }
    particles_.push_back(p);
}

// Stores the sine and cosine of one step's turn for update to apply. At 90 degrees per second and
// a step of 1/60 s the turn is 1.5 degrees. The result holds only for the current stepSeconds_.
void ParticleSystem::setStepRotation(Particle& p) const {
    const float turn = p.degreesPerSecond * stepSeconds_ * kDegToRad;
    p.stepCos = std::cos(turn);
    p.stepSin = std::sin(turn);
}

void ParticleSystem::update(float dt) {
    // Written as a negation so that a NaN step is turned away along with zero and negative ones.
    if (!(dt > 0.0f)) return;
    const ParticleConfig& c = config_;
    // This comes before emission, so new particles get their turn for the new step as well.
    if (c.mode == ParticleConfig::EmitterMode::Radius && dt != stepSeconds_) {
        stepSeconds_ = dt;  // a frame of another length: the live particles' turns follow
        for (Particle& p : particles_) setStepRotation(p);
    }
    if (emitting_) {
        if (c.emissionRate > 0.0f) {
            // Seconds between two particles. At 50 a second this is 0.02, so a step of 0.05 emits
            // two and leaves about 0.01 in the counter; carrying the rest over keeps the average
            // rate independent of frame length.
            const float every = 1.0f / c.emissionRate;
            emitCounter_ += dt;
            while (emitCounter_ >= every && static_cast<int>(particles_.size()) < c.maxParticles) {
                emitOne();
                emitCounter_ -= every;
            }
            // A full system does not save up particles to burst out later.
            if (static_cast<int>(particles_.size()) >= c.maxParticles)
                emitCounter_ = std::min(emitCounter_, every);
        }
        elapsed_ += dt;
        // Checked after emission, so the step that passes the end still emits its share.
        if (c.duration != -1.0f && elapsed_ > c.duration) stopSystem();
    }

    for (std::size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0.0f) {
            // The last particle fills the gap and i does not advance, so the moved one is still
            // processed in this step. Removal is cheap but does not keep the drawing order.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        if (c.mode == ParticleConfig::EmitterMode::Gravity) {
            const float len = p.pos.length();
            // At the system's origin there is no outward direction; a zero vector avoids dividing
            // by zero and leaves gravity alone to act.
            const Vec2 radial = len > 1e-6f ? p.pos / len : Vec2{};
            const Vec2 tangential{-radial.y, radial.x};
            const Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + c.gravity;
            // Velocity changes before position: from rest, a gravity of -100 and a step of 0.1
            // give a velocity of -10 and a move of -1 in this very step.
            p.dir += accel * dt;
            p.pos += p.dir * dt;
        } else {
            // Both components are computed from the old dir before the assignment; storing x first
            // would spoil y.
            p.dir = {p.dir.x * p.stepCos - p.dir.y * p.stepSin,
                     p.dir.x * p.stepSin + p.dir.y * p.stepCos};
            p.radius = std::max(0.0f, p.radius + p.deltaRadius * dt);
            p.pos = p.dir * -p.radius;
        }
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }
}

void ParticleSystem::draw(Renderer& renderer, const Affine& world, std::uint8_t opacity) {
    if (particles_.empty() || opacity == 0) return;
    const Image* texture = config_.texture.get();
    const BlendMode blend = blendOf(config_.blend);
    const Rect source = texture ? Rect{0, 0, static_cast<float>(texture->width()),
                                       static_cast<float>(texture->height())}
                                : Rect{};
    // update does not clamp colours, so rounding may leave one slightly outside 0 to 1; without
    // the clamp it could wrap round in the byte.
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255.0f)); };
    for (const Particle& p : particles_) {
        if (p.size <= 0.0f) continue;
        const float h = p.size * 0.5f;
        // Spin is clockwise, as node rotation is.
        const float r = -p.rotation * kDegToRad;
        // With the half size folded in, the corners are plain offsets of 1 and -1. A particle is a
        // square of side size, whatever the texture's proportions.
        const float cs = std::cos(r) * h, sn = std::sin(r) * h;
        auto corner = [&](float x, float y) {
            return world.apply({p.pos.x + x * cs - y * sn, p.pos.y + x * sn + y * cs});
        };
        const Quad q{corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1)};
        Color4B tint{byte(p.color.r), byte(p.color.g), byte(p.color.b),
                     static_cast<std::uint8_t>((byte(p.color.a) * opacity + 127) / 255)};
        if (tint.a == 0) continue;
        // Premultiplied blending takes colours already scaled by their alpha, so a fading
        // particle dims instead of staying bright.
        if (blend == BlendMode::Premultiplied) {
            tint.r = static_cast<std::uint8_t>((tint.r * tint.a + 127) / 255);
            tint.g = static_cast<std::uint8_t>((tint.g * tint.a + 127) / 255);
            tint.b = static_cast<std::uint8_t>((tint.b * tint.a + 127) / 255);
        }
        if (texture)
            renderer.drawImage(*texture, source, q, tint, blend);
        else
            renderer.drawQuad(q, tint);
    }
}

}  // namespace eng
