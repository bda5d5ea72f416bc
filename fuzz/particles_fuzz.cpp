// The particle description parser: any bytes give a description or a reason, never a crash, a
// hang or undefined behaviour (out-of-range numbers, embedded textures that are damaged).
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/scene/particle_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto config =
        eng::ParticleConfig::parse(std::string(reinterpret_cast<const char*>(data), size), &error);
    if (!config && error.empty()) __builtin_trap();
    return 0;
}
